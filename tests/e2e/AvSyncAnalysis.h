#pragma once

// Finds the flashes and tone bursts of a decoded sync recording and pairs them: shared by the
// sound tests and the benchmark, so both measure the offset the same way.

#include "AudioFileProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace audiotest {

// Onsets of the bursts in the decoded sound: the first loud sample after 300 ms of quiet.
inline std::vector<double> burstOnsets(const Probe &p) {
    std::vector<double> onsets;
    int64_t quiet = 0;
    for (size_t i = 0; i < p.mono.size(); ++i) {
        if (std::abs(p.mono[i]) > 0.1f) {
            if (quiet >= int64_t(0.3 * p.sampleRate))
                onsets.push_back(double(i) / p.sampleRate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

// Times of the frames in which the probed spot turned white. A gap between two decoded frames
// is either slots left empty because the screen did not change (the previous picture holds:
// the flash came in the frame that shows it) or slots the recorder skipped because it fell
// behind (the flash may have come in one of them, so its moment is not known). Only the
// recorder can tell them apart: `skipped(slot)` says whether it skipped that slot (slots count
// frames from the start of the file).
inline std::vector<double> flashOnsets(const Probe &p,
                                       const std::function<bool(int64_t)> &skipped) {
    std::vector<double> onsets;
    for (size_t i = 1; i < p.brightness.size(); ++i) {
        if (p.brightness[i] <= 128 || p.brightness[i - 1] > 128)
            continue;
        const int64_t from = std::llround(p.frameTimes[i - 1] / p.frameDuration) + 1;
        const int64_t to = std::llround(p.frameTimes[i] / p.frameDuration);
        bool known = true;
        for (int64_t slot = from; slot < to && known; ++slot)
            known = !skipped(slot);
        if (known)
            onsets.push_back(p.frameTimes[i]);
    }
    return onsets;
}

// One flash and its burst in the decoded file: burst minus flash, in seconds.
struct SyncPair {
    double flashAt;
    double offset;
};

// Pairs each flash with the nearest burst within half a second (bursts are a second apart).
// `lateBy(flashAt, onsetIndex)` says how late the harness drew that flash after its burst began
// to play (it is taken off the offset); flashes without a burst near them are left out.
inline std::vector<SyncPair>
pairFlashesWithBursts(const std::vector<double> &flashes, const std::vector<double> &onsets,
                      const std::function<double(double, size_t)> &lateBy) {
    std::vector<SyncPair> pairs;
    for (double f : flashes) {
        size_t j = 0;
        for (size_t i = 1; i < onsets.size(); ++i)
            if (std::abs(onsets[i] - f) < std::abs(onsets[j] - f))
                j = i;
        if (j < onsets.size() && std::abs(onsets[j] - f) < 0.5)
            pairs.push_back({f, onsets[j] - f + lateBy(f, j)});
    }
    return pairs;
}

struct SyncFigures {
    bool valid = false;     // pairs were found at both ends
    double endOffset = 0;   // the largest |offset| in the last 10 s, seconds
    double drift = 0;       // mean offset of the last 10 s minus that of the first 10 s
    double worstOffset = 0; // the largest |offset| anywhere
};

// The figures of a recording `seconds` long. Means over 10 s average a frame's quantisation out.
inline SyncFigures summarize(const std::vector<SyncPair> &pairs, double seconds) {
    SyncFigures s;
    double firstSum = 0, lastSum = 0;
    int firstCount = 0, lastCount = 0;
    for (const SyncPair &p : pairs) {
        s.worstOffset = std::max(s.worstOffset, std::abs(p.offset));
        if (p.flashAt >= seconds - 10) {
            s.endOffset = std::max(s.endOffset, std::abs(p.offset));
            lastSum += p.offset;
            ++lastCount;
        }
        if (p.flashAt < 10) {
            firstSum += p.offset;
            ++firstCount;
        }
    }
    s.valid = firstCount > 0 && lastCount > 0;
    if (s.valid)
        s.drift = lastSum / lastCount - firstSum / firstCount;
    return s;
}

} // namespace audiotest
