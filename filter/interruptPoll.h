// The pass's interruption check for preview renders: true when a render in
// progress must stop. Returns false at once while no preview renders.
// The module links the Windows message-pump version; test programs link a
// scripted double.
#pragma once

bool pollPreviewInterrupt();
