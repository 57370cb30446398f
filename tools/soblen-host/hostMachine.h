// What the machine offers soblen-host before a run: a screen for the
// dialog, and memory for the image.
#pragma once

#include <cstdint>
#include <string>

// False with the reason when no dialog could be shown to a person (no
// display, or no interactive desktop).
bool screenForDialogs(std::string* reason);

// The most memory a run can hope to get: the free address space of a
// 32-bit host, the physical memory of the computer for a 64-bit one. The
// texts end a message on an image that needs more than that (limit) or that
// needed less and still could not get it (shortfall).
// shared: what files filtered at the same time may hold together, the
// memory free at the start.
struct MemoryBound {
    uint64_t bytes = 0;
    uint64_t shared = 0;
    std::string limit;
    std::string shortfall;
};
MemoryBound memoryBound();
