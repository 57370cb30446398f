#pragma once

// The module's instance handle, saved when the process attaches the module;
// dialog templates and string resources are loaded from it.
extern void* pluginInstance;
