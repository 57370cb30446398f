#include "resources/generator/piplResource.h"

#include <stdexcept>

#include "hostapi/pluginHost.h"
#include "resources/generator/aeteResource.h"

namespace {

constexpr uint32_t vendorCode = fourCharCode("8BIM");
constexpr uint32_t eventCode = fourCharCode("tk00");

struct PropertyList {
    Bytes bytes;
    uint32_t count = 0;
};

// Each property's data is zero-filled to the length its key calls for; every
// length is a multiple of four so the next head stays aligned.
void appendProperty(PropertyList& list, uint32_t key, int32_t id, Bytes data, size_t length) {
    if (data.size() > length || length % 4 != 0) throw std::length_error("property data does not fit");
    data.resize(length, 0);
    appendCode(list.bytes, vendorCode);
    appendCode(list.bytes, key);
    appendInt32(list.bytes, id);
    appendUInt32(list.bytes, uint32_t(length));
    list.bytes.insert(list.bytes.end(), data.begin(), data.end());
    ++list.count;
}

Bytes codeData(uint32_t code) {
    Bytes data;
    appendCode(data, code);
    return data;
}

Bytes lengthPrefixedData(const std::string& text) {
    Bytes data;
    appendLengthPrefixed(data, text);
    return data;
}

Bytes zeroTerminatedData(const std::string& text) {
    Bytes data;
    appendFixedText(data, text, text.size() + 1);
    return data;
}

Bytes terminologyData() {
    Bytes data;
    appendUInt32(data, 0);
    // Class and event must equal the terminology's, or recorded runs replay
    // into nothing.
    appendCode(data, eventCode);
    appendCode(data, eventCode);
    appendUInt16(data, aeteResourceId);
    // The scope text tells this event apart from any other plug-in's 'tk00'.
    appendFixedText(data, "tarkel Soblen", 14);
    return data;
}

Bytes filterCaseData() {
    // The same for all seven filter cases: no special input or output
    // handling, and the host need not copy the source into the destination
    // first because the pass writes every output sample itself.
    constexpr uint8_t filterDataHandlingNone = 1;
    constexpr uint8_t dontCopyToDestination = 0x01;
    Bytes data;
    for (int filterCase = 0; filterCase < 7; ++filterCase) {
        data.push_back(filterDataHandlingNone);
        data.push_back(filterDataHandlingNone);
        data.push_back(dontCopyToDestination);
        data.push_back(0);
    }
    return data;
}

Bytes filterDescriptionData() {
    Bytes data;
    for (int32_t value : {1, 0, 0, 64, 3}) appendInt32(data, value);
    appendFixedText(data, "Soblen", 48);
    return data;
}

Bytes parameterData(const std::string& name, double minimum, double maximum) {
    Bytes data;
    appendFixedText(data, name, 32);
    for (int32_t value : {0, 2, 2}) appendInt32(data, value);
    for (double bound : {minimum, maximum, minimum, maximum}) appendDouble(data, bound);
    for (int32_t value : {10, 2}) appendInt32(data, value);
    return data;
}

}  // namespace

Bytes buildPipl(PiplArchitecture architecture) {
    PropertyList pipl;
    // A filter module, listed as "Soblen..." in the category "TarkelPlug".
    appendProperty(pipl, fourCharCode("kind"), 0, codeData(fourCharCode("8BFM")), 4);
    appendProperty(pipl, fourCharCode("name"), 0, lengthPrefixedData("Soblen..."), 12);
    appendProperty(pipl, fourCharCode("catg"), 0, lengthPrefixedData("TarkelPlug"), 12);
    // Interface version 4.0: major in the high half. Hosts skip modules that
    // ask for a newer major version than their own.
    Bytes interfaceVersion;
    appendUInt32(interfaceVersion, 0x00040000);
    appendProperty(pipl, fourCharCode("vers"), 0, interfaceVersion, 4);
    // The exported function the host calls; a host only looks under the key
    // of its own architecture.
    const uint32_t entryKey = architecture == piplX64 ? fourCharCode("8664") : fourCharCode("wx86");
    appendProperty(pipl, entryKey, 0, zeroTerminatedData("PluginMain"), 12);
    appendProperty(pipl, fourCharCode("hstm"), 0, terminologyData(), 32);
    // Grayscale (0x40) and RGB (0x10) in the first flag byte; the enable
    // expression below admits both at 16 bits as well.
    appendProperty(pipl, fourCharCode("mode"), 0, Bytes{0x50, 0x00}, 4);
    appendProperty(pipl, fourCharCode("enbl"), 0,
                   zeroTerminatedData("in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)"), 72);
    appendProperty(pipl, fourCharCode("fici"), 0, filterCaseData(), 28);
    appendProperty(pipl, fourCharCode("aFLT"), 0, filterDescriptionData(), 68);
    appendProperty(pipl, fourCharCode("aPAR"), 0, parameterData("Amount", 1.0, 3.0), 100);
    appendProperty(pipl, fourCharCode("aPAR"), 1, parameterData("Weight", 0.0, 100.0), 100);
    appendProperty(pipl, fourCharCode("aPAR"), 2, parameterData("Threshold", 0.0, 255.0), 100);
    Bytes global;
    appendUInt32(global, 0x00385FFC);
    appendProperty(pipl, fourCharCode("eGLO"), 0, global, 4);

    Bytes resource;
    appendUInt16(resource, 1);
    appendUInt32(resource, 0);
    appendUInt32(resource, pipl.count);
    resource.insert(resource.end(), pipl.bytes.begin(), pipl.bytes.end());
    return resource;
}
