#pragma once

#include <cstdint>

// Whether the stop bar shows that the recording is skipping frames: fed the engine's skipped
// count at every clock tick, it says "lagging" from the tick that sees the count grow until
// `holdTicks` ticks pass without growth, so a single skip is still seen and a recovered
// machine returns to the normal look.
class SkipIndicator {
public:
    explicit SkipIndicator(int holdTicks = 4) : m_hold(holdTicks) {}
    void reset() {
        m_last = 0;
        m_left = 0;
    }
    bool tick(int64_t skipped) {
        if (skipped > m_last)
            m_left = m_hold;
        else if (m_left > 0)
            --m_left;
        m_last = skipped;
        return m_left > 0;
    }

private:
    int m_hold;
    int64_t m_last = 0;
    int m_left = 0;
};
