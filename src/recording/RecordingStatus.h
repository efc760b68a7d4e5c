#pragma once

#include <QString>
#include <cstdint>

// What the clock timer shows while a recording runs: the clock text, the application title and
// the tray icon index, from the start and pause moments. Moments are milliseconds of a steady
// clock (so changing the computer's time does not move the clock). Tick every 500 ms.
// A plain value class: the controller owns the timer and feeds it the time.
class RecordingStatus {
public:
    // A recording begins: title "00:00:00", tray icon 0.
    void start(int64_t nowMs);
    void pause(int64_t nowMs);
    // Moves the start moment on by the paused span, so the clock counts recording time only.
    void resume(int64_t nowMs);
    // The recording ended: title "Orvanta Capturo - Stop", tray icon 4.
    void stop();

    // One tick of the clock timer.
    void tick(int64_t nowMs);

    bool paused() const { return m_paused; }
    const QString &clockText() const { return m_clockText; }
    const QString &title() const { return m_title; }
    int trayIcon() const { return m_trayIcon; }

private:
    int64_t m_startMs = 0;
    int64_t m_pauseMs = 0;
    bool m_paused = false;
    bool m_blink = false; // kept from one recording to the next
    QString m_clockText;
    QString m_title;
    int m_trayIcon = 4;
};
