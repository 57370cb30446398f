#include "resources/generator/aeteResource.h"

#include "hostapi/pluginHost.h"

namespace {

constexpr uint32_t eventCode = fourCharCode("tk00");
constexpr uint16_t directParameterFlags = 0xB000;

// Items follow one another unaligned: a text may end at an odd offset.
void appendParameter(Bytes& out, const std::string& name, uint32_t key) {
    appendLengthPrefixed(out, name);
    appendCode(out, key);
    appendCode(out, fourCharCode("long"));
    appendLengthPrefixed(out, name);
    appendUInt16(out, 0);
}

}  // namespace

Bytes buildAete() {
    Bytes aete;
    appendUInt16(aete, 1);
    aete.push_back(1);      // major version
    aete.push_back(0);      // minor version
    appendUInt16(aete, 0);  // language
    appendUInt16(aete, 0);  // script
    appendUInt16(aete, 1);  // suites

    appendLengthPrefixed(aete, "tarkel");
    appendLengthPrefixed(aete, "Weighted Soblen Filter");
    appendCode(aete, eventCode);
    appendUInt16(aete, 1);  // level
    appendUInt16(aete, 1);  // version
    appendUInt16(aete, 1);  // events

    appendLengthPrefixed(aete, "Soblen");
    appendLengthPrefixed(aete, "Weighted Soblen Filter");
    // Class and event equal the PiPL's terminology link.
    appendCode(aete, eventCode);
    appendCode(aete, eventCode);
    appendCode(aete, fourCharCode("null"));
    appendLengthPrefixed(aete, "");
    appendUInt16(aete, 0);
    // The direct parameter is the image the filter works on.
    appendCode(aete, fourCharCode("#ImR"));
    appendLengthPrefixed(aete, "");
    appendUInt16(aete, directParameterFlags);

    // The same keys, with integer type, as the descriptor written at the end
    // of a run: hosts replay a recorded run through these.
    appendUInt16(aete, 3);
    appendParameter(aete, "Amount", fourCharCode("Amnt"));
    appendParameter(aete, "Weight", fourCharCode("Wigt"));
    appendParameter(aete, "Threshold", fourCharCode("Thsh"));

    appendUInt16(aete, 0);  // classes
    appendUInt16(aete, 0);  // comparison operators
    appendUInt16(aete, 0);  // enumerations
    return aete;
}
