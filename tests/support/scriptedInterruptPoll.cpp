/*
 * Counts the polls and answers true at one chosen count.
 */
#include "tests/support/scriptedInterruptPoll.h"

#include "filter/interruptPoll.h"
#include "ui/previewState.h"

namespace {

int32_t callsMade = 0;
int32_t stopAtCall = 0;

}  // namespace

void resetScriptedInterruptPoll() {
    callsMade = 0;
    stopAtCall = 0;
}

// The stop is kept as a total: after 4 calls, asking for 2 stores 6.
void stopInterruptPollAtCall(int32_t call) { stopAtCall = call == 0 ? 0 : callsMade + call; }

int32_t interruptPollCalls() { return callsMade; }

bool pollPreviewInterrupt() {
    ++callsMade;
    if (previewState == previewIdle) return false;
    return callsMade == stopAtCall;
}
