#include "ui/previewState.h"

int32_t previewState = previewIdle;
void* previewDialogWindow = nullptr;
