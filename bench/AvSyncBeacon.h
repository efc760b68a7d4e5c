#pragma once

// The benchmark's sound-and-picture beacon: a null sink of its own, a tone burst played into it
// once a second with a small buffer, and a white flash on screen at the moment each burst begins
// to play; then, for a recorded file, the offset between each flash and its burst.

#include "AvSyncAnalysis.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {
class BurstPlayer;
class FlashWindow;
} // namespace audiotest
class PresentedFlash;

class AvSyncBeacon {
public:
    // Flashes a `w` x `h` square at (x, y) of the desktop. A second beacon (`tag` 1) plays its
    // bursts at `hz` into a sink of its own, `after` seconds after each of `lead`'s bursts (the
    // two streams' clocks started at different moments, so this is set once both play).
    AvSyncBeacon(int x, int y, int w, int h, int tag = 0, double hz = 1000,
                 AvSyncBeacon *lead = nullptr, double after = 0);
    ~AvSyncBeacon();
    AvSyncBeacon(const AvSyncBeacon &) = delete;
    AvSyncBeacon &operator=(const AvSyncBeacon &) = delete;

    // Before start(): flash on `square` (a Wayland window's own square, which reports when each
    // flash reached the screen) instead of an X11 window of the beacon's own. Each flash's
    // moment is then the one its frame was presented at, and its lateness that moment less the
    // burst's beginning. `square` must outlive the beacon.
    void drawOn(PresentedFlash *square) { m_presented = square; }
    // Null sink loaded, bursts playing and the flash window up; error() says what failed.
    bool start();
    const QString &error() const { return m_error; }
    // The sink's monitor as the engine lists it, and as the sound server names it.
    QString monitorLabel() const;
    QString monitorSource() const;
    // The desktop point in the middle of the flash square.
    int spotX() const { return m_x + m_w / 2; }
    int spotY() const { return m_y + m_h / 2; }
    int underflows() const;
    // The latest a flash was drawn after its burst began to play, seconds.
    double worstLate() const;
    // The median of the same, and how many flashes no frame was known to show (drawOn only).
    double medianLate() const;
    int unseenFlashes() const;
    // Writes one line per flash to `path`: when its burst began and when it was on screen (steady
    // clock, microseconds; -1 where not known), for reading beside a recorder's trace.
    bool saveFlashes(const std::string &path) const;

    struct Measured {
        std::vector<audiotest::SyncPair> pairs; // each flash with its burst, as a viewer sees
        std::vector<audiotest::SyncPair> sound; // each burst against when it began to play
    };
    // Decodes `file`, whose picture starts at desktop point (originX, originY), and pairs its
    // flashes with its bursts. `startedUs` is the steady-clock moment the recording started
    // (roughly: it tells which flash is which), or -1 when unknown, in which case the harness's
    // lateness is not taken off and `sound` stays empty. `gapsAreRepeats`: the recorder skipped
    // no frame, so a gap between decoded frames is a still screen (see flashOnsets); else a
    // flash after a gap is left out. `roughStart`: `startedUs` is only the recorder's launch
    // (its file starts up to a few hundred ms later); the file's start is then placed where its
    // bursts fit the moments they began to play, which tells each flash's lateness, while
    // `sound` says nothing of an offset (drift still shows).
    Measured measure(const QString &file, int originX, int originY, int64_t startedUs,
                     bool gapsAreRepeats, bool roughStart = false) const;

private:
    struct Flash {
        int64_t steadyUs;     // when the flash was on screen; -1 while (or if ever) unknown
        double late;          // how long after its burst began to play
        int64_t burstUs = -1; // drawOn: when the burst began to play, steady clock
    };
    void run();
    void stepPresented();
    QString description() const;

    int m_x, m_y, m_w, m_h;
    const int m_tag;
    const double m_hz;
    AvSyncBeacon *m_lead;
    const double m_after;
    QString m_error, m_sink, m_module;
    std::unique_ptr<audiotest::BurstPlayer> m_player;
    std::unique_ptr<audiotest::FlashWindow> m_window;
    PresentedFlash *m_presented = nullptr;
    int m_next = 0;       // the beacon thread's own: the next burst
    bool m_white = false; // and whether the square shows white
    std::jthread m_thread;
    mutable std::mutex m_mx;
    std::vector<Flash> m_flashes;
};
