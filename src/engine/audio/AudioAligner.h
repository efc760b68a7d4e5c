#pragma once

#include "../RecordingClock.h"

#include <cstdint>
#include <functional>
#include <vector>

// Turns blocks of captured sound, each stamped with the steady time of its first frame, into one
// continuous track whose frame n belongs at media time n / rate of the recording clock.
//  - The track starts at media time 0: what was captured earlier is dropped, a first block that
//    starts late is preceded by silence. The same hard alignment follows every resume, every
//    resync() and every stretch of silence filled in by fillSilenceTo().
//  - What was captured while the clock was paused is dropped; a block reaching into a pause is
//    cut at the pause point.
//  - Drift: the device's sample clock and the steady clock differ. The device's offset
//    (stamped media time minus frames counted) is smoothed over about a second, and the track is
//    kept on it by dropping or repeating single frames spread over a block (at most 0.5 % of a
//    block, inaudible on speech and music; 0.5 % covers any real device's drift many times).
//  - A stamp that stays off for 60 ms of sound (frames lost upstream, a stalled source)
//    realigns the track at once; shorter hiccups of the stamps are ignored.
// Not thread-safe: the owner serialises every call (capture callback and silence timer).
class AudioAligner {
public:
    using Sink = std::function<void(const int16_t *samples, int frames)>;

    AudioAligner(const RecordingClock &clock, int sampleRate, int channels, Sink sink);

    // A block of interleaved frames whose first frame was captured at `firstFrameSteadyUs`.
    // `samples` may be null: a hole the server reported, taken as silence.
    void push(int64_t firstFrameSteadyUs, const int16_t *samples, int frames);
    // Silence up to the media time of `steadyUs` (a vanished or stalled source); the next
    // pushed block is aligned afresh.
    void fillSilenceTo(int64_t steadyUs);
    // Forget the device offset: the next block is aligned by its stamp alone (after an
    // overflow, when frames were lost without a hole being reported).
    void resync() { m_synced = false; }

    int64_t framesWritten() const { return m_written; }

private:
    int64_t framesAt(int64_t mediaUs) const;
    void alignHard(int64_t firstFrameMediaUs, const int16_t *samples, int frames, int keep);
    void writeFrames(const int16_t *samples, int from, int to, int correction);
    void writeSilence(int64_t frames);

    const RecordingClock &m_clock;
    const int m_rate;
    const int m_channels;
    Sink m_sink;

    int64_t m_written = 0;        // frames handed to the sink
    bool m_synced = false;        // the device offset below is valid
    double m_offsetFrames = 0;    // smoothed track index of device frame 0 since the sync
    int64_t m_deviceFrames = 0;   // device frames counted since the sync
    int64_t m_clockOffsetUs = -1; // steady minus media time while running; changes at resume
    bool m_haveClockOffset = false;
    int64_t m_outlierFrames = 0; // frames of the consecutive blocks whose stamp jumped
    int64_t m_stamps = 0;        // stamps averaged into the offset since the sync
    std::vector<int16_t> m_out;
    std::vector<int16_t> m_zeros;
    std::vector<int16_t> m_hole;
};
