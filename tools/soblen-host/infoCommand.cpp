/*
 * Turns the resources of a plug-in module into a text report and prints it. describeModule reads
 * the resources once, then hands them to the describe functions, which append their sections to
 * one shared stream: property lists, the host's view, version information, terminology. addLine
 * keeps the values in columns, and small helpers turn codes, flags and packed numbers into words.
 * The caller's text is set after the last section, so a failed read leaves it untouched.
 */
#include "tools/soblen-host/infoCommand.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tools/soblen-host/cliOptions.h"
#include "tools/soblen-host/modulePath.h"
#include "testhost/pluginModule.h"

namespace {

// Values start in this column, and filter cases, whose names are long, in the second.
constexpr size_t valueColumn = 22;
constexpr size_t filterCaseColumn = 44;

// The host's filter cases in the order the 'fici' property lists them.
const char* const filterCaseNames[] = {
    "flat image, no selection",
    "flat image with selection",
    "floating selection",
    "editable transparency, no selection",
    "editable transparency with selection",
    "protected transparency, no selection",
    "protected transparency with selection",
};

// Indexed by the handling byte of a filter case, so the order is part of the meaning;
// dataHandlingText takes the bound from the array's size.
const char* const dataHandlingNames[] = {
    "can't filter", "none",     "black matte", "grey matte", "white matte",     "defringe",
    "black zap",    "grey zap", "white zap",   "fill mask",  "background zap", "foreground zap",
};

// Indexed by bit number, lowest bit first. filterCaseText has the count of four written in its
// test, so a name added here needs a change there too.
const char* const filterCaseFlagNames[] = {
    "don't copy to destination",
    "works with blank data",
    "filters layer mask",
    "writes outside selection",
};

struct TypeName {
    OSType type;
    const char* name;
};

// A type that is not listed here is still reported, by its code alone.
const TypeName scriptingTypeNames[] = {
    {fourCharCode("long"), "integer"},  {fourCharCode("doub"), "real number"},
    {fourCharCode("UntF"), "unit value"}, {fourCharCode("bool"), "boolean"},
    {fourCharCode("TEXT"), "text"},     {fourCharCode("enum"), "enumeration"},
    {fourCharCode("#ImR"), "image reference"}, {fourCharCode("null"), "nothing"},
};

// Writes one line of the report, with the value starting at the given column. "Name" at indent 2
// makes a head of 7 characters, which is padded to 22.
void addLine(std::ostringstream& out, size_t indent, const std::string& label, const std::string& value,
             size_t column = valueColumn) {
    std::string head = std::string(indent, ' ') + label + ":";
    // A head that reaches the column or passes it still gets one space, so label and value never
    // run together; that line's value just starts further right.
    head.resize(std::max(head.size() + 1, column), ' ');
    out << head << value << "\n";
}

std::string quotedCode(OSType code) { return "'" + fourCharText(code) + "'"; }

// The digits are a minimum width, filled with zeros: 0x409 with 4 digits gives "0x0409". Eight
// digits, the prefix and the end mark fit easily in the buffer.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
    return text;
}

std::string typeText(OSType type) {
    for (const TypeName& known : scriptingTypeNames) {
        if (known.type == type) return quotedCode(type) + " (" + known.name + ")";
    }
    return quotedCode(type);
}

// Values 0 to 11 have names; 12 comes out as "handling 12", so an unknown value is shown rather
// than read past the table.
std::string dataHandlingText(uint8_t handling) {
    if (handling < sizeof dataHandlingNames / sizeof dataHandlingNames[0]) return dataHandlingNames[handling];
    return "handling " + std::to_string(handling);
}

// Reads four bytes from entry, so the caller must make sure they exist: input handling, output
// handling, flags, second flags. The bytes 1, 1, 0x11, 0 give "input none, output none, don't copy
// to destination, flag bit 4".
std::string filterCaseText(const uint8_t* entry) {
    std::string text = "input " + dataHandlingText(entry[0]) + ", output " + dataHandlingText(entry[1]);
    for (size_t bit = 0; bit < 8; ++bit) {
        if (!(entry[2] & (1u << bit))) continue;
        text += ", ";
        text += bit < 4 ? filterCaseFlagNames[bit] : "flag bit " + std::to_string(bit);
    }
    if (entry[3] != 0) text += ", second flags " + hex(entry[3], 2);
    return text;
}

