#include <windows.h>

#include "entry/identifyHost.h"
#include "entry/moduleInstance.h"

void* pluginInstance = nullptr;

extern "C" BOOL WINAPI DLLMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) pluginInstance = instance;
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    path[sizeof(path) - 1] = '\0';
    hostId = identifyHost(fileNameOfPath(path));
    return TRUE;
}

// The runtime's own DLL start-up (the linker's entry point) initialises the C
// and C++ runtime and then calls DllMain, so DLLMain runs with the runtime
// ready; hosts know the module's entry under the exported name DLLMain.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DLLMain(instance, reason, reserved);
}
