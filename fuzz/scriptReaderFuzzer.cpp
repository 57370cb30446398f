// The scripting reader and writer against a descriptor suite that the input
// plays: any versions and procedure counts, missing procedures, any stream of
// keys and types, integer results and failures, closing statuses, and a
// handle suite that is there or not. The plug-in must call only what it may,
// read a value only for its three keys, take exactly the delivered values,
// close what it opened, dispose of the host's descriptor only through the
// host's suite, and report exactly the failures it is meant to.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzInput.h"
#include "scripting/scriptParameters.h"

namespace {

// Handles are addresses of these; the test knows every one it made.
struct FakeHandle {
    int32_t id;
    bool disposed;
};

struct Host {
    FuzzInput* in = nullptr;
    // The host owns every handle it made until the end of the case. Disposal only marks a handle,
    // so a second disposal is caught and no address is used again meanwhile.
    std::vector<FakeHandle*> handles;
    // Calls of the open procedures, the tokens they gave, and closings.
    PIReadDescriptor openReader = 0;
    int32_t readersOpened = 0;
    // Nonzero tokens only: an open that answers 0 counts as opened but must not be closed.
    int32_t readerTokens = 0;
    int32_t readersClosed = 0;
    PIWriteDescriptor openWriter = 0;
    int32_t writersOpened = 0;
    int32_t writerTokens = 0;
    int32_t writersClosed = 0;
    int32_t disposals = 0;
    // The key getKeyProc delivered last, and whether its value was asked for.
    DescriptorKeyID currentKey = 0;
    // The plug-in's key array while a reader is open; the host may write into it.
    DescriptorKeyID* keys = nullptr;
    // False before the first key and after the stream has ended, when no value may be asked for.
    bool keyCurrent = false;
    bool valueAsked = false;
    // What the plug-in should end with, by the rules it follows.
    FilterParameters expected{};
    // Starts as the result passed in and is replaced by each failure that counts, so the last one
    // stands.
    OSErr expectedResult = noErr;
    std::vector<std::pair<DescriptorKeyID, int32_t>> puts;
};

Host* host = nullptr;

Handle newFakeHandle() {
    auto* h = new FakeHandle{int32_t(host->handles.size()), false};
    host->handles.push_back(h);
    return reinterpret_cast<Handle>(h);
}

// Compares addresses without following the pointer, so a handle the host never made gives null
// rather than a bad read.
FakeHandle* fake(Handle h) {
    for (FakeHandle* known : host->handles) {
        if (reinterpret_cast<Handle>(known) == h) return known;
    }
    return nullptr;
}

// A missing parameter is no failure. A later failure replaces an earlier one: -1 from a value
// followed by -1703 from closing must leave -1703. A coerced status counts when closing gives it,
// though getInteger takes it as a delivery.
void countedFailure(OSErr status) {
    if (status != noErr && status != errMissingParameter) host->expectedResult = status;
}

OSErr takeStatus() {
    static const OSErr statuses[] = {noErr, noErr, noErr, coercedParamErr, errMissingParameter, -1703, memFullErr, -1};
    return takeBool(*host->in) ? takeOneOf(*host->in, statuses) : takeInt16(*host->in);
}

PIReadDescriptor openReader(Handle, DescriptorKeyID* keys) {
    check(host->openReader == 0);
    check(keys[0] == keyAmount && keys[1] == keyWeight && keys[2] == keyThreshold && keys[3] == 0);
    ++host->readersOpened;
    host->keys = keys;
    // Tokens are 1000 to 1255 here and 2000 to 2255 for the writer, so one passed to the wrong
    // suite fails its check; 0 means that nothing was opened.
    host->openReader = takeBool(*host->in) ? 0 : 1000 + takeByte(*host->in);
    if (host->openReader != 0) ++host->readerTokens;
    return host->openReader;
}

OSErr closeReader(PIReadDescriptor token) {
    check(token != 0 && token == host->openReader);
    host->openReader = 0;
    host->keys = nullptr;
    ++host->readersClosed;
    const OSErr status = takeStatus();
    countedFailure(status);
    return status;
}

// Null for a key that is not the plug-in's. getKey then lets the key go by unread, while
// getInteger fails if its value is asked for.
int16_t* expectedField(DescriptorKeyID key) {
    if (key == keyAmount) return &host->expected.amount;
    if (key == keyWeight) return &host->expected.weight;
    if (key == keyThreshold) return &host->expected.threshold;
    return nullptr;
}

// Delivers the next key the input chooses; keys come in any order and may repeat. The check on the
// former key also runs on the call that ends the stream, so the last key is covered too.
Boolean getKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags) {
    check(token != 0 && token == host->openReader);
    // A key of the plug-in's own must have had its value asked for.
    check(!host->keyCurrent || host->valueAsked || expectedField(host->currentKey) == nullptr);
    FuzzInput& in = *host->in;
    if (exhausted(in) || !takeBool(in)) {
        host->keyCurrent = false;
        return false;
    }
    static const DescriptorKeyID keys[] = {keyAmount, keyWeight, keyThreshold, fourCharCode("Radi"), 0};
    host->currentKey = takeBool(in) ? takeOneOf(in, keys) : DescriptorKeyID(takeInt32(in));
    host->keyCurrent = true;
    host->valueAsked = false;
    *key = host->currentKey;
    // The host may overwrite a key in the plug-in's array once it is found, so the plug-in cannot
    // recognise keys by looking there: a second keyAmount must still be read. The loop stops at
    // the closing 0, which is therefore never overwritten.
    if (takeBool(in)) {
        for (DescriptorKeyID* k = host->keys; *k != 0; ++k) {
            if (*k == host->currentKey) *k = fourCharCode("null");
        }
    }
    *type = DescType(takeInt32(in));
    *flags = takeInt32(in);
    // Any nonzero byte is true.
    return Boolean(1 + takeByte(in) % 255);
}

