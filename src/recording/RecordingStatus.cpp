/*
 * Keeps a start and a pause moment and derives the display from them. Pausing and resuming change
 * the icon at once, while clock text and title follow at the next tick.
 */
#include "RecordingStatus.h"

#include "RecordingRules.h"

using namespace RecordingRules;

void RecordingStatus::start(int64_t nowMs) {
    m_startMs = nowMs;
    m_paused = false;
    m_title = QStringLiteral("00:00:00");
    m_clockText.clear();
    m_trayIcon = TrayRecording;
}

void RecordingStatus::pause(int64_t nowMs) {
    m_paused = true;
    m_pauseMs = nowMs;
    m_trayIcon = TrayPausedA;
}

void RecordingStatus::resume(int64_t nowMs) {
    m_paused = false;
    // Started at 1000, paused at 6000, resumed at 9000: the start becomes 4000, so the clock
    // continues from 5 seconds. Needs a preceding pause(), or m_pauseMs is stale.
    m_startMs = nowMs - (m_pauseMs - m_startMs);
    m_trayIcon = TrayPausedB;
}

void RecordingStatus::stop() {
    m_paused = false;
    m_title = IdleTitle;
    m_trayIcon = TrayIdle;
}

void RecordingStatus::tick(int64_t nowMs) {
    if (m_paused) {
        m_blink = !m_blink;
        // Measured to the pause moment, so the time stands still while title and icon blink.
        m_clockText = RecordingRules::clockText(m_pauseMs - m_startMs);
        m_title = m_blink ? m_clockText + QStringLiteral(" Paused") : m_clockText;
        m_trayIcon = m_blink ? TrayPausedB : TrayPausedA;
        return;
    }
    m_trayIcon = m_blink ? TrayIdle : TrayRecording;
    m_blink = !m_blink;
    m_clockText = RecordingRules::clockText(nowMs - m_startMs);
    m_title = m_clockText + QStringLiteral(" Recording");
}
