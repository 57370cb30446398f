/*
 * Implements a handle allocator whose behaviour tests can count, break and inspect. A handle is
 * the address of a heap block that starts with the data pointer. The procedures count their calls
 * and look the handle up among the live blocks before touching it, so an unknown address is never
 * dereferenced. Disposed masters and data blocks left by moves stay allocated until
 * resetHostHandles. The host's own functions share the blocks but skip the counters and the forced
 * failures.
 */
#include "testhost/handleSuite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The master pointer comes first: dereferencing the handle gives the data.
struct HostHandleBlock {
    // Has to stay the first member: the block's address is handed out as the Handle.
    char* data;
    int32_t size;
    int32_t lockCount;
};

// Old data left by moveHostHandle, kept allocated so that a late write lands in memory that can
// still be checked.
struct RetiredBlock {
    char* data;
    int32_t size;
};

constexpr OSErr memLockedErr = -117;
// New data is not zero-filled, as in a host: whoever needs zeros writes them.
constexpr uint8_t freshByte = 0xCD;

struct HandleSuiteState {
    HandleProcs procs;
    HandleSuiteCalls calls;
    std::vector<HostHandleBlock*> live;
    std::vector<RetiredBlock> retired;
    // Disposed masters are kept until the reset, so that no new handle takes
    // a disposed one's address and a late use of it is always seen.
    std::vector<HostHandleBlock*> disposed;
    bool failCreation;
    bool failLocking;
};

HandleSuiteState& state();

// Compares addresses only, so a stale, foreign or null handle gives null without being read.
HostHandleBlock* findLive(Handle handle) {
    auto& live = state().live;
    auto* block = reinterpret_cast<HostHandleBlock*>(handle);
    return std::find(live.begin(), live.end(), block) != live.end() ? block : nullptr;
}

// Allocates one byte more than asked, so size 0 also gets a real block; the extra byte is not part
// of the handle's size.
char* newData(int32_t size) {
    char* data = new char[size_t(size) + 1];
    std::memset(data, freshByte, size_t(size) + 1);
    return data;
}

// Neither counts nor obeys failCreation; std::bad_alloc passes through to the caller.
Handle makeHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* block = new HostHandleBlock{newData(size), size, 0};
    state().live.push_back(block);
    return reinterpret_cast<Handle>(block);
}

// The block must be live, since the result of find goes to erase unchecked. The lock count is not
// consulted, and a stale handle read afterwards yields a null data pointer.
void destroyHandle(HostHandleBlock* block) {
    auto& live = state().live;
    live.erase(std::find(live.begin(), live.end(), block));
    delete[] block->data;
    block->data = nullptr;
    state().disposed.push_back(block);
}

