/*
 * Turns the raw resource bytes of a Windows module into plain records. Property lists and
 * terminologies are read front to back through a ByteReader whose failure flag stays set, while
 * the version block is walked as a tree of nodes addressed by offsets from the start of the block.
 * The Windows calls find the resources, pass their memory to the parsers and supply the resource
 * ids. Property lists have to be read before terminologies, because their links decide which
 * terminologies are loaded. The records hold copies, so they outlive the module.
 */
#include "testhost/moduleResourceReader.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "testhost/systemText.h"

namespace {

// Only properties of this vendor are decoded into the named fields of PiplInfo; others are kept as
// raw bytes.
constexpr OSType vendorCode = fourCharCode("8BIM");
constexpr uint32_t fixedFileInfoSignature = 0xFEEF04BD;
// Thirteen 32-bit values: the signature, the structure version and the eleven fields that
// parseVersionInfo stores.
constexpr size_t fixedFileInfoSize = 52;
constexpr WORD versionResourceType = 16;  // RT_VERSION, for the ANSI calls

// A bounds-checked little-endian reader; once a read fails, every later read
// fails too, so a parser can check once at the end of a step.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    // Never greater than size while ok is true, so size - offset cannot wrap around.
    size_t offset;
    bool ok;
};

// An offset beyond the size gives a reader that has already failed; an offset equal to the size is
// valid but leaves nothing to read.
ByteReader byteReader(const uint8_t* data, size_t size, size_t offset = 0) {
    return ByteReader{data, size, offset, offset <= size};
}

bool canRead(ByteReader& reader, size_t count) {
    // Compares with the bytes left instead of adding count to the offset, since that sum could
    // overflow for a huge count taken from the data.
    if (reader.ok && count > reader.size - reader.offset) reader.ok = false;
    return reader.ok;
}

uint8_t readUInt8(ByteReader& reader) {
    if (!canRead(reader, 1)) return 0;
    return reader.data[reader.offset++];
}

uint16_t readUInt16(ByteReader& reader) {
    if (!canRead(reader, 2)) return 0;
    const uint8_t* p = reader.data + reader.offset;
    reader.offset += 2;
    return uint16_t(p[0] | (p[1] << 8));
}

// Built from two 16-bit reads, low half first: the bytes 78 56 34 12 give 0x12345678. If only the
// low half is there, the result is that half and ok is false, so the value counts only after ok is
// checked.
uint32_t readUInt32(ByteReader& reader) {
    const uint32_t low = readUInt16(reader);
    const uint32_t high = readUInt16(reader);
    return low | (high << 16);
}

void skip(ByteReader& reader, size_t count) {
    if (canRead(reader, count)) reader.offset += count;
}

// One length byte and then that many characters without a terminator, so at most 255. A length of
// 0 gives an empty text and is no failure; only ok tells it from a text that was cut off.
std::string readLengthPrefixed(ByteReader& reader) {
    const size_t length = readUInt8(reader);
    if (!canRead(reader, length)) return std::string();
    std::string text(reinterpret_cast<const char*>(reader.data + reader.offset), length);
    reader.offset += length;
    return text;
}

// A zero-terminated text that must end inside the data.
bool zeroTerminatedText(const std::vector<uint8_t>& data, size_t start, std::string* text) {
    if (start > data.size()) return false;
    // The search stops at the end of the vector, so a text without its zero is refused, and so is
    // a start at the very end. In both cases the caller's text is left unchanged.
    const auto end = std::find(data.begin() + start, data.end(), uint8_t(0));
    if (end == data.end()) return false;
    text->assign(data.begin() + start, end);
    return true;
}

bool lengthPrefixedText(const std::vector<uint8_t>& data, std::string* text) {
    ByteReader reader = byteReader(data.data(), data.size());
    *text = readLengthPrefixed(reader);
    // Bytes after the text are ignored; only a text shorter than its length byte says is a
    // failure.
    return reader.ok;
}

