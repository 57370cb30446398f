#include "entry/capabilityCheck.h"

#include "entry/hostWarning.h"
#include "entry/hostWarningText.h"

namespace {

constexpr int32_t hostWarningString = 16992;
// The version of the host interface that brought advanceState.
constexpr double neededInterfaceVersion = 3.0;

}  // namespace

bool checkAdvanceState(AdvanceStateProc advanceState, void* moduleInstance) {
    if (advanceState != nullptr) return true;
    uint8_t version[warningTextSize] = {};
    formatDecimal(version, neededInterfaceVersion, 1);
    // The host gives no window here, so the box has no owner.
    showHostWarning(moduleInstance, nullptr, hostWarningString, nullptr, version, nullptr);
    return false;
}
