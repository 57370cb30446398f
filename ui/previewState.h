// The preview scheduler's single process-wide state, read by the pass's poll.
#pragma once

#include <cstdint>

enum PreviewState : int32_t {
    previewIdle = 0,
    previewCancel = 1,
    previewRestart = 2,
    previewRezoom = 3,
    previewBusy = 4,
};

extern int32_t previewState;

// The parameters dialog's window while it is up, null otherwise: the poll
// gives it its keyboard handling (Enter, Esc, Tab) while a render runs.
extern void* previewDialogWindow;

// Private window messages of the parameters dialog and its preview control.
constexpr unsigned msgAttachGlobals = 0x8001;
constexpr unsigned msgRenderFiltered = 0x8064;
constexpr unsigned msgRenderQuick = 0x8065;
