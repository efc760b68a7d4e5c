#pragma once

#include <array>

// The About box's fade rule, without widgets or clocks: the window drives it with three
// timers and applies opacity() after every event.
//  - shown: the fade-in timer starts;
//  - fade-in tick (50 ms): +64 while below 255 (64, 128, 192), then 255 and the fade-in
//    stops; the self-closing splash then starts the hold timer;
//  - hold tick (100 ms): the 20th tick (about two seconds) stops it and starts the fade-out;
//  - fade-out tick (50 ms): -64 while above 0 (191, 127, 63), then 0 and the window closes;
//  - a left press (only when not self-closing) and the hidden Close button start the
//    fade-out; a press on the splash does nothing.
class AboutFader {
public:
    enum Timer { FadeIn, Hold, FadeOut };
    static constexpr int TimerCount = 3;
    static constexpr std::array<int, TimerCount> IntervalMs{50, 100, 50};
    static constexpr int OpacityStep = 64;
    static constexpr int HoldTicks = 20;

    explicit AboutFader(bool selfClosing) : m_selfClosing(selfClosing) {}

    void shown() { start(FadeIn); }
    // A tick of a timer that is not running (one already queued when it stopped) is ignored.
    void tick(Timer timer);
    void leftPress();
    void closePressed() { start(FadeOut); }

    bool isRunning(Timer timer) const { return m_running[timer]; }
    int opacity() const { return m_opacity; } // 0..255
    bool isClosed() const { return m_closed; }
    bool selfClosing() const { return m_selfClosing; }

private:
    void start(Timer timer);
    void stop(Timer timer) { m_running[timer] = false; }

    bool m_selfClosing;
    int m_fadeInCount = 0;
    int m_holdCount = 0;
    int m_fadeOutCount = 255;
    int m_opacity = 0;
    bool m_closed = false;
    std::array<bool, TimerCount> m_running{};
};
