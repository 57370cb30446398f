#include "tests/support/scriptedPassThreads.h"

#include "filter/passThreads.h"

namespace {

int32_t chosenThreads = 0;

}  // namespace

void setPassThreads(int32_t threads) { chosenThreads = threads; }

int32_t comparedThreads(int32_t index) { return index < 3 ? index + 1 : machineThreading().threads; }

PassThreading passThreading() {
    if (chosenThreads <= 0) return machineThreading();
    return PassThreading{chosenThreads, 1, 1, 1};
}