OSErr getInteger(PIReadDescriptor token, int32_t* value) {
    check(token != 0 && token == host->openReader);
    // Each delivered key's value may be asked for once, and a failing answer counts as asked.
    check(host->keyCurrent && !host->valueAsked);
    int16_t* field = expectedField(host->currentKey);
    check(field != nullptr);
    host->valueAsked = true;
    const OSErr status = takeStatus();
    const int32_t delivered = takeInt32(*host->in);
    // A coerced value is delivered; some hosts write the value even when
    // they report failure.
    const bool valueDelivered = status == noErr || status == coercedParamErr;
    // The extra byte is read only when the value is not delivered. A value written along with a
    // failure does not reach the expected fields, so the plug-in must ignore it.
    if (valueDelivered || takeBool(*host->in)) *value = delivered;
    // The field takes the low 16 bits: 70000 becomes 4464 and 40000 becomes -25536. A repeated key
    // overwrites, so the last delivered value stands.
    if (valueDelivered) {
        *field = int16_t(uint16_t(uint32_t(delivered) & 0xFFFFu));
    } else {
        countedFailure(status);
    }
    return status;
}

PIWriteDescriptor openWriter() {
    check(host->openWriter == 0);
    ++host->writersOpened;
    host->openWriter = takeBool(*host->in) ? 0 : 2000 + takeByte(*host->in);
    if (host->openWriter != 0) ++host->writerTokens;
    return host->openWriter;
}

// The new descriptor is handed over before the status is drawn, so a failing close can still give
// one and a successful close can give null. Neither this status nor putInteger's goes into
// expectedResult.
OSErr closeWriter(PIWriteDescriptor token, Handle* newDescriptor) {
    check(token != 0 && token == host->openWriter);
    host->openWriter = 0;
    ++host->writersClosed;
    *newDescriptor = takeBool(*host->in) ? nullptr : newFakeHandle();
    return takeStatus();
}

OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
    check(token != 0 && token == host->openWriter);
    // Recorded before the status is drawn: a refused value still counts as put, and the final
    // check wants all three even when one fails.
    host->puts.emplace_back(key, value);
    return takeStatus();
}

void disposeHandle(Handle h) {
    FakeHandle* known = fake(h);
    check(known != nullptr && !known->disposed);
    known->disposed = true;
    ++host->disposals;
}

Handle newHandleProc(int32_t) { return newFakeHandle(); }
int32_t getSizeProc(Handle) { return 0; }
OSErr setSizeProc(Handle, int32_t) { return noErr; }
Ptr lockProc(Handle, Boolean) { return nullptr; }
void unlockProc(Handle) {}

OSErr otherProc() { return -1703; }

// The read suite's procedures in the host's order, as null or not.
void readProcsPresent(const ReadDescriptorProcs& r, bool present[18]) {
    const void* procs[18] = {
        reinterpret_cast<const void*>(r.openReadDescriptorProc), reinterpret_cast<const void*>(r.closeReadDescriptorProc),
        reinterpret_cast<const void*>(r.getKeyProc),             reinterpret_cast<const void*>(r.getIntegerProc),
        r.getFloatProc,      r.getUnitFloatProc,       r.getBooleanProc, r.getTextProc,
        r.getAliasProc,      r.getEnumeratedProc,      r.getClassProc,   r.getSimpleReferenceProc,
        r.getObjectProc,     r.getCountProc,           r.getStringProc,  r.getPinnedIntegerProc,
        r.getPinnedFloatProc, r.getPinnedUnitFloatProc,
    };
    for (int i = 0; i < 18; ++i) present[i] = procs[i] != nullptr;
}

// The numbers follow the order of readProcsPresent. suitesUsable wants all 18, so losing any one,
// even one the plug-in does not call, must stop the reading.
void removeReadProc(ReadDescriptorProcs* r, int which) {
    switch (which) {
        case 0: r->openReadDescriptorProc = nullptr; break;
        case 1: r->closeReadDescriptorProc = nullptr; break;
        case 2: r->getKeyProc = nullptr; break;
        case 3: r->getIntegerProc = nullptr; break;
        case 4: r->getFloatProc = nullptr; break;
        case 5: r->getUnitFloatProc = nullptr; break;
        case 6: r->getBooleanProc = nullptr; break;
        case 7: r->getTextProc = nullptr; break;
        case 8: r->getAliasProc = nullptr; break;
        case 9: r->getEnumeratedProc = nullptr; break;
        case 10: r->getClassProc = nullptr; break;
        case 11: r->getSimpleReferenceProc = nullptr; break;
        case 12: r->getObjectProc = nullptr; break;
        case 13: r->getCountProc = nullptr; break;
        case 14: r->getStringProc = nullptr; break;
        case 15: r->getPinnedIntegerProc = nullptr; break;
        case 16: r->getPinnedFloatProc = nullptr; break;
        default: r->getPinnedUnitFloatProc = nullptr; break;
    }
}

// suitesUsable does not look at the writer's pointers, so reading must go on without them. The
// recording must then not obtain a token it cannot fill or close: closings must match tokens, and
// a closed writer must have put all three values.
void removeWriteProc(WriteDescriptorProcs* w, int which) {
    switch (which) {
        case 0: w->openWriteDescriptorProc = nullptr; break;
        case 1: w->closeWriteDescriptorProc = nullptr; break;
        case 2: w->putIntegerProc = nullptr; break;
        default: w->putFloatProc = nullptr; break;
    }
}

