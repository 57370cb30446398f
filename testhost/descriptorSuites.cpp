/*
 * Implements the host's side of the descriptor suites as procedures over a single process-wide
 * state. Opening a reader or writer allocates an object whose address serves as the token; later
 * calls look it up in the list of open ones, and closing frees it. A reader works on items
 * unpacked from a handle, and a writer gathers items that are packed into a new handle at close.
 * The setters change flags in the same state, which the procedures consult when called, and a
 * reset puts everything back.
 */
#include "testhost/descriptorSuites.h"

#include <algorithm>
#include <cstring>

#include "testhost/handleSuite.h"

namespace {

// The items are a copy made at opening, so the descriptor handle is not consulted again. `next`
// indexes the item to deliver next; once hasCurrent is set, the current item is the one at next -
// 1.
struct Reader {
    std::vector<DescriptorItem> items;
    std::vector<DescriptorKeyID> keyArray;
    // The plug-in's own array, which a nulling host writes into.
    DescriptorKeyID* liveKeys;
    size_t next;
    bool hasCurrent;
};

struct Writer {
    std::vector<DescriptorItem> items;
};

struct FailingKey {
    DescriptorKeyID key;
    OSErr error;
};

struct DescriptorState {
    PIDescriptorParameters parameters;
    ReadDescriptorProcs readProcs;
    WriteDescriptorProcs writeProcs;
    DescriptorActivity activity;
    std::vector<Reader*> readers;
    std::vector<Writer*> writers;
    std::vector<FailingKey> failingKeys;
    bool failReaderOpening;
    bool failWriterOpening;
    bool forceClosingStatus;
    OSErr closingStatus;
    bool nullDeliveredKeys;
    bool coerceNumbers;
    DescType recordedType;
};

// Declared ahead because findOpen counts bad tokens in the state.
DescriptorState& state();

// The token is compared by address and not dereferenced unless it is in the list, so a closed or
// invented token yields null and a count, not a crash.
template <typename T>
T* findOpen(std::vector<T*>& open, intptr_t token) {
    auto* candidate = reinterpret_cast<T*>(token);
    if (std::find(open.begin(), open.end(), candidate) != open.end()) return candidate;
    ++state().activity.badTokenCalls;
    return nullptr;
}

// The token must be in the list, as one from findOpen is: erasing at end() is undefined.
template <typename T>
void forget(std::vector<T*>& open, T* token) {
    open.erase(std::find(open.begin(), open.end(), token));
    delete token;
}

PIReadDescriptor openReadDescriptorProc(Handle descriptor, DescriptorKeyID* keyArray) {
    DescriptorState& s = state();
    // The requested keys are recorded before anything can fail, so a refused opening still shows
    // what the plug-in asked for.
    s.activity.keyArray.clear();
    for (const DescriptorKeyID* k = keyArray; k != nullptr && *k != 0; ++k) s.activity.keyArray.push_back(*k);
    if (s.failReaderOpening || descriptor == nullptr) return 0;
    // Two views of the keys are kept: a copy, which closing checks by default, and the plug-in's
    // own pointer, used when delivered keys are nulled. In that mode the array must stay valid
    // until the reader is closed.
    auto* reader = new Reader{{}, s.activity.keyArray, keyArray, 0, false};
    if (!readDescriptorHandle(descriptor, &reader->items)) {
        delete reader;
        return 0;
    }
    s.readers.push_back(reader);
    ++s.activity.readersOpened;
    return reinterpret_cast<PIReadDescriptor>(reader);
}

OSErr closeReadDescriptorProc(PIReadDescriptor token) {
    DescriptorState& s = state();
    Reader* reader = findOpen(s.readers, token);
    if (reader == nullptr) return filterBadParameters;
    OSErr status = noErr;
    if (s.nullDeliveredKeys) {
        // What such a host knows of the keys is what is left in the array.
        s.activity.keysLeftAtClose.clear();
        // A nulled entry is skipped and does not end the walk; only 0 does.
        for (const DescriptorKeyID* k = reader->liveKeys; k != nullptr && *k != 0; ++k) {
            if (*k == typeNull) continue;
            s.activity.keysLeftAtClose.push_back(*k);
            status = errMissingParameter;
        }
    } else {
        // The first `next` items are those delivered so far. If keys A and B are wanted, the
        // descriptor holds A and C, and both have been read, B is missing and the status is
        // errMissingParameter. Stopping before a wanted item also makes it missing.
        for (DescriptorKeyID wanted : reader->keyArray) {
            const bool delivered = std::any_of(reader->items.begin(), reader->items.begin() + reader->next,
                                               [wanted](const DescriptorItem& i) { return i.key == wanted; });
            if (!delivered) status = errMissingParameter;
        }
    }
    // Freed whatever the status, so an error from this point on still means that the token is
    // closed.
    forget(s.readers, reader);
    ++s.activity.readersClosed;
    return s.forceClosingStatus ? s.closingStatus : status;
}

Boolean getKeyProc(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags) {
    DescriptorState& s = state();
    Reader* reader = findOpen(s.readers, token);
    // At the end of the items nothing is changed, so the last item delivered stays current for
    // getIntegerProc.
    if (reader == nullptr || reader->next >= reader->items.size()) return false;
    const DescriptorItem& item = reader->items[reader->next++];
    reader->hasCurrent = true;
    *key = item.key;
    *type = item.type;
    *flags = 0;
    s.activity.keysDelivered.push_back(item.key);
    if (s.nullDeliveredKeys) {
        // The search stops at the first match, so a key listed twice needs two deliveries to be
        // nulled completely.
        for (DescriptorKeyID* k = reader->liveKeys; k != nullptr && *k != 0; ++k) {
            if (*k == item.key) {
                *k = typeNull;
                break;
            }
        }
    }
    return true;
}

OSErr getIntegerProc(PIReadDescriptor token, int32_t* value) {
    DescriptorState& s = state();
    Reader* reader = findOpen(s.readers, token);
    if (reader == nullptr) return filterBadParameters;
    if (!reader->hasCurrent) return errMissingParameter;
    // Reading does not advance the reader, so the same value can be fetched again until the next
    // getKeyProc call.
    const DescriptorItem& item = reader->items[reader->next - 1];
    s.activity.integersAsked.push_back(item.key);
    // Checked before the type, so a chosen failure takes precedence over errWrongDataType and
    // coercion. The first entry for a key wins.
    for (const FailingKey& f : s.failingKeys) {
        // A failing host leaves the value undefined; make that visible.
        if (f.key == item.key) {
            *value = int32_t(0x5EEDBAD);
            return f.error;
        }
    }
    if (item.type == typeInteger) {
        *value = item.value;
        return noErr;
    }
    // A coerced item delivers its value along with a nonzero status, so a caller that treats every
    // status but noErr as failure would discard a usable number.
    if (!s.coerceNumbers || !isNumericType(item.type)) return errWrongDataType;
    *value = item.value;
    return coercedParamErr;
}

PIWriteDescriptor openWriteDescriptorProc() {
    DescriptorState& s = state();
    if (s.failWriterOpening) return 0;
    auto* writer = new Writer{};
    s.writers.push_back(writer);
    ++s.activity.writersOpened;
    return reinterpret_cast<PIWriteDescriptor>(writer);
}

OSErr closeWriteDescriptorProc(PIWriteDescriptor token, Handle* newDescriptor) {
    DescriptorState& s = state();
    Writer* writer = findOpen(s.writers, token);
    if (writer == nullptr) return filterBadParameters;
    Handle made = newDescriptorHandle(writer->items);
    // The writer goes before the result is examined: even when no handle could be made, the token
    // is closed and newDescriptor is left as it was.
    forget(s.writers, writer);
    ++s.activity.writersClosed;
    if (made == nullptr) return memFullErr;
    *newDescriptor = made;
    return noErr;
}

OSErr putIntegerProc(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
    DescriptorState& s = state();
    Writer* writer = findOpen(s.writers, token);
    if (writer == nullptr) return filterBadParameters;
    // The recorded type changes the label alone; the value stays a 32-bit integer.
    writer->items.push_back(DescriptorItem{key, s.recordedType, value});
    s.activity.integersPut.push_back(writer->items.back());
    return noErr;
}

// The procedures the plug-in never calls: present, and refusing.
OSErr unsupportedProc() { return errWrongDataType; }

ReadDescriptorProcs freshReadProcs() {
    void* other = reinterpret_cast<void*>(&unsupportedProc);
    // The count of 18 is 4 working procedures and 14 refusing ones. The initialiser is positional,
    // so their order must follow the struct.
    return ReadDescriptorProcs{0,     18,    openReadDescriptorProc, closeReadDescriptorProc, getKeyProc,
                               getIntegerProc, other, other, other, other, other, other, other, other, other,
                               other, other, other, other, other};
}

WriteDescriptorProcs freshWriteProcs() {
    void* other = reinterpret_cast<void*>(&unsupportedProc);
    // Here 16 is made up of 3 working procedures and 13 refusing ones.
    return WriteDescriptorProcs{0,     16,    openWriteDescriptorProc, closeWriteDescriptorProc, putIntegerProc,
                                other, other, other, other, other, other, other, other, other, other, other,
                                other, other};
}

// Also performs the first set-up, when both lists are empty. Later it frees readers and writers
// the plug-in left open, after which their tokens are no longer valid.
void restore(DescriptorState& s) {
    for (Reader* r : s.readers) delete r;
    for (Writer* w : s.writers) delete w;
    s.readers.clear();
    s.writers.clear();
    s.readProcs = freshReadProcs();
    s.writeProcs = freshWriteProcs();
    s.parameters = PIDescriptorParameters{0, plugInDialogDontDisplay, plugInDialogOptional, nullptr,
                                          &s.writeProcs, &s.readProcs};
    s.activity = DescriptorActivity{};
    s.failingKeys.clear();
    s.failReaderOpening = false;
    s.failWriterOpening = false;
    s.forceClosingStatus = false;
    s.closingStatus = noErr;
    s.nullDeliveredKeys = false;
    s.coerceNumbers = false;
    s.recordedType = typeInteger;
}

DescriptorState& state() {
    static DescriptorState s = [] {
        DescriptorState initial{};
        restore(initial);
        return initial;
    }();
    return s;
}

// One stored item is three 32-bit words, key, type and value, 12 bytes in all.
constexpr size_t itemBytes = 3 * sizeof(int32_t);

}  // namespace

