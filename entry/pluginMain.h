#pragma once

#include <cstdint>

#include "hostapi/pluginHost.h"

// The host's single entry point: one call per step of a filter run.
extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);
