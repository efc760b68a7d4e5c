#include "AudioAligner.h"

#include <algorithm>
#include <cmath>

namespace {
// Weight of one block's stamp in the smoothed device offset. Stamps jitter by a few ms (the
// server's latency estimate, scheduling); at 20 ms blocks 0.03 averages over ~0.7 s, which
// leaves well under 1 ms of that jitter and lags a 0.1 % drift by under 1 ms.
constexpr double kSmoothing = 0.03;
// Track errors below this are left alone, so the track does not hunt on residual jitter.
constexpr int64_t kDeadbandUs = 2000;
// A stamp this far from the smoothed offset is an outlier; outliers in a row for this long are a
// real jump (frames lost upstream). The distance stays below the 40 ms the track may be off; the
// span is counted in sound, not in blocks, since servers hand out blocks of 5 to 50 ms, and is
// long enough that a short hiccup of the server's latency estimate never moves the track.
constexpr int64_t kJumpUs = 35000;
constexpr int64_t kJumpSpanUs = 60000;
// Soft correction: at most one frame in 200 of a block is dropped or repeated (0.5 %).
constexpr int kSoftDivisor = 200;
constexpr int kSilenceChunk = 4096;
} // namespace

AudioAligner::AudioAligner(const RecordingClock &clock, int sampleRate, int channels, Sink sink)
    : m_clock(clock), m_rate(sampleRate), m_channels(channels), m_sink(std::move(sink)) {}

int64_t AudioAligner::framesAt(int64_t mediaUs) const {
    return std::llround(double(mediaUs) * m_rate / 1e6);
}

void AudioAligner::push(int64_t firstFrameSteadyUs, const int16_t *samples, int frames) {
    if (frames <= 0 || m_clock.startUs() == 0) // nothing belongs to a clock not yet started
        return;
    if (!samples) {
        m_hole.assign(size_t(frames) * size_t(m_channels), 0);
        samples = m_hole.data();
    }
    const int64_t m0 = m_clock.mediaTimeUs(firstFrameSteadyUs);
    int keep = frames;
    if (m_clock.isPaused()) {
        // Media time stands still inside a pause, so the block's media span ends at the pause
        // point: only the frames before it belong to the track.
        const int64_t durUs = int64_t(frames) * 1000000 / m_rate;
        const int64_t m1 = m_clock.mediaTimeUs(firstFrameSteadyUs + durUs);
        keep = int(std::clamp<int64_t>(framesAt(m1) - framesAt(m0), 0, frames));
    } else {
        // Running, media time is steady time minus a constant; the constant grows at each
        // resume, and the device offset must then be found again.
        const int64_t offset = firstFrameSteadyUs - m0;
        if (m_haveClockOffset && offset != m_clockOffsetUs)
            m_synced = false;
        m_clockOffsetUs = offset;
        m_haveClockOffset = true;
    }
    if (keep == 0) {
        m_deviceFrames += frames;
        return;
    }
    if (!m_synced) {
        alignHard(m0, samples, frames, keep);
        return;
    }

    const double jumpFrames = double(kJumpUs) * m_rate / 1e6;
    const double observed = double(m0) * m_rate / 1e6 - double(m_deviceFrames);
    const double jump = observed - m_offsetFrames;
    if (std::abs(jump) > jumpFrames) {
        m_outlierFrames += frames;
        if (m_outlierFrames >= int64_t(kJumpSpanUs) * m_rate / 1000000) {
            alignHard(m0, samples, frames, keep);
            return;
        }
    } else {
        m_outlierFrames = 0;
        // A plain mean of the stamps since the sync until there are enough of them, so the
        // first block's stamp, alone and as jittery as any, does not weigh on for seconds.
        ++m_stamps;
        m_offsetFrames += std::max(kSmoothing, 1.0 / double(m_stamps)) * jump;
    }

    // Positive: the track runs ahead of where the device's frames belong.
    const double error = double(m_written) - (double(m_deviceFrames) + m_offsetFrames);
    const double deadband = double(kDeadbandUs) * m_rate / 1e6;
    int from = 0;
    int correction = 0;
    if (error > jumpFrames) {
        from = int(std::min<int64_t>(keep, std::llround(error)));
    } else if (error < -jumpFrames) {
        writeSilence(std::llround(-error));
    } else if (std::abs(error) > deadband) {
        const int64_t most = std::max(1, keep / kSoftDivisor);
        correction = int(std::clamp<int64_t>(std::llround(error), -most, most));
    }
    writeFrames(samples, from, keep, correction);
    m_deviceFrames += frames;
}

void AudioAligner::alignHard(int64_t firstFrameMediaUs, const int16_t *samples, int frames,
                             int keep) {
    m_outlierFrames = 0;
    const int64_t startFrame = framesAt(firstFrameMediaUs);
    if (startFrame > m_written)
        writeSilence(startFrame - m_written);
    const int64_t skip = m_written - startFrame;
    if (skip >= keep)
        return; // all of it lies before the track's end; wait for a later block
    writeFrames(samples, int(skip), keep, 0);
    m_synced = true;
    m_offsetFrames = double(firstFrameMediaUs) * m_rate / 1e6;
    m_stamps = 1;
    m_deviceFrames = frames;
}

// Frames [from, to) of the block; `correction` > 0 drops that many single frames, < 0 repeats
// that many, spread evenly so no two land close together.
void AudioAligner::writeFrames(const int16_t *samples, int from, int to, int correction) {
    const int count = to - from;
    if (count <= 0)
        return;
    const int n = std::abs(correction);
    m_out.clear();
    m_out.reserve(size_t(count + n) * size_t(m_channels));
    int done = 0;
    int64_t nextAt = n ? from + count / (2 * n) : to;
    for (int i = from; i < to; ++i) {
        const int16_t *frame = samples + size_t(i) * size_t(m_channels);
        const bool here = done < n && i >= nextAt;
        if (here) {
            ++done;
            nextAt = from + (int64_t(2 * done + 1) * count) / (2 * n);
            if (correction > 0)
                continue;
            m_out.insert(m_out.end(), frame, frame + m_channels);
        }
        m_out.insert(m_out.end(), frame, frame + m_channels);
    }
    const int out = int(m_out.size() / size_t(m_channels));
    if (out > 0) {
        m_sink(m_out.data(), out);
        m_written += out;
    }
}

void AudioAligner::writeSilence(int64_t frames) {
    if (frames <= 0)
        return;
    m_zeros.assign(size_t(kSilenceChunk) * size_t(m_channels), 0);
    while (frames > 0) {
        const int n = int(std::min<int64_t>(frames, kSilenceChunk));
        m_sink(m_zeros.data(), n);
        m_written += n;
        frames -= n;
    }
}

void AudioAligner::fillSilenceTo(int64_t steadyUs) {
    if (m_clock.startUs() == 0)
        return;
    const int64_t target = framesAt(m_clock.mediaTimeUs(steadyUs));
    if (target > m_written) {
        writeSilence(target - m_written);
        m_synced = false;
    }
}
