#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// The one clock of a recording: steady microseconds, with paused spans cut out.
// media time = steady time - start - total paused time. Video frames and sound blocks are
// stamped with steadyNowUs() when captured and turned into media time here, in one place.
// Thread contract: start/pause/resume on the engine's control thread; mediaTimeUs and
// isPaused from any thread.
class RecordingClock {
public:
    static int64_t steadyNowUs() {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void start(int64_t nowUs = steadyNowUs()) {
        m_pausedTotalUs = 0;
        m_pausedAtUs = -1;
        m_startUs = nowUs;
    }
    void pause(int64_t nowUs = steadyNowUs()) {
        if (m_pausedAtUs.load() < 0)
            m_pausedAtUs = nowUs;
    }
    void resume(int64_t nowUs = steadyNowUs()) {
        const int64_t at = m_pausedAtUs.load();
        if (at >= 0) {
            m_pausedTotalUs += nowUs - at;
            m_pausedAtUs = -1;
        }
    }
    bool isPaused() const { return m_pausedAtUs.load() >= 0; }
    int64_t startUs() const { return m_startUs.load(); }

    // Media time of a steady moment; a moment inside the current pause maps to the pause point.
    int64_t mediaTimeUs(int64_t steadyUs) const {
        const int64_t at = m_pausedAtUs.load();
        if (at >= 0 && steadyUs > at)
            steadyUs = at;
        return steadyUs - m_startUs.load() - m_pausedTotalUs.load();
    }
    int64_t mediaNowUs() const { return mediaTimeUs(steadyNowUs()); }

private:
    std::atomic<int64_t> m_startUs{0};
    std::atomic<int64_t> m_pausedTotalUs{0};
    std::atomic<int64_t> m_pausedAtUs{-1};
};
