/*
 * Loads the module and gathers its entry point and the controller's three exports into a static
 * table, which later calls return at once. pretendHost stays null in it.
 */
#include <windows.h>

#include "testhost/pluginModule.h"
#include "tests/reliability/faultTarget.h"

namespace {

template <typename Procedure>
bool findExport(void* library, const char* name, Procedure* procedure, std::string* error) {
    *procedure = reinterpret_cast<Procedure>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)));
    if (*procedure == nullptr) *error = std::string("the module does not export ") + name;
    return *procedure != nullptr;
}

}  // namespace

const FaultTarget* faultTarget(std::string* error) {
    static PluginModule module;
    static FaultTarget target{};
    if (target.entry != nullptr) return &target;
    if (!loadPluginModule(&module, windowsPathOf(SOBLEN_FAULTS_MODULE_PATH))) {
        *error = module.error;
        return nullptr;
    }
    // Filled apart from target, whose entry marks the table as complete: if an export were missing
    // after target.entry had been set, the next call would return a table with null pointers.
    FaultTarget found{};
    found.entry = module.entry;
    if (!findExport(module.library, "soblenRefuseAllocation", &found.refuseAllocation, error) ||
        !findExport(module.library, "soblenAllocationCounts", &found.allocationCounts, error) ||
        !findExport(module.library, "soblenAllocationIsLive", &found.allocationIsLive, error)) {
        return nullptr;
    }
    target = found;
    return &target;
}
