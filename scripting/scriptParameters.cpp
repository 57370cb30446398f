#include "scripting/scriptParameters.h"

#include "entry/handleServices.h"

namespace {

// Looks at all 18 procedures, including ones the read never calls, so a partly filled suite is
// refused as a whole.
bool readSuiteComplete(const ReadDescriptorProcs* procs) {
    const bool present[] = {
        procs->openReadDescriptorProc != nullptr, procs->closeReadDescriptorProc != nullptr,
        procs->getKeyProc != nullptr,             procs->getIntegerProc != nullptr,
        procs->getFloatProc != nullptr,           procs->getUnitFloatProc != nullptr,
        procs->getBooleanProc != nullptr,         procs->getTextProc != nullptr,
        procs->getAliasProc != nullptr,           procs->getEnumeratedProc != nullptr,
        procs->getClassProc != nullptr,           procs->getSimpleReferenceProc != nullptr,
        procs->getObjectProc != nullptr,          procs->getCountProc != nullptr,
        procs->getStringProc != nullptr,          procs->getPinnedIntegerProc != nullptr,
        procs->getPinnedFloatProc != nullptr,     procs->getPinnedUnitFloatProc != nullptr,
    };
    for (bool p : present) {
        if (!p) return false;
    }
    return true;
}

// Null marks a key that is none of the three; the read loop skips such a key.
int16_t* parameterForKey(FilterParameters* parameters, DescriptorKeyID key) {
    switch (key) {
        case keyAmount: return &parameters->amount;
        case keyThreshold: return &parameters->threshold;
        case keyWeight: return &parameters->weight;
        default: return nullptr;
    }
}

// errMissingParameter only says that a key of the key array was absent; the
// parameter then keeps its value, which is no failure.
OSErr laterReadStatus(OSErr earlier, OSErr status) {
    return status != noErr && status != errMissingParameter ? status : earlier;
}

// The descriptor is the host's handle: only the host's suite may dispose of
// it. The plug-in's own handle fallback would free memory it never made.
void disposeDescriptor(PIDescriptorParameters* descriptorParameters, const HandleProcs* handleProcs) {
    if (descriptorParameters->descriptor != nullptr && handleSuiteUsable(handleProcs)) {
        hostDisposeHandle(handleProcs, descriptorParameters->descriptor);
    }
}

}  // namespace

bool descriptorSuitesAvailable(const PIDescriptorParameters* descriptorParameters) {
    if (descriptorParameters == nullptr) return false;
    if (descriptorParameters->descriptorParametersVersion != 0) return false;
    const ReadDescriptorProcs* reader = descriptorParameters->readDescriptorProcs;
    const WriteDescriptorProcs* writer = descriptorParameters->writeDescriptorProcs;
    if (reader == nullptr || writer == nullptr) return false;
    // The count is checked before readSuiteComplete looks at the pointers, since a smaller count
    // means the later slots may not exist. The 18 equals the number of pointers tested there. The
    // cast takes the count as unsigned, so 0xFFFF means 65535 and not -1.
    if (reader->readDescriptorProcsVersion != 0 || uint16_t(reader->numReadDescriptorProcs) < 18) return false;
    if (writer->writeDescriptorProcsVersion != 0 || uint16_t(writer->numWriteDescriptorProcs) < 16) return false;
    return readSuiteComplete(reader);
}

bool playInfoShowsDialog(const PIDescriptorParameters* descriptorParameters) {
    return descriptorParameters->playInfo == plugInDialogDisplay;
}

// The token is closed before the descriptor it reads from is disposed of. Clearing the pointer
// afterwards keeps closeScriptWriter from disposing of the same handle a second time at the end of
// the run. The returned status is that of the close procedure, for the caller to report.
OSErr closeScriptReader(PIDescriptorParameters* descriptorParameters, const HandleProcs* handleProcs,
                        PIReadDescriptor* token) {
    const OSErr status = descriptorParameters->readDescriptorProcs->closeReadDescriptorProc(*token);
    disposeDescriptor(descriptorParameters, handleProcs);
    descriptorParameters->descriptor = nullptr;
    *token = 0;
    return status;
}

