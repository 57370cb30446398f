// The threads of this process as the system lists them.
#pragma once

#include <cstdint>

// -1 when the system cannot list them.
int32_t processThreads();
