#pragma once

// The flash square of the Wayland pattern window (wayland_pattern_window.py --flash), driven
// over a socket: the benchmark says when a flash begins and ends, and the window answers, for
// each flash, when the compositor presented the first frame that showed it.

#include <cstdint>
#include <string>
#include <vector>

class PresentedFlash {
public:
    // Takes `socket`, the benchmark's end of the window's channel (the window has the other end
    // as its file descriptor 3).
    explicit PresentedFlash(int socket);
    ~PresentedFlash();
    PresentedFlash(const PresentedFlash &) = delete;
    PresentedFlash &operator=(const PresentedFlash &) = delete;

    // Shows flash `n` (white) / hides it (black); false when the window is gone. Neither waits
    // for the screen.
    bool show(int n);
    bool hide();

    struct Report {
        int n;
        int64_t shownUs; // steady clock (CLOCK_MONOTONIC), or -1: no frame showed flash n
    };
    // The answers that came since the last call; does not wait. Called from one thread.
    std::vector<Report> reports();

private:
    bool send(const std::string &line);

    int m_fd;
    std::string m_pending; // a partial answer line
};