bool readCode(const std::vector<uint8_t>& data, size_t offset, OSType* code) {
    ByteReader reader = byteReader(data.data(), data.size(), offset);
    *code = readUInt32(reader);
    return reader.ok;
}

// Fills the field that belongs to the property's key. When a key occurs twice, the later property
// overwrites the earlier one. False makes parsePipl give up the whole list.
bool decodeProperty(const PiplProperty& property, PiplInfo* pipl) {
    const std::vector<uint8_t>& data = property.data;
    switch (property.key) {
        case fourCharCode("kind"): return readCode(data, 0, &pipl->kind);
        case fourCharCode("name"): return lengthPrefixedText(data, &pipl->name);
        case fourCharCode("catg"): return lengthPrefixedText(data, &pipl->category);
        case fourCharCode("vers"): return readCode(data, 0, &pipl->interfaceVersion);
        case fourCharCode("wx86"): return zeroTerminatedText(data, 0, &pipl->entryPointX86);
        case fourCharCode("8664"): return zeroTerminatedText(data, 0, &pipl->entryPointX64);
        case fourCharCode("mode"):
            if (data.size() < 2) return false;
            // The first byte goes to the high half, unlike the little-endian numbers elsewhere:
            // the bytes 01 80 give 0x0180. imageModesOfFlags relies on this order.
            pipl->imageModes = uint16_t((data[0] << 8) | data[1]);
            return true;
        case fourCharCode("enbl"): return zeroTerminatedText(data, 0, &pipl->enableExpression);
        case fourCharCode("hstm"): {
            ByteReader reader = byteReader(data.data(), data.size());
            skip(reader, 4);  // version
            pipl->terminologyClass = readUInt32(reader);
            pipl->terminologyEvent = readUInt32(reader);
            pipl->terminologyId = readUInt16(reader);
            // The fixed part takes 4 + 4 + 4 + 2 = 14 bytes, so the scope text starts at offset
            // 14. Even an empty scope needs its terminating zero, which makes 15 bytes the
            // shortest property accepted.
            pipl->hasTerminology = reader.ok && zeroTerminatedText(data, reader.offset, &pipl->terminologyScope);
            return pipl->hasTerminology;
        }
        // An unknown key is no error: the property still ends up in the list with its raw data.
        default: return true;
    }
}

std::string readAeteString(ByteReader& reader) { return readLengthPrefixed(reader); }

AeteParameter readAeteParameter(ByteReader& reader) {
    AeteParameter parameter;
    parameter.name = readAeteString(reader);
    parameter.key = readUInt32(reader);
    parameter.type = readUInt32(reader);
    parameter.description = readAeteString(reader);
    parameter.flags = readUInt16(reader);
    return parameter;
}

// The fields follow each other without padding, so the order of these reads is the format itself;
// moving one would shift everything after it.
AeteEvent readAeteEvent(ByteReader& reader) {
    AeteEvent event;
    event.name = readAeteString(reader);
    event.description = readAeteString(reader);
    event.eventClass = readUInt32(reader);
    event.eventId = readUInt32(reader);
    event.replyType = readUInt32(reader);
    // The text between the reply type and its flags is not kept, but it must be read because its
    // length varies. The same holds for the text of the direct parameter below.
    readAeteString(reader);
    event.replyFlags = readUInt16(reader);
    event.directParameterType = readUInt32(reader);
    readAeteString(reader);
    event.directParameterFlags = readUInt16(reader);
    const uint16_t count = readUInt16(reader);
    // Checking ok on each turn ends the loop at the first failed read. Otherwise a false count of
    // 65535 would append that many empty parameters.
    for (uint16_t i = 0; i < count && reader.ok; ++i) event.parameters.push_back(readAeteParameter(reader));
    return event;
}

