// What a host makes of a module's property lists: which one is the filter,
// what it calls, and on which image modes it offers it.
#include <cstdio>

#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"

namespace {

constexpr OSType filterKind = fourCharCode("8BFM");

std::string propertyListName(const PiplInfo& pipl) {
    return "property list " + (pipl.resourceName.empty() ? std::to_string(pipl.resourceId) : pipl.resourceName);
}

const char* entryPointKey() { return sizeof(void*) == 8 ? "'8664', 64-bit x64" : "'wx86', 32-bit x86"; }

}  // namespace

// Takes the bytes from the most significant down, so 0x3842464D reads "8BFM". One byte outside
// 0x20 to 0x7E discards the characters gathered so far and turns the whole code into hex; a code
// of 0 gives "0x00000000".
std::string fourCharText(OSType code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            // Room for "0x", eight digits and the terminating zero.
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
            return hex;
        }
        text += c;
    }
    return text;
}

bool choosePluginFilter(const ModuleResources& resources, PluginFilter* filter, std::string* error) {
    *filter = PluginFilter{};
    if (resources.pipls.empty()) {
        *error = "no property list (PIPL resource): not a plug-in module";
        return false;
    }
    const PiplInfo* chosen = nullptr;
    // The first list of the filter kind decides. A later one is not tried, even when the first
    // names no entry point for this architecture.
    for (const PiplInfo& pipl : resources.pipls) {
        if (pipl.kind == filterKind) {
            chosen = &pipl;
            break;
        }
    }
    if (chosen == nullptr) {
        const PiplInfo& first = resources.pipls.front();
        *error = "not a filter: " + propertyListName(first) +
                 (first.kind == 0 ? " has no 'kind' property" : " has kind '" + fourCharText(first.kind) + "'") +
                 ", a filter's is '8BFM'";
        return false;
    }
    filter->pipl = *chosen;
    filter->entryName = hostEntryPoint(*chosen);
    if (filter->entryName.empty()) {
        *error = propertyListName(*chosen) + " names no entry point for this host (" + entryPointKey() + ")";
        return false;
    }
    // A failed evaluation leaves enabledModes at the 0 set by the reset above, and the flags then
    // replace it. An expression that is understood wins outright: the flags are not merged into
    // it.
    filter->modesFromExpression = evaluateEnableExpression(chosen->enableExpression, &filter->enabledModes);
    if (!filter->modesFromExpression) filter->enabledModes = imageModesOfFlags(chosen->imageModes);
    return true;
}

bool moduleEnablesMode(const PluginModule& module, int16_t imageMode) {
    return modeIsInSet(module.filter.enabledModes, imageMode);
}

OSErr runModuleFilter(const PluginModule& module, HostSession& session, bool askForParameters) {
    // The mode is checked before runFilter gets the session, which is what leaves the session
    // untouched on a refusal.
    if (!moduleEnablesMode(module, session.settings.imageMode)) return hostModeRefused;
    return runFilter(session, askForParameters);
}
