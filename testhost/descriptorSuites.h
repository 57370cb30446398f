// Our host's scripting descriptor suites, modelled on a host's. A descriptor
// is a host handle (made through the host's handle suite) holding integer
// items in stored order; readers and writers are tokens. Readers deliver
// every stored key, asked for or not, and report errMissingParameter at close
// when a key of the key array never came up. Tests may spoil the versions,
// counts and procedures, make the integer getter fail for a key, and see
// every call the plug-in made.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/pluginHost.h"

constexpr DescType typeInteger = fourCharCode("long");
constexpr DescType typeFloat = fourCharCode("doub");
constexpr DescType typeSInt16 = fourCharCode("shor");
constexpr DescType typeSInt64 = fourCharCode("comp");
constexpr DescType typeNull = fourCharCode("null");
constexpr OSErr errWrongDataType = -1703;

struct DescriptorItem {
    DescriptorKeyID key;
    DescType type;
    int32_t value;
};

struct DescriptorActivity {
    int32_t readersOpened;
    int32_t readersClosed;
    int32_t writersOpened;
    int32_t writersClosed;
    // Calls with a token that is not open.
    int32_t badTokenCalls;
    // The key array of the last reader opened, without its terminating 0.
    std::vector<DescriptorKeyID> keyArray;
    std::vector<DescriptorKeyID> keysDelivered;
    // What a nulling host found left in the key array at the last close.
    std::vector<DescriptorKeyID> keysLeftAtClose;
    // The key current at each getIntegerProc call, in call order.
    std::vector<DescriptorKeyID> integersAsked;
    std::vector<DescriptorItem> integersPut;
};

// The record and suites as the host hands them to the plug-in, freshly set
// up: all versions 0, all procedures, play mode plugInDialogDontDisplay,
// no descriptor. One set serves the process.
PIDescriptorParameters* hostDescriptorParameters();

// Restores the record and suites and forgets the activity and failures.
// Descriptor handles belong to the handle suite and go with its reset.
void resetHostDescriptors();

const DescriptorActivity& descriptorActivity();
void failIntegerFor(DescriptorKeyID key, OSErr error);
void failReaderOpening(bool fail);
void failWriterOpening(bool fail);
// As a host may: each key getKeyProc delivers is set to 'null' in the
// plug-in's key array, and the keys left in it are the missing ones.
void nullDeliveredKeys(bool nulling);
// As a host may: getIntegerProc converts a number stored as a double, a
// 16-bit or a 64-bit integer and delivers it with coercedParamErr. Without
// it such an item is refused with errWrongDataType.
void coerceNumbers(bool coercing);
// The type putIntegerProc stores recorded integers as (typeInteger unless
// set), as a host that keeps every number as a double does.
void recordIntegersAs(DescType type);
inline bool isNumericType(DescType type) {
    return type == typeInteger || type == typeFloat || type == typeSInt16 || type == typeSInt64;
}
// A status that every later closeReadDescriptorProc returns instead of its own.
void forceReaderClosingStatus(OSErr status);

// A descriptor handle holding the items, and the items a descriptor holds
// (false when the handle is not a live descriptor).
Handle newDescriptorHandle(const std::vector<DescriptorItem>& items);
bool readDescriptorHandle(Handle descriptor, std::vector<DescriptorItem>* items);
