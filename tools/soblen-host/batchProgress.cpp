/*
 * Builds the texts a run shows from plain numbers; nothing is kept between calls, and both
 * progressLineText and summaryText write their times through durationText.
 */
#include "tools/soblen-host/batchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string durationText(double seconds) {
    // Rounding comes before the split into parts, so 59.6 seconds becomes 60 and shows as "1:00",
    // not "0:60".
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

std::string progressLineText(const BatchProgress& p) {
    // Once every file has ended, ended + 1 would pass the total, so it is capped there.
    const int32_t current = std::min(p.ended + 1, p.total);
    std::string line = "file " + std::to_string(current) + " of " + std::to_string(p.total);
    if (!p.currentName.empty()) {
        line += ", " + p.currentName + " " + std::to_string(int(p.currentFraction * 100)) + " %";
    }
    line += ", " + durationText(p.elapsedSeconds) + " elapsed";
    const double doneFiles = p.ended + p.currentFraction;
    if (doneFiles > 0 && p.elapsedSeconds > 0) {
        // With 2 files ended, the third half done and 5 seconds gone of 10 files, this is 5 / 2.5
        // * 7.5, "0:15" left.
        line += ", about " + durationText(p.elapsedSeconds / doneFiles * (p.total - doneFiles)) + " left";
    }
    return line;
}

std::string summaryText(int32_t done, int32_t failed, int32_t skipped, double seconds) {
    const int32_t total = done + failed + skipped;
    return std::to_string(total) + (total == 1 ? " file: " : " files: ") + std::to_string(done) + " done, " +
           std::to_string(failed) + " failed, " + std::to_string(skipped) + " skipped in " + durationText(seconds);
}
