/*
 * Builds a handle from two locked blocks, the master pointing at the data, and frees both
 * together.
 */
#include "entry/pluginHandle.h"

#include "entry/globalMemory.h"

Handle newPluginHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* master = static_cast<PluginHandleBlock*>(allocateLockedBlock(sizeof(PluginHandleBlock)));
    if (master == nullptr) return nullptr;
    void* data = allocateLockedBlock(size_t(size));
    if (data == nullptr) {
        // The caller gets a complete handle or null, so the master must not outlive this failure.
        freeLockedBlock(master);
        return nullptr;
    }
    master->data = data;
    master->tag = pluginHandleTag;
    return reinterpret_cast<Handle>(master);
}

void disposePluginHandle(Handle handle) {
    if (handle == nullptr) return;
    auto* master = reinterpret_cast<PluginHandleBlock*>(handle);
    // The data goes first, since its address is held only in the master.
    if (master->data != nullptr) freeLockedBlock(master->data);
    freeLockedBlock(master);
}
