/*
 * Holds blocks until a timing report gives an anchor, then passes them on in arrival order with
 * stamps computed from it. Once anchored, or once the wait was given up, add() sends blocks
 * straight through. A stop needs flush(), or blocks still held are not sent.
 */
#include "CaptureStamper.h"

#include <utility>

CaptureStamper::CaptureStamper(int64_t bytesPerSecond, int bytesPerFrame, Out out)
    : m_bytesPerSecond(bytesPerSecond), m_bytesPerFrame(bytesPerFrame), m_out(std::move(out)) {}

void CaptureStamper::report(int64_t steadyUs, int64_t positionUs) {
    m_anchored = true;
    m_anchorUs = steadyUs;
    m_anchorPositionUs = positionUs;
    release(false);
}

int64_t CaptureStamper::stampOf(int64_t readIndex) const {
    // At 176400 bytes per second, byte 88200 is position 500000; with position 700000 reported at
    // 10000000 the stamp is 9800000.
    return m_anchorUs - (m_anchorPositionUs - readIndex * 1000000 / m_bytesPerSecond);
}

void CaptureStamper::add(int64_t arrivalUs, int64_t readIndex, const int16_t *samples, int frames,
                         int64_t fallbackUs) {
    if (frames <= 0)
        return;
    if (m_anchored || m_gaveUp) {
        m_out(m_anchored ? stampOf(readIndex) : fallbackUs, samples, frames);
        return;
    }
    Held h{readIndex, fallbackUs, samples == nullptr, {}, frames};
    if (samples)
        h.samples.assign(samples, samples + size_t(frames) * size_t(m_bytesPerFrame / 2));
    m_held.push_back(std::move(h));
    if (m_firstHeldUs < 0)
        m_firstHeldUs = arrivalUs;
    // The wait is checked only when a block arrives, and the block that exceeds it goes out with
    // the rest.
    if (arrivalUs - m_firstHeldUs > kHoldUs) {
        m_gaveUp = true;
        release(true);
    }
}

void CaptureStamper::flush() {
    release(!m_anchored);
}

void CaptureStamper::release(bool useFallback) {
    for (const Held &h : m_held)
        m_out(useFallback ? h.fallbackUs : stampOf(h.readIndex),
              h.hole ? nullptr : h.samples.data(), h.frames);
    m_held.clear();
    m_firstHeldUs = -1;
}
