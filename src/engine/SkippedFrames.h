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

// The compressor to name beside the count when `encoder` could not keep up, or empty. H.264
// (libx264) codes each frame on every core; MS-MPEG4 V2 and WMV on one (measured side by side,
// 1080p30 on a loaded 2-core machine: H.264 skipped 0-1 of 300, MS-MPEG4 V2 61-124).
inline std::string fasterCompressorName(const std::string &encoder, bool h264Available) {
    if (!h264Available || encoder == "libx264")
        return {};
    return "H.264";
}

// The line that tells the user how many frames of a recording the machine could not keep up
// with, e.g. "12 frames of 1800 could not be recorded in time"; empty when none was skipped.
// `total` is the number of frame slots in the file (skipped ones included). With `faster`
// (fasterCompressorName) the line ends "; try H.264, which uses every core".
inline std::string skippedFramesText(int64_t skipped, int64_t total,
                                     const std::string &faster = {}) {
    if (skipped <= 0)
        return {};
    std::string line = std::to_string(skipped) + (skipped == 1 ? " frame of " : " frames of ") +
                       std::to_string(std::max(total, skipped)) + " could not be recorded in time";
    if (!faster.empty())
        line += "; try " + faster + ", which uses every core";
    return line;
}
