// The window our host runs in on Windows. Hidden; it owns the plug-in's
// dialogs, so it hears when one goes idle (WM_ENTERIDLE), and it takes the
// steps a dialog script posts. Opening it also registers the common controls
// the plug-in's dialogs use (the trackbar), as a host does when it starts.
#pragma once

#include <windows.h>

// Posted to the host window when a scripted step is due.
constexpr UINT msgHostStep = WM_APP + 0x100;

// Opened once per process, on the first call; sets hostMainWindow.
HWND openHostWindow();