std::string versionNumber(uint32_t high, uint32_t low) {
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xFFFF);
}

// Returns the first property with the key, or null. The pointer leads into pipl and lasts no
// longer than its property list. The array parameter makes a literal key of any length but four
// characters fail to compile.
const PiplProperty* findProperty(const PiplInfo& pipl, const char (&key)[5]) {
    for (const PiplProperty& property : pipl.properties) {
        if (property.key == fourCharCode(key)) return &property;
    }
    return nullptr;
}

// A property list can carry both entry points; each then gets its own line under the same label.
void describeEntryPoints(std::ostringstream& out, const PiplInfo& pipl) {
    if (pipl.entryPointX86.empty() && pipl.entryPointX64.empty()) addLine(out, 2, "Entry point", "none");
    if (!pipl.entryPointX86.empty()) addLine(out, 2, "Entry point", pipl.entryPointX86 + " ('wx86', 32-bit x86)");
    if (!pipl.entryPointX64.empty()) addLine(out, 2, "Entry point", pipl.entryPointX64 + " ('8664', 64-bit x64)");
}

// Shows the modes from the flags and those from the expression separately, so that a difference
// between the two can be seen.
void describeModes(std::ostringstream& out, const PiplInfo& pipl) {
    addLine(out, 2, "Image modes (mode)", imageModeList(imageModesOfFlags(pipl.imageModes)));
    if (pipl.enableExpression.empty()) {
        addLine(out, 2, "Enable expression", "none");
        return;
    }
    addLine(out, 2, "Enable expression", pipl.enableExpression);
    ImageModeSet modes = 0;
    // The condition is finished before a branch is chosen, so imageModeList reads modes after the
    // evaluation has had its chance to fill it.
    addLine(out, 2, "Image modes (enbl)",
            evaluateEnableExpression(pipl.enableExpression, &modes) ? imageModeList(modes)
                                                                    : "not understood; a host uses the 'mode' flags");
}

void describeFilterCases(std::ostringstream& out, const PiplInfo& pipl) {
    const PiplProperty* cases = findProperty(pipl, "fici");
    if (cases == nullptr) {
        addLine(out, 2, "Filter cases", "none");
        return;
    }
    out << "  Filter cases:\n";
    // Counts whole entries of four bytes and stops at the seven named cases. Data of 26 bytes
    // shows six cases, and the two bytes left over are not read; data beyond 28 bytes is ignored.
    const size_t count = std::min(cases->data.size() / 4, sizeof filterCaseNames / sizeof filterCaseNames[0]);
    for (size_t i = 0; i < count; ++i) {
        addLine(out, 4, filterCaseNames[i], filterCaseText(&cases->data[4 * i]), filterCaseColumn);
    }
}

void describePipl(std::ostringstream& out, const PiplInfo& pipl) {
    // A resource is identified by a name or by a number; the number is shown when the name is
    // empty.
    out << "\nProperty list "
        << (pipl.resourceName.empty() ? std::to_string(pipl.resourceId) : "\"" + pipl.resourceName + "\"")
        << ", language " << hex(pipl.language, 4) << "\n";
    addLine(out, 2, "Name", pipl.name);
    addLine(out, 2, "Category", pipl.category);
    addLine(out, 2, "Kind", quotedCode(pipl.kind) + (pipl.kind == fourCharCode("8BFM") ? " (filter)" : ""));
    // The major version is in the high 16 bits and the minor in the low: 0x00040000 prints as
    // "4.0".
    addLine(out, 2, "Interface version",
            std::to_string(pipl.interfaceVersion >> 16) + "." + std::to_string(pipl.interfaceVersion & 0xFFFF));
    describeEntryPoints(out, pipl);
    describeModes(out, pipl);
    if (pipl.hasTerminology) {
        addLine(out, 2, "Terminology",
                "class " + quotedCode(pipl.terminologyClass) + ", event " + quotedCode(pipl.terminologyEvent) +
                    ", resource " + std::to_string(pipl.terminologyId) + ", scope \"" + pipl.terminologyScope + "\"");
    }
    describeFilterCases(out, pipl);
}