// Classes, comparison operators and enumerations are walked over so that the
// next suite is found; a filter host does not use them.
void skipAeteClasses(ByteReader& reader) {
    const uint16_t classes = readUInt16(reader);
    for (uint16_t i = 0; i < classes && reader.ok; ++i) {
        readAeteString(reader);
        // The skipped sizes are those of fixed fields, while texts have to be read to learn their
        // length.
        skip(reader, 4);
        readAeteString(reader);
        const uint16_t properties = readUInt16(reader);
        for (uint16_t p = 0; p < properties && reader.ok; ++p) {
            readAeteString(reader);
            skip(reader, 8);
            readAeteString(reader);
            skip(reader, 2);
        }
        const uint16_t elements = readUInt16(reader);
        for (uint16_t e = 0; e < elements && reader.ok; ++e) {
            skip(reader, 4);
            // The count is read before the skip starts, so the skip begins behind it: a count of 3
            // passes over 12 bytes.
            skip(reader, size_t(readUInt16(reader)) * 4);
        }
    }
    const uint16_t comparisons = readUInt16(reader);
    for (uint16_t i = 0; i < comparisons && reader.ok; ++i) {
        readAeteString(reader);
        skip(reader, 8);
        readAeteString(reader);
    }
    const uint16_t enumerations = readUInt16(reader);
    for (uint16_t i = 0; i < enumerations && reader.ok; ++i) {
        // An enumeration has no texts of its own, just four bytes and a count; the names and
        // descriptions belong to its enumerators.
        skip(reader, 4);
        const uint16_t enumerators = readUInt16(reader);
        for (uint16_t n = 0; n < enumerators && reader.ok; ++n) {
            readAeteString(reader);
            skip(reader, 4);
            readAeteString(reader);
        }
    }
}

