// The plug-in's own handle: a master block { data address, 'FOTO' tag }
// pointing at a zero-filled data block. Hosts recognise such handles by the
// tag; both blocks stay locked at fixed addresses until disposed.
#pragma once

#include <cstdint>

#include "hostapi/pluginHost.h"

struct PluginHandleBlock {
    void* data;
    uint32_t tag;
};

constexpr uint32_t pluginHandleTag = fourCharCode("FOTO");

Handle newPluginHandle(int32_t size);
void disposePluginHandle(Handle handle);