// A refusal is a result to report here, not an error: its reason goes into the text, and
// describeModule carries on and succeeds.
void describeHostView(std::ostringstream& out, const ModuleResources& resources) {
    PluginFilter filter;
    std::string reason;
    out << "\nAs a " << (sizeof(void*) == 8 ? "64-bit" : "32-bit") << " host sees it\n";
    // filter is read below only after a successful choice.
    if (!choosePluginFilter(resources, &filter, &reason)) {
        addLine(out, 2, "Refused", reason);
        return;
    }
    addLine(out, 2, "Menu", filter.pipl.category + " > " + filter.pipl.name);
    addLine(out, 2, "Entry point", filter.entryName);
    addLine(out, 2, "Enabled on",
            imageModeList(filter.enabledModes) +
                (filter.modesFromExpression ? " (from the enable expression)" : " (from the 'mode' flags)"));
}

// A module without version information gets "none" under the heading, so the section is present
// either way.
void describeVersion(std::ostringstream& out, const ModuleResources& resources) {
    out << "\nVersion information\n";
    if (!resources.hasVersion) {
        out << "  none\n";
        return;
    }
    const VersionInfo& version = resources.version;
    addLine(out, 2, "File version", versionNumber(version.fileVersionMS, version.fileVersionLS));
    addLine(out, 2, "Product version", versionNumber(version.productVersionMS, version.productVersionLS));
    for (const VersionStringTable& table : version.stringTables) {
        out << "  Strings (" << table.key << "):\n";
        for (const VersionString& entry : table.strings) addLine(out, 4, entry.key, entry.value);
    }
    for (const VersionTranslation& translation : version.translations) {
        addLine(out, 2, "Translation",
                "language " + hex(translation.language, 4) + ", code page " + hex(translation.codePage, 4));
    }
}

// Walks suites, their events and the events' parameters, indenting the lower levels further.
void describeTerminology(std::ostringstream& out, const AeteInfo& aete) {
    out << "\nScripting terminology " << aete.resourceId << "\n";
    for (const AeteSuite& suite : aete.suites) {
        addLine(out, 2, "Suite", suite.name + " " + quotedCode(suite.id) + ": " + suite.description);
        for (const AeteEvent& event : suite.events) {
            addLine(out, 2, "Event",
                    event.name + ", class " + quotedCode(event.eventClass) + ", event " + quotedCode(event.eventId) +
                        ": " + event.description);
            addLine(out, 4, "Direct parameter", typeText(event.directParameterType));
            addLine(out, 4, "Reply", typeText(event.replyType));
            out << "    Keys:\n";
            for (const AeteParameter& parameter : event.parameters) {
                std::string name = parameter.name;
                // Pads the name to 12 characters so the types line up; a name of 12 or more gets
                // one space instead.
                name.resize(std::max(name.size() + 1, size_t(12)), ' ');
                out << "      " << quotedCode(parameter.key) << "  " << name << typeText(parameter.type) << "\n";
            }
        }
    }
}

}  // namespace

bool describeModule(const std::string& pluginPath, std::string* text, std::string* error) {
    const std::string path = windowsPathOf(pluginPath);
    ModuleResources resources;
    if (!readModuleFile(path, &resources)) {
        // A file that does not load is already named in the reason.
        *error = resources.error.find(path) == std::string::npos ? path + ": " + resources.error : resources.error;
        return false;
    }
    std::ostringstream out;
    out << path << "\n";
    for (const PiplInfo& pipl : resources.pipls) describePipl(out, pipl);
    describeHostView(out, resources);
    describeVersion(out, resources);
    for (const AeteInfo& aete : resources.terminologies) describeTerminology(out, aete);
    *text = out.str();
    return true;
}

// The exit status is 2 for too many arguments, 1 when the module cannot be described and 0 on
// success. Messages go to standard error, which keeps standard output for the report.
int runInfoCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        std::fputs(usageText, stderr);
        return 2;
    }
    std::string text, error;
    if (!describeModule(arguments.empty() ? defaultPluginPath() : arguments[0], &text, &error)) {
        std::fprintf(stderr, "soblen-host: %s\n", error.c_str());
        return 1;
    }
    // The text is written as it stands, not as a format, so a percent sign in a name or path is
    // harmless.
    std::fputs(text.c_str(), stdout);
    return 0;
}