// Takes count 16-bit units, not bytes, and the caller must make sure that 2 * count bytes can be
// read. Units are put together from single bytes, so the data needs no alignment.
std::string utf8FromUtf16(const uint8_t* units, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = uint32_t(units[2 * i] | (units[2 * i + 1] << 8));
        // A high surrogate is joined with the next unit only if that one is a low surrogate. D83D
        // DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra increment keeps the
        // second unit from being converted again.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            const uint32_t low = uint32_t(units[2 * i + 2] | (units[2 * i + 3] << 8));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example 0x3042 becomes the three bytes E3 81 82.
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// 5 becomes 8, and 8 stays 8.
size_t alignedToFour(size_t offset) { return (offset + 3) & ~size_t(3); }

// One node of a version block: a length, a value length (in characters for
// text, in bytes otherwise), a type, a zero-terminated UTF-16 key, and then,
// each on a four-byte boundary, the value and the child nodes.
struct VersionNode {
    std::string key;
    // This and the other offsets count from the start of the whole block, not of the node, because
    // the four-byte boundaries are measured from there.
    size_t valueOffset;
    size_t valueSize;  // bytes
    size_t childrenOffset;
    size_t end;
};

// Reads the node at offset, which must end by limit. For a root with the key VS_VERSION_INFO the
// header takes 6 bytes and the key with its zero 32, so the value starts at 38 rounded up to 40;
// with 52 bytes of value the children start at 92.
bool readVersionNode(const uint8_t* block, size_t limit, size_t offset, VersionNode* node) {
    ByteReader reader = byteReader(block, limit, offset);
    const uint16_t length = readUInt16(reader);
    const uint16_t valueLength = readUInt16(reader);
    const uint16_t type = readUInt16(reader);
    // The length covers the node's own six-byte header, so a smaller one is malformed. The
    // reader's ok has already shown that offset is not beyond limit, so the subtraction cannot
    // wrap.
    if (!reader.ok || length < 6 || length > limit - offset) return false;
    const size_t end = offset + length;
    size_t keyEnd = reader.offset;
    while (keyEnd + 2 <= end && (block[keyEnd] != 0 || block[keyEnd + 1] != 0)) keyEnd += 2;
    // The scan ran to the node's end without finding the zero that closes the key.
    if (keyEnd + 2 > end) return false;
    node->key = utf8FromUtf16(block + reader.offset, (keyEnd - reader.offset) / 2);
    // A node may end right after its key, with no padding. Clamping to the end then gives an empty
    // value instead of an offset outside the node.
    node->valueOffset = std::min(alignedToFour(keyEnd + 2), end);
    // A text value length of 5 means five UTF-16 units, so 10 bytes.
    node->valueSize = type == 1 ? size_t(valueLength) * 2 : valueLength;
    if (node->valueSize > end - node->valueOffset) return false;
    node->childrenOffset = std::min(alignedToFour(node->valueOffset + node->valueSize), end);
    node->end = end;
    return true;
}

// Calls visit for each child of a node; false when a child is malformed.
template <typename Visit>
bool forEachVersionChild(const uint8_t* block, const VersionNode& parent, Visit visit) {
    size_t offset = parent.childrenOffset;
    while (offset < parent.end) {
        VersionNode child;
        if (!readVersionNode(block, parent.end, offset, &child) || !visit(child)) return false;
        // A child's length need not include the padding before its next sibling, so a child ending
        // at 46 is followed by one at 48. Since a node is at least six bytes long, the offset
        // grows on every turn and the loop ends.
        offset = alignedToFour(child.end);
    }
    return true;
}

std::string versionText(const uint8_t* block, const VersionNode& node) {
    // The stored length may count the terminating zero and further padding zeros, so trailing zero
    // units are dropped. A value of zeros alone gives an empty text.
    size_t count = node.valueSize / 2;
    while (count > 0 && block[node.valueOffset + 2 * count - 2] == 0 && block[node.valueOffset + 2 * count - 1] == 0)
        --count;
    return utf8FromUtf16(block + node.valueOffset, count);
}

bool readStringFileInfo(const uint8_t* block, const VersionNode& info, VersionInfo* version) {
    return forEachVersionChild(block, info, [&](const VersionNode& table) {
        VersionStringTable strings{table.key, {}};
        const bool ok = forEachVersionChild(block, table, [&](const VersionNode& entry) {
            strings.strings.push_back(VersionString{entry.key, versionText(block, entry)});
            return true;
        });
        // The table is stored even if one of its entries was malformed, so the strings read up to
        // that point are kept while the result is false.
        version->stringTables.push_back(strings);
        return ok;
    });
}

bool readVarFileInfo(const uint8_t* block, const VersionNode& info, VersionInfo* version) {
    return forEachVersionChild(block, info, [&](const VersionNode& var) {
        if (var.key != "Translation") return true;
        // The reader works on the whole block with its size set to the end of the value, so it
        // takes the same offsets as the node.
        ByteReader reader = byteReader(block, var.valueOffset + var.valueSize, var.valueOffset);
        // Four bytes make one pair, so a value of 8 bytes gives two translations; a shorter
        // remainder is ignored.
        for (size_t i = 0; i < var.valueSize / 4; ++i) {
            const uint16_t language = readUInt16(reader);
            const uint16_t codePage = readUInt16(reader);
            version->translations.push_back(VersionTranslation{language, codePage});
        }
        return reader.ok;
    });
}

struct ResourceName {
    uint16_t id;
    std::string name;
};

// Gives either the number packed into a pointer or a pointer into name itself, so the result must
// not be used after name is gone or changed.
LPCSTR resourceNameArgument(const ResourceName& name) {
    return name.name.empty() ? MAKEINTRESOURCEA(name.id) : name.name.c_str();
}

BOOL CALLBACK collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
    auto* list = reinterpret_cast<std::vector<ResourceName>*>(names);
    // Windows passes a numbered resource as a pointer whose value is the number; it must not be
    // read as text.
    if (IS_INTRESOURCE(name)) {
        list->push_back(ResourceName{uint16_t(reinterpret_cast<uintptr_t>(name)), std::string()});
    } else {
        list->push_back(ResourceName{0, name});
    }
    return TRUE;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<uint16_t>*>(languages)->push_back(language);
    return TRUE;
}

