#include "entry/handleServices.h"

#include <cstring>

#include "entry/pluginHandle.h"

bool handleSuiteUsable(const HandleProcs* procs) {
    if (procs == nullptr) return false;
    if (procs->handleProcsVersion != 1) return false;
    if (uint16_t(procs->numHandleProcs) < 7) return false;
    // A count of seven promises lockProc and unlockProc, but a host that
    // leaves them null would be called through a null pointer at the first
    // lock: such a suite is not used.
    return procs->newProc != nullptr && procs->disposeProc != nullptr && procs->getSizeProc != nullptr &&
           procs->setSizeProc != nullptr && procs->lockProc != nullptr && procs->unlockProc != nullptr;
}

Handle hostNewHandle(const HandleProcs* procs, int32_t size) {
    if (handleSuiteUsable(procs)) return procs->newProc(size);
    return newPluginHandle(size);
}

void hostDisposeHandle(const HandleProcs* procs, Handle handle) {
    if (handleSuiteUsable(procs)) {
        procs->disposeProc(handle);
    } else {
        disposePluginHandle(handle);
    }
}

Ptr hostLockHandle(const HandleProcs* procs, Handle handle, Boolean moveHigh) {
    if (handleSuiteUsable(procs)) return procs->lockProc(handle, moveHigh);
    if (handle == nullptr) return nullptr;
    return static_cast<Ptr>(reinterpret_cast<PluginHandleBlock*>(handle)->data);
}

void hostUnlockHandle(const HandleProcs* procs, Handle handle) {
    // A plug-in handle stays locked for its whole life.
    if (handleSuiteUsable(procs)) procs->unlockProc(handle);
}

namespace {

Globals* attachCall(Ptr address, int16_t* result, FilterRecord* record) {
    auto* globals = reinterpret_cast<Globals*>(address);
    globals->result = result;
    *result = noErr;
    globals->filterRecord = record;
    return globals;
}

}  // namespace

Globals* lockHandleGlobals(int16_t* result, FilterRecord* record, const HandleProcs* procs, size_t size,
                           intptr_t* data, OSErr (*initialise)(Globals*)) {
    if (*data != 0) {
        Ptr address = hostLockHandle(procs, reinterpret_cast<Handle>(*data), true);
        if (address == nullptr) return nullptr;
        return attachCall(address, result, record);
    }
    if (size > size_t(INT32_MAX)) return nullptr;
    Handle handle = hostNewHandle(procs, int32_t(size));
    if (handle == nullptr) return nullptr;
    Ptr address = hostLockHandle(procs, handle, true);
    if (address == nullptr) {
        hostDisposeHandle(procs, handle);
        return nullptr;
    }
    std::memset(address, 0, size);
    Globals* globals = attachCall(address, result, record);
    // A memFullErr of initialise stays in the result slot.
    *result = initialise(globals);
    *data = reinterpret_cast<intptr_t>(handle);
    return globals;
}

void unlockHandleGlobals(const HandleProcs* procs, intptr_t* data) {
    if (*data != 0) hostUnlockHandle(procs, reinterpret_cast<Handle>(*data));
}
