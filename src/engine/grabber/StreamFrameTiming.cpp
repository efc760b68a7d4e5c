#include "StreamFrameTiming.h"

#include <algorithm>
#include <vector>

namespace {
// A stamp further back than this is on another clock (or the frame waited in a queue so long
// that its time says nothing about what the screen showed).
constexpr int64_t kOldestPlausibleUs = 2000000;
constexpr int64_t kWaitRoomUs = 3000;
constexpr int64_t kLongestWaitUs = 25000;
} // namespace

int64_t streamFrameTimeUs(int64_t ptsNs, int64_t arrivalUs) {
    if (ptsNs <= 0)
        return -1;
    const int64_t us = ptsNs / 1000;
    if (us > arrivalUs || arrivalUs - us > kOldestPlausibleUs)
        return -1;
    return us;
}

int64_t streamRefreshUs(int num, int den) {
    if (num <= 0 || den <= 0)
        return 0;
    // 24 to 360 Hz: anything else is not an output's refresh
    const int64_t us = int64_t(den) * 1000000 / num;
    return us < 2777 || us > 41667 ? 0 : us;
}

int pickStreamFrame(const int64_t *timesUs, int count, int64_t momentUs) {
    for (int i = count - 1; i >= 0; --i)
        if (timesUs[i] < 0 || timesUs[i] <= momentUs)
            return i;
    return -1;
}

int64_t streamSlotUs(const int64_t *gapsUs, int count) {
    if (count <= 0)
        return 0;
    std::vector<int64_t> v(gapsUs, gapsUs + count);
    std::nth_element(v.begin(), v.begin() + count / 2, v.end());
    return v[size_t(count / 2)];
}

bool streamFrameMayCome(int64_t newestUs, int64_t gapUs, int64_t momentUs) {
    return newestUs >= 0 && momentUs - newestUs >= std::max<int64_t>(gapUs, 1);
}

int64_t streamFrameWaitUs(int64_t arrivalDelayUs, int64_t slotUs) {
    int64_t wait = std::max<int64_t>(0, arrivalDelayUs) + kWaitRoomUs;
    if (slotUs > 0)
        wait = std::min(wait, slotUs / 2);
    return std::min(wait, kLongestWaitUs);
}