void closeScriptWriter(PIDescriptorParameters* descriptorParameters, const HandleProcs* handleProcs,
                       PIWriteDescriptor* token) {
    // A descriptor is still here if the read didn't take it, for example because no read token
    // could be opened. It has to go before the pointer is overwritten below.
    disposeDescriptor(descriptorParameters, handleProcs);
    // Starts as null so that a close that delivers no handle leaves the record without a
    // descriptor rather than with the one just disposed of.
    Handle newDescriptor = nullptr;
    descriptorParameters->writeDescriptorProcs->closeWriteDescriptorProc(*token, &newDescriptor);
    descriptorParameters->descriptor = newDescriptor;
    descriptorParameters->recordInfo = plugInDialogOptional;
    *token = 0;
}

OSErr readScriptParameters(Globals* globals, OSErr statusBefore) {
    FilterRecord* record = globals->filterRecord;
    PIDescriptorParameters* descriptorParameters = record->descriptorParameters;
    if (!descriptorSuitesAvailable(descriptorParameters)) return statusBefore;
    OSErr status = statusBefore;
    const ReadDescriptorProcs* procs = descriptorParameters->readDescriptorProcs;
    // The host may write into the key array while it reads: each reader gets
    // a whole one of its own, which lives until the reader is closed.
    DescriptorKeyID keys[] = {keyAmount, keyWeight, keyThreshold, 0};
    PIReadDescriptor token = procs->openReadDescriptorProc(descriptorParameters->descriptor, keys);
    if (token != 0) {
        FilterParameters* parameters = parameterBlock(record);
        DescriptorKeyID key = 0;
        DescType type = 0;
        int32_t flags = 0;
        while (procs->getKeyProc(token, &key, &type, &flags)) {
            int16_t* parameter = parameterForKey(parameters, key);
            if (parameter == nullptr) continue;
            int32_t value = 0;
            const OSErr delivered = procs->getIntegerProc(token, &value);
            // A coerced value is a delivered one: scripts store numbers as
            // doubles, and the host converts them. Without a delivered value
            // the parameter keeps the one it had.
            if (delivered == noErr || delivered == coercedParamErr) {
                *parameter = int16_t(uint16_t(uint32_t(value) & 0xFFFFu));
            } else {
                status = laterReadStatus(status, delivered);
            }
        }
        status = laterReadStatus(status, closeScriptReader(descriptorParameters, record->handleProcs, &token));
    }
    globals->queryForParameters = playInfoShowsDialog(descriptorParameters) ? 1 : 0;
    return status;
}

void writeScriptParameters(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    PIDescriptorParameters* descriptorParameters = record->descriptorParameters;
    if (!descriptorSuitesAvailable(descriptorParameters)) return;
    const WriteDescriptorProcs* procs = descriptorParameters->writeDescriptorProcs;
    // The write suite's count is all a host vouches for; a host may still
    // leave out a procedure, and then nothing can be recorded.
    if (procs->openWriteDescriptorProc == nullptr || procs->putIntegerProc == nullptr ||
        procs->closeWriteDescriptorProc == nullptr) {
        return;
    }
    PIWriteDescriptor token = procs->openWriteDescriptorProc();
    // Returning before closeScriptWriter leaves the record's present descriptor in place.
    if (token == 0) return;
    const FilterParameters* parameters = parameterBlock(record);
    procs->putIntegerProc(token, keyAmount, int32_t(parameters->amount));
    procs->putIntegerProc(token, keyWeight, int32_t(parameters->weight));
    procs->putIntegerProc(token, keyThreshold, int32_t(parameters->threshold));
    closeScriptWriter(descriptorParameters, record->handleProcs, &token);
}