Handle newProc(int32_t size) {
    ++state().calls.newCalls;
    if (state().failCreation) return nullptr;
    try {
        return makeHandle(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void disposeProc(Handle handle) {
    ++state().calls.disposeCalls;
    // A null handle is ignored here, while the other procedures count it as a bad handle.
    if (HostHandleBlock* block = findLive(handle)) {
        destroyHandle(block);
    } else if (handle != nullptr) {
        ++state().calls.badHandleCalls;
    }
}

int32_t getSizeProc(Handle handle) {
    ++state().calls.getSizeCalls;
    HostHandleBlock* block = findLive(handle);
    if (block == nullptr) {
        ++state().calls.badHandleCalls;
        return 0;
    }
    return block->size;
}

// Always moves the data to a new block, even for an equal size, so earlier data addresses become
// invalid. Growing from 4 to 10 bytes keeps 4 and leaves 6 holding freshByte; shrinking from 10 to
// 4 copies 4.
OSErr setSizeProc(Handle handle, int32_t newSize) {
    ++state().calls.setSizeCalls;
    HostHandleBlock* block = findLive(handle);
    if (block == nullptr) {
        ++state().calls.badHandleCalls;
        return filterBadParameters;
    }
    if (newSize < 0) return memFullErr;
    if (block->lockCount > 0) return memLockedErr;
    // The new block is obtained before the old one is freed, so a failed allocation leaves the
    // handle as it was.
    char* data = nullptr;
    try {
        data = newData(newSize);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    std::memcpy(data, block->data, size_t(std::min(block->size, newSize)));
    delete[] block->data;
    block->data = data;
    block->size = newSize;
    return noErr;
}

Ptr lockProc(Handle handle, Boolean) {
    ++state().calls.lockCalls;
    HostHandleBlock* block = findLive(handle);
    if (block == nullptr) {
        ++state().calls.badHandleCalls;
        return nullptr;
    }
    // A forced failure returns before the count rises, so it needs no matching unlock.
    if (state().failLocking) return nullptr;
    ++block->lockCount;
    return block->data;
}

void unlockProc(Handle handle) {
    ++state().calls.unlockCalls;
    HostHandleBlock* block = findLive(handle);
    if (block == nullptr) {
        ++state().calls.badHandleCalls;
        return;
    }
    // A surplus unlock is ignored, which keeps the count from going negative.
    if (block->lockCount > 0) --block->lockCount;
}

void recoverSpaceProc(int32_t) {}

HandleProcs freshProcs() {
    return HandleProcs{1, 8, newProc, disposeProc, getSizeProc, setSizeProc, lockProc, unlockProc,
                       recoverSpaceProc, disposeProc};
}

HandleSuiteState& state() {
    // Built on first use; freshProcs must not call state(), as that would re-enter this
    // initialisation.
    static HandleSuiteState s = [] {
        HandleSuiteState initial{};
        initial.procs = freshProcs();
        return initial;
    }();
    return s;
}

}  // namespace

HandleProcs* hostHandleProcs() { return &state().procs; }

void resetHostHandles() {
    // Live handles go first, because destroyHandle appends their masters to disposed, which is
    // freed further down.
    HandleSuiteState& s = state();
    while (!s.live.empty()) destroyHandle(s.live.back());
    for (const RetiredBlock& r : s.retired) delete[] r.data;
    s.retired.clear();
    for (HostHandleBlock* block : s.disposed) delete block;
    s.disposed.clear();
    // Assigned in place, so a pointer from hostHandleProcs stays valid across resets.
    s.procs = freshProcs();
    s.calls = HandleSuiteCalls{};
    s.failCreation = false;
    s.failLocking = false;
}

const HandleSuiteCalls& handleSuiteCalls() { return state().calls; }
void failHandleCreation(bool fail) { state().failCreation = fail; }
void failHandleLocking(bool fail) { state().failLocking = fail; }

Handle newHostHandle(int32_t size) { return makeHandle(size); }

void disposeHostHandle(Handle handle) {
    if (HostHandleBlock* block = findLive(handle)) destroyHandle(block);
}

bool isLiveHostHandle(Handle handle) { return findLive(handle) != nullptr; }

int32_t hostHandleSize(Handle handle) {
    HostHandleBlock* block = findLive(handle);
    // -1 marks an unknown handle, since 0 is a valid size.
    return block ? block->size : -1;
}

int32_t hostHandleLockCount(Handle handle) {
    HostHandleBlock* block = findLive(handle);
    return block ? block->lockCount : -1;
}

int32_t liveHostHandleCount() { return int32_t(state().live.size()); }

bool moveHostHandle(Handle handle) {
    HostHandleBlock* block = findLive(handle);
    if (block == nullptr || block->lockCount > 0) return false;
    char* data = newData(block->size);
    std::memcpy(data, block->data, size_t(block->size));
    // The old block is overwritten only after its contents have been copied.
    std::memset(block->data, retiredByte, size_t(block->size));
    state().retired.push_back(RetiredBlock{block->data, block->size});
    block->data = data;
    return true;
}

bool retiredBlocksUntouched() {
    for (const RetiredBlock& r : state().retired) {
        for (int32_t i = 0; i < r.size; ++i) {
            // A stray write of retiredByte itself goes unnoticed.
            if (uint8_t(r.data[i]) != retiredByte) return false;
        }
    }
    return true;
}