PIDescriptorParameters* hostDescriptorParameters() { return &state().parameters; }

void resetHostDescriptors() { restore(state()); }

// A reference to the live record, not a snapshot: it changes with later calls and is cleared by a
// reset.
const DescriptorActivity& descriptorActivity() { return state().activity; }

// Entries accumulate until the reset. A second error for the same key has no effect, since the
// first match is used.
void failIntegerFor(DescriptorKeyID key, OSErr error) { state().failingKeys.push_back(FailingKey{key, error}); }
void failReaderOpening(bool fail) { state().failReaderOpening = fail; }
void failWriterOpening(bool fail) { state().failWriterOpening = fail; }

void nullDeliveredKeys(bool nulling) { state().nullDeliveredKeys = nulling; }

void coerceNumbers(bool coercing) { state().coerceNumbers = coercing; }
void recordIntegersAs(DescType type) { state().recordedType = type; }

// Forcing noErr works too and hides missing keys; the override lasts until the reset.
void forceReaderClosingStatus(OSErr status) {
    state().forceClosingStatus = true;
    state().closingStatus = status;
}

// Lays out a count followed by the items, so two items take 4 + 2 * 12 = 28 bytes. An empty list
// still gives a valid descriptor of 4 bytes.
Handle newDescriptorHandle(const std::vector<DescriptorItem>& items) {
    const int32_t count = int32_t(items.size());
    Handle handle = newHostHandle(int32_t(sizeof(int32_t) + items.size() * itemBytes));
    if (handle == nullptr) return nullptr;
    // A handle points to a pointer to its data, hence the double indirection.
    char* data = *reinterpret_cast<char**>(handle);
    std::memcpy(data, &count, sizeof(count));
    data += sizeof(count);
    for (const DescriptorItem& item : items) {
        const int32_t words[] = {int32_t(item.key), int32_t(item.type), item.value};
        std::memcpy(data, words, itemBytes);
        data += itemBytes;
    }
    return handle;
}

bool readDescriptorHandle(Handle descriptor, std::vector<DescriptorItem>* items) {
    if (!isLiveHostHandle(descriptor)) return false;
    const int32_t size = hostHandleSize(descriptor);
    const char* data = *reinterpret_cast<char**>(descriptor);
    int32_t count = 0;
    if (size < int32_t(sizeof(count))) return false;
    std::memcpy(&count, data, sizeof(count));
    // The size must match the count exactly, neither short nor padded. A negative count is refused
    // first, as its conversion to size_t would be huge.
    if (count < 0 || size_t(size) != sizeof(count) + size_t(count) * itemBytes) return false;
    // Cleared after the checks, so a refused handle leaves the caller's items unchanged.
    items->clear();
    data += sizeof(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t words[3];
        std::memcpy(words, data, itemBytes);
        data += itemBytes;
        items->push_back(DescriptorItem{DescriptorKeyID(words[0]), DescType(words[1]), words[2]});
    }
    return true;
}