// The pointer leads into the module's own memory: nothing has to be freed, but it is valid only
// while the module stays loaded. If the resource was not found, data and size are left untouched.
bool resourceData(HMODULE module, HRSRC found, const uint8_t** data, size_t* size) {
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(module, found);
    *data = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    *size = SizeofResource(module, found);
    return *data != nullptr;
}

bool readPipls(HMODULE module, ModuleResources* resources) {
    std::vector<ResourceName> names;
    // The result is not checked: a module without property lists leaves names empty, and the
    // function then succeeds with an empty list.
    EnumResourceNamesA(module, "PIPL", collectName, reinterpret_cast<LONG_PTR>(&names));
    for (const ResourceName& name : names) {
        std::vector<uint16_t> languages;
        EnumResourceLanguagesA(module, "PIPL", resourceNameArgument(name), collectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        for (uint16_t language : languages) {
            const uint8_t* data = nullptr;
            size_t size = 0;
            PiplInfo pipl;
            if (!resourceData(module, FindResourceExA(module, "PIPL", resourceNameArgument(name), language), &data,
                              &size) ||
                !parsePipl(data, size, &pipl)) {
                resources->error =
                    "malformed property list " + (name.name.empty() ? std::to_string(name.id) : name.name);
                return false;
            }
            // The number, name and language come from the enumeration, as the property list's
            // bytes do not hold them.
            pipl.resourceId = name.id;
            pipl.resourceName = name.name;
            pipl.language = language;
            resources->pipls.push_back(pipl);
        }
    }
    return true;
}

bool readTerminologies(HMODULE module, ModuleResources* resources) {
    for (const PiplInfo& pipl : resources->pipls) {
        if (!pipl.hasTerminology) continue;
        const auto known = std::find_if(resources->terminologies.begin(), resources->terminologies.end(),
                                        [&](const AeteInfo& aete) { return aete.resourceId == pipl.terminologyId; });
        // Several property lists, such as translations of one, may link to the same terminology;
        // it is then loaded once.
        if (known != resources->terminologies.end()) continue;
        const uint8_t* data = nullptr;
        size_t size = 0;
        AeteInfo aete;
        if (!resourceData(module, FindResourceA(module, MAKEINTRESOURCEA(pipl.terminologyId), "AETE"), &data, &size) ||
            !parseAete(data, size, &aete)) {
            resources->error = "missing or malformed terminology " + std::to_string(pipl.terminologyId);
            return false;
        }
        aete.resourceId = pipl.terminologyId;
        resources->terminologies.push_back(aete);
    }
    return true;
}

}  // namespace

bool parsePipl(const uint8_t* data, size_t size, PiplInfo* pipl) {
    ByteReader reader = byteReader(data, size);
    const uint16_t signature = readUInt16(reader);
    const uint32_t version = readUInt32(reader);
    const uint32_t count = readUInt32(reader);
    // The header takes 10 bytes, and a list with any other signature or version is refused before
    // its properties are read.
    if (!reader.ok || signature != 1 || version != 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        PiplProperty property;
        property.vendor = readUInt32(reader);
        property.key = readUInt32(reader);
        property.id = int32_t(readUInt32(reader));
        const uint32_t length = readUInt32(reader);
        // Also catches a failure in the four reads above, because the failed state persists. It
        // must come before the copy, which relies on length bytes being there.
        if (!canRead(reader, length)) return false;
        property.data.assign(data + reader.offset, data + reader.offset + length);
        // Data is padded to four bytes; the last property may end unpadded.
        reader.offset += std::min(alignedToFour(length), size - reader.offset);
        // Decoding comes before the move below, which empties the property's data. A property that
        // fails to decode is not added to the list.
        if (property.vendor == vendorCode && !decodeProperty(property, pipl)) return false;
        pipl->properties.push_back(std::move(property));
    }
    return true;
}

