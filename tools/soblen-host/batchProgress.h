// The texts a run of many files shows: the progress line redrawn on a
// terminal, and the summary at the end.
#pragma once

#include <cstdint>
#include <string>

struct BatchProgress {
    int32_t total = 0;
    // Files ended, well or not.
    int32_t ended = 0;
    // The file in the module, and its own progress from 0 to 1.
    std::string currentName;
    double currentFraction = 0;
    double elapsedSeconds = 0;
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string durationText(double seconds);

// "file 3 of 200, photo.png 45 %, 0:04 elapsed, about 0:12 left"; the time
// left is reckoned from the pace so far, once there is one.
std::string progressLineText(const BatchProgress& progress);

// "200 files: 197 done, 2 failed, 1 skipped in 0:14".
std::string summaryText(int32_t done, int32_t failed, int32_t skipped, double seconds);
