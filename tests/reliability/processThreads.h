// The threads of this process: as the system lists them, and as they start
// and end, counted by a thread callback of the program that links this file.
#pragma once

#include <cstdint>

// -1 when the system cannot list them.
int32_t processThreads();

struct ThreadEvents {
    int32_t started;
    int32_t ended;
};

// Threads started and ended since the program began or since the last reset.
ThreadEvents threadEvents();
void resetThreadEvents();
