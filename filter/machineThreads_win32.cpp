// The module's share-out of the pass: a thread for every processor.
#include <windows.h>

#include "filter/passThreads.h"

PassThreading passThreading() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return machineThreading(int32_t(info.dwNumberOfProcessors));
}
