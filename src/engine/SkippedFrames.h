#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// Slots the recorder could not fill, in file order: [first, first + count).
struct SkippedSpan {
    int64_t first = 0, count = 0;
};
constexpr size_t kSkipSpansKept = 1000;

// The line that tells the user how many frames of a recording the machine could not keep up
// with, e.g. "12 frames of 1800 could not be recorded in time"; empty when none was skipped.
// `total` is the number of frame slots in the file (skipped ones included).
inline std::string skippedFramesText(int64_t skipped, int64_t total) {
    if (skipped <= 0)
        return {};
    return std::to_string(skipped) + (skipped == 1 ? " frame of " : " frames of ") +
           std::to_string(std::max(total, skipped)) + " could not be recorded in time";
}
