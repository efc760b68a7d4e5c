#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Frames in flight between the stream thread and the encoder. A busy machine can hold the encoder
// thread back for a few hundred milliseconds at a time (two CPU-bound programs beside it on two
// cores); the pool absorbs such a stall instead of leaving slots empty. About a second of frames
// within a memory budget, never fewer than `minFrames`: 30 frames at 640 x 480 (14 MB), 21 at
// 1080p (64 MB), the minimum at 4K.
inline int encoderPoolFrames(int64_t frameBytes, double fps, int minFrames) {
    constexpr int64_t kBudgetBytes = int64_t(64) << 20;
    const int second = fps > 0 ? int(std::ceil(fps)) : minFrames;
    const int64_t fits = frameBytes > 0 ? kBudgetBytes / frameBytes : second;
    return std::max<int>(minFrames, int(std::min<int64_t>(second, fits)));
}