bool parseAete(const uint8_t* data, size_t size, AeteInfo* aete) {
    ByteReader reader = byteReader(data, size);
    skip(reader, 2);
    aete->majorVersion = readUInt8(reader);
    aete->minorVersion = readUInt8(reader);
    aete->language = readUInt16(reader);
    aete->script = readUInt16(reader);
    const uint16_t suites = readUInt16(reader);
    for (uint16_t s = 0; s < suites && reader.ok; ++s) {
        AeteSuite suite;
        suite.name = readAeteString(reader);
        suite.description = readAeteString(reader);
        suite.id = readUInt32(reader);
        suite.level = readUInt16(reader);
        suite.version = readUInt16(reader);
        const uint16_t events = readUInt16(reader);
        for (uint16_t e = 0; e < events && reader.ok; ++e) suite.events.push_back(readAeteEvent(reader));
        // Has to run even though nothing is kept from it, since the next suite starts where it
        // stops.
        skipAeteClasses(reader);
        // A suite cut short is added too; the return value tells that the record is incomplete.
        aete->suites.push_back(suite);
    }
    return reader.ok;
}

bool parseVersionInfo(const uint8_t* data, size_t size, VersionInfo* version) {
    VersionNode root;
    if (!readVersionNode(data, size, 0, &root) || root.key != "VS_VERSION_INFO" || root.valueSize < fixedFileInfoSize)
        return false;
    ByteReader fixed = byteReader(data, root.valueOffset + fixedFileInfoSize, root.valueOffset);
    if (readUInt32(fixed) != fixedFileInfoSignature) return false;
    skip(fixed, 4);  // structure version
    // The targets stand in the order in which the block stores the values, so their order must not
    // be changed.
    uint32_t* fields[] = {&version->fileVersionMS, &version->fileVersionLS, &version->productVersionMS,
                          &version->productVersionLS, &version->flagsMask, &version->flags,
                          &version->os, &version->fileType, &version->fileSubtype,
                          &version->dateMS, &version->dateLS};
    for (uint32_t* field : fields) *field = readUInt32(fixed);
    return fixed.ok && forEachVersionChild(data, root, [&](const VersionNode& child) {
               if (child.key == "StringFileInfo") return readStringFileInfo(data, child, version);
               if (child.key == "VarFileInfo") return readVarFileInfo(data, child, version);
               return true;
           });
}

// The reference points into pipl and lives no longer than it; the text is empty if the list has no
// entry point for this architecture.
const std::string& hostEntryPoint(const PiplInfo& pipl) {
    return sizeof(void*) == 8 ? pipl.entryPointX64 : pipl.entryPointX86;
}

bool readModuleResources(void* library, ModuleResources* resources) {
    *resources = ModuleResources{};
    HMODULE module = static_cast<HMODULE>(library);
    if (!readPipls(module, resources) || !readTerminologies(module, resources)) return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(versionResourceType));
    // A missing version resource is no error and just leaves hasVersion false, while a malformed
    // one fails the whole call.
    if (resourceData(module, found, &data, &size)) {
        if (!parseVersionInfo(data, size, &resources->version)) {
            resources->error = "malformed version resource";
            return false;
        }
        resources->hasVersion = true;
    }
    return true;
}

bool readModuleFile(const std::string& windowsPath, ModuleResources* resources) {
    HMODULE module = LoadLibraryExW(wideTextOf(windowsPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        *resources = ModuleResources{};
        resources->error = "cannot load " + windowsPath + ": " + reasonOfSystemError(GetLastError());
        return false;
    }
    const bool ok = readModuleResources(module, resources);
    // Must come after the reading, since the parsers work directly on the module's memory.
    FreeLibrary(module);
    return ok;
}
