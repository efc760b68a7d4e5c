#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Stamps captured sound with the steady time of each block's first frame, from the sound
// server's timing reports rather than from its latency estimate at read time: that estimate
// rests on the last report the client library received, which can be a second old or older
// (while a source resumes, the library stops asking), and then misplaces the sound by as much.
//
// A report says which stream position (in microseconds of sound, counted from the stream's
// first byte) the source was capturing at a steady moment; any frame's capture time follows
// from it at the nominal rate, and fresh reports keep the device's drift out of it. Blocks read
// before the first report are held, then stamped from that report; if none comes within kHoldUs,
// they and the blocks after them go out with the caller's fallback stamps until one does.
// Not thread-safe: the owner serialises every call.
class CaptureStamper {
public:
    // Sound held while waiting for the first report, at most (microseconds of arrival time).
    static constexpr int64_t kHoldUs = 1000000;
    using Out = std::function<void(int64_t firstFrameSteadyUs, const int16_t *samples, int frames)>;

    CaptureStamper(int64_t bytesPerSecond, int bytesPerFrame, Out out);

    // A timing report received at `steadyUs`: the source was capturing stream position
    // `positionUs` then. Only reports taken once sound flowed count: a source that is still
    // starting reports a position it reaches only later.
    void report(int64_t steadyUs, int64_t positionUs);
    // A block read at `arrivalUs` that starts at stream byte `readIndex`; `samples` may be null
    // (a hole). `fallbackUs` is the caller's own stamp for it, used when no report comes.
    void add(int64_t arrivalUs, int64_t readIndex, const int16_t *samples, int frames,
             int64_t fallbackUs);
    // Sends what is held (at stop), with the best stamps there are.
    void flush();

    bool anchored() const { return m_anchored; }

private:
    struct Held {
        int64_t readIndex;
        int64_t fallbackUs;
        bool hole;
        std::vector<int16_t> samples;
        int frames;
    };
    int64_t stampOf(int64_t readIndex) const;
    void release(bool useFallback);

    const int64_t m_bytesPerSecond;
    const int m_bytesPerFrame;
    Out m_out;
    bool m_anchored = false;
    bool m_gaveUp = false; // no report within kHoldUs: fallback stamps until one comes
    int64_t m_anchorUs = 0, m_anchorPositionUs = 0;
    int64_t m_firstHeldUs = -1;
    std::vector<Held> m_held;
};
