#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// The one clock of a recording: steady microseconds, with paused spans cut out.
// media time = steady time - start - total paused time. Video frames and sound blocks are
// stamped with steadyNowUs() when captured and turned into media time here, in one place.
// Thread contract: start/pause/resume on the engine's control thread (one writer); mediaTimeUs,
// isPaused and startUs from any thread.
//
// A resume changes two values at once (the paused total grows, the pause point goes). A
// reader between the two would place a moment a whole pause too early or too late, so the
// values are published together: a sequence counter, odd while the writer changes them, lets
// a reader take a consistent copy (it reads again when the counter moved).
class RecordingClock {
public:
    static int64_t steadyNowUs() {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void start(int64_t nowUs = steadyNowUs()) { publish({nowUs, 0, -1}); }
    void pause(int64_t nowUs = steadyNowUs()) {
        State s = read();
        if (s.pausedAtUs < 0) {
            s.pausedAtUs = nowUs;
            publish(s);
        }
    }
    void resume(int64_t nowUs = steadyNowUs()) {
        State s = read();
        if (s.pausedAtUs >= 0) {
            s.pausedTotalUs += nowUs - s.pausedAtUs;
            s.pausedAtUs = -1;
            publish(s);
        }
    }
    bool isPaused() const { return read().pausedAtUs >= 0; }
    int64_t startUs() const { return read().startUs; }

    // Media time of a steady moment; a moment inside the current pause maps to the pause point.
    int64_t mediaTimeUs(int64_t steadyUs) const {
        const State s = read();
        if (s.pausedAtUs >= 0 && steadyUs > s.pausedAtUs)
            steadyUs = s.pausedAtUs;
        return steadyUs - s.startUs - s.pausedTotalUs;
    }
    int64_t mediaNowUs() const { return mediaTimeUs(steadyNowUs()); }

private:
    struct State {
        int64_t startUs = 0;
        int64_t pausedTotalUs = 0;
        int64_t pausedAtUs = -1;
    };

    void publish(const State &s) {
        const uint64_t seq = m_seq.load(std::memory_order_relaxed);
        m_seq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        m_startUs.store(s.startUs, std::memory_order_relaxed);
        m_pausedTotalUs.store(s.pausedTotalUs, std::memory_order_relaxed);
        m_pausedAtUs.store(s.pausedAtUs, std::memory_order_relaxed);
        m_seq.store(seq + 2, std::memory_order_release);
    }
    State read() const {
        for (;;) {
            const uint64_t before = m_seq.load(std::memory_order_acquire);
            State s{m_startUs.load(std::memory_order_relaxed),
                    m_pausedTotalUs.load(std::memory_order_relaxed),
                    m_pausedAtUs.load(std::memory_order_relaxed)};
            std::atomic_thread_fence(std::memory_order_acquire);
            if (!(before & 1) && m_seq.load(std::memory_order_relaxed) == before)
                return s;
        }
    }

    std::atomic<uint64_t> m_seq{0};
    std::atomic<int64_t> m_startUs{0};
    std::atomic<int64_t> m_pausedTotalUs{0};
    std::atomic<int64_t> m_pausedAtUs{-1};
};