// The suites as a host hands them over, then spoilt as the input says.
void setUpSuites(FuzzInput& in, ReadDescriptorProcs* reader, WriteDescriptorProcs* writer, HandleProcs* handles) {
    void* other = reinterpret_cast<void*>(&otherProc);
    *reader = ReadDescriptorProcs{0,     18,    openReader, closeReader, getKey, getInteger, other,
                                  other, other, other,      other,       other,  other,      other,
                                  other, other, other,      other,       other,  other};
    *writer = WriteDescriptorProcs{0,     16,    openWriter, closeWriter, putInteger, other, other,
                                   other, other, other,      other,       other,      other, other,
                                   other, other, other,      other};
    *handles = HandleProcs{1, 8, newHandleProc, disposeHandle, getSizeProc, setSizeProc, lockProc, unlockProc,
                           nullptr, nullptr};
    // At most one fault goes to the reading and writing suites together and one to the handle
    // suite, so the effect of a single fault can show by itself.
    if (takeBool(in)) {
        switch (takeByte(in) % 6) {
            case 0: reader->readDescriptorProcsVersion = takeInt16(in); break;
            case 1: reader->numReadDescriptorProcs = takeInt16(in); break;
            case 2: writer->writeDescriptorProcsVersion = takeInt16(in); break;
            case 3: writer->numWriteDescriptorProcs = takeInt16(in); break;
            case 4: removeReadProc(reader, takeByte(in) % 18); break;
            default: removeWriteProc(writer, takeByte(in) % 4); break;
        }
    }
    if (takeBool(in)) {
        switch (takeByte(in) % 4) {
            case 0: handles->handleProcsVersion = takeInt16(in); break;
            case 1: handles->numHandleProcs = takeInt16(in); break;
            case 2: handles->disposeProc = nullptr; break;
            default: handles->newProc = nullptr; break;
        }
    }
}

// The rules the plug-in follows, written from the host interface's terms.
bool suitesUsable(const PIDescriptorParameters* p) {
    if (p == nullptr || p->descriptorParametersVersion != 0) return false;
    const ReadDescriptorProcs* r = p->readDescriptorProcs;
    const WriteDescriptorProcs* w = p->writeDescriptorProcs;
    if (r == nullptr || w == nullptr) return false;
    // Counts compare as unsigned: 17 is too few, more than 18 is fine, and -1 reads as 65535 and
    // passes.
    if (r->readDescriptorProcsVersion != 0 || uint16_t(r->numReadDescriptorProcs) < 18) return false;
    if (w->writeDescriptorProcsVersion != 0 || uint16_t(w->numWriteDescriptorProcs) < 16) return false;
    bool present[18];
    readProcsPresent(*r, present);
    for (bool p : present) {
        if (!p) return false;
    }
    return true;
}

