#include "SyncReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool syncFigures(const AvSyncBeacon &beacon, const std::string &file, double seconds,
                 long long startedUs, bool gapsAreRepeats, const char *who, int run,
                 audiotest::SyncFigures &out, bool roughStart) {
    const AvSyncBeacon::Measured m =
        beacon.measure(QString::fromStdString(file), 0, 0, startedUs, gapsAreRepeats, roughStart);
    const auto &pairs = m.pairs;
    out = audiotest::summarize(pairs, seconds);
    // The drift from the sound alone when its bursts can be placed on the steady clock: a
    // flash near a capture moment can land in either of two pictures, which moves the pairs'
    // means by up to a frame between the start and the end.
    const audiotest::SyncFigures sound = audiotest::summarize(m.sound, seconds);
    if (sound.valid)
        out.drift = sound.drift;
    if (!out.valid) {
        std::printf("run %d %s: no flash paired with a burst at both ends of the file\n", run, who);
        return false;
    }
    double sum = 0;
    for (const auto &p : pairs)
        sum += p.offset;
    std::printf("run %d %s: av_offset_ms=%.1f av_drift_ms=%+.1f av_worst_ms=%.1f, mean %+.1f ms "
                "over %zu pairs\n",
                run, who, out.endOffset * 1000, out.drift * 1000, out.worstOffset * 1000,
                sum / double(pairs.size()) * 1000, pairs.size());
    return true;
}

void keepWorst(audiotest::SyncFigures &worst, const audiotest::SyncFigures &f) {
    worst.valid = worst.valid || f.valid;
    worst.endOffset = std::max(worst.endOffset, f.endOffset);
    worst.worstOffset = std::max(worst.worstOffset, f.worstOffset);
    if (std::abs(f.drift) > std::abs(worst.drift))
        worst.drift = f.drift;
}
