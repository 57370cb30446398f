/*
 * Gives the pass either the machine's share-out or a fixed thread count set by the test, held in
 * one variable until it is changed.
 */
#include "tests/support/scriptedPassThreads.h"

#include <thread>

#include "filter/passThreads.h"

namespace {

int32_t chosenThreads = 0;

PassThreading machine() { return machineThreading(int32_t(std::thread::hardware_concurrency())); }

}  // namespace

void setPassThreads(int32_t threads) { chosenThreads = threads; }

// Indexes 0, 1 and 2 give 1, 2 and 3 threads; index 3 gives the machine's count, which may repeat
// one of them.
int32_t comparedThreads(int32_t index) { return index < 3 ? index + 1 : machine().threads; }

PassThreading passThreading() {
    if (chosenThreads <= 0) return machine();
    return PassThreading{chosenThreads, 1, 1, 1, false};
}