// lockProc and unlockProc do not matter to this rule, and a count of 7 is enough although
// setUpSuites announces 8.
bool handleSuiteUsableByRule(const HandleProcs* h) {
    return h != nullptr && h->handleProcsVersion == 1 && uint16_t(h->numHandleProcs) >= 7 && h->newProc != nullptr &&
           h->disposeProc != nullptr && h->getSizeProc != nullptr && h->setSizeProc != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in = fuzzInput(data, size);
    Host state;
    state.in = &in;
    // newFakeHandle and the callbacks go through this pointer, so it has to be set before the
    // first descriptor is made.
    host = &state;

    ReadDescriptorProcs reader{};
    WriteDescriptorProcs writer{};
    HandleProcs handles{};
    setUpSuites(in, &reader, &writer, &handles);
    PIDescriptorParameters descriptorParameters{};
    descriptorParameters.descriptorParametersVersion = takeBool(in) ? takeInt16(in) : 0;
    descriptorParameters.playInfo = takeBool(in) ? takeInt16(in) : int16_t(takeByte(in) % 3);
    descriptorParameters.recordInfo = takeInt16(in);
    descriptorParameters.descriptor = takeBool(in) ? nullptr : newFakeHandle();
    // Left out for one byte value in sixteen; used-up input reads as 0 and so leaves the suite out
    // too.
    descriptorParameters.readDescriptorProcs = takeByte(in) % 16 == 0 ? nullptr : &reader;
    descriptorParameters.writeDescriptorProcs = takeByte(in) % 16 == 0 ? nullptr : &writer;

    FilterParameters parameters{takeInt16(in), takeInt16(in), takeInt16(in)};
    FilterParameters* parameterData = &parameters;
    FilterRecord record{};
    // A Handle points to a pointer to the data, so parameterData plays the master pointer.
    record.parameters = reinterpret_cast<Handle>(&parameterData);
    record.descriptorParameters = takeByte(in) % 16 == 0 ? nullptr : &descriptorParameters;
    record.handleProcs = takeByte(in) % 4 == 0 ? nullptr : &handles;
    int16_t result = takeInt16(in);
    Globals globals{};
    globals.result = &result;
    globals.filterRecord = &record;
    globals.queryForParameters = int16_t(takeByte(in) % 2);

    // Judged and copied before the call, as reading may clear the descriptor and change
    // queryForParameters.
    const bool usable = suitesUsable(record.descriptorParameters);
    const bool handleSuite = handleSuiteUsableByRule(record.handleProcs);
    const Handle givenDescriptor = descriptorParameters.descriptor;
    const int16_t queryBefore = globals.queryForParameters;
    // Keys that are never delivered must leave their fields at these starting values.
    state.expected = parameters;
    state.expectedResult = result;

    result = readScriptParameters(&globals, result);

    check(state.openReader == 0);
    check(state.readersClosed == state.readerTokens);
    check(state.expected.amount == parameters.amount && state.expected.weight == parameters.weight &&
          state.expected.threshold == parameters.threshold);
    check(result == state.expectedResult);
    if (!usable) {
        check(state.readersOpened == 0);
        check(globals.queryForParameters == queryBefore);
        check(descriptorParameters.descriptor == givenDescriptor);
    } else {
        // Usable suites are opened exactly once, even for a null descriptor, and playInfo settles
        // queryForParameters even when the open gives 0.
        check(state.readersOpened == 1);
        check(globals.queryForParameters == (descriptorParameters.playInfo == plugInDialogDisplay ? 1 : 0));
        // Once the reader is closed the descriptor is used up: the record must drop it, and a
        // usable handle suite must dispose of it. Without such a suite it is dropped undisposed.
        // An open that gave 0 leaves it in the record.
        if (state.readersClosed == 1) {
            check(descriptorParameters.descriptor == nullptr);
            check(state.disposals == (givenDescriptor != nullptr && handleSuite ? 1 : 0));
        } else {
            check(descriptorParameters.descriptor == givenDescriptor);
        }
    }

    // Recording at finish, over whatever descriptor the host left.
    if (takeBool(in)) descriptorParameters.descriptor = newFakeHandle();
    const Handle leftDescriptor = descriptorParameters.descriptor;
    const int32_t disposalsBefore = state.disposals;
    const int16_t recordInfoBefore = descriptorParameters.recordInfo;
    writeScriptParameters(&globals);

    check(state.openWriter == 0);
    check(state.writersClosed == state.writerTokens);
    // Usable suites do not oblige the plug-in to open a writer, since a write procedure may be
    // missing.
    check(usable || state.writersOpened == 0);
    if (state.writersClosed == 1) {
        // The order counts as well as the values, and the 16-bit fields widen with their sign: -5
        // is put as -5.
        const std::vector<std::pair<DescriptorKeyID, int32_t>> wanted = {
            {keyAmount, parameters.amount}, {keyWeight, parameters.weight}, {keyThreshold, parameters.threshold}};
        check(state.puts == wanted);
        check(state.disposals - disposalsBefore == (leftDescriptor != nullptr && handleSuite ? 1 : 0));
        check(descriptorParameters.descriptor == nullptr || fake(descriptorParameters.descriptor) != nullptr);
        check(descriptorParameters.recordInfo == plugInDialogOptional);
    } else {
        check(state.puts.empty());
        check(descriptorParameters.descriptor == leftDescriptor);
        check(descriptorParameters.recordInfo == recordInfoBefore);
    }

    // Disposed handles are deleted here too, as disposeHandle only marks them; this has to follow
    // the last lookup by fake.
    for (FakeHandle* h : state.handles) delete h;
    host = nullptr;
    return 0;
}
