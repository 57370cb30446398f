// The pass's threads in test programs, in place of the module's share-out:
// the machine's unless a test asks for a count, and then stripes down to one
// row, so that small images are shared out as large ones are.
#pragma once

#include <cstdint>

// The count the pass uses from now on; 0 goes back to the machine's share-out.
void setPassThreads(int32_t threads);

// The counts every differential test compares: 1, 2, 3 and the machine's.
constexpr int32_t comparedThreadCounts = 4;
int32_t comparedThreads(int32_t index);
