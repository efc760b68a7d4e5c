#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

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

// Makes the pages of a buffer resident now rather than on first use. The kernel fills them in
// one call (no fault per page, no zeroing a second time in user space); transparent huge pages
// are asked for where the buffer spans whole ones. Falls back to writing the buffer.
inline void prefaultBuffer(uint8_t *data, size_t size) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + size) & ~(page - 1);
    if (to > from) {
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
        if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0)
            return;
    }
    std::memset(data, 0, size);
}
