#pragma once

// What the sound-and-picture sync test plays and shows: tone bursts into a sink on a stream whose
// playback clock the test reads, and a window whose colour the test flips when a burst plays.

#include "audio/PulseConnection.h"

#include <QString>
#include <xcb/xcb.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace audiotest {

// A 1 kHz burst of 100 ms at 0.5 s, 1.5 s, 2.5 s ... of the stream's own playback time,
// silence between (or of another pitch, `shift` seconds later: a second beacon, see setShift).
// The caller follows
// the stream's playback time, so the buffer's length adds no offset; the default (250 ms) is long
// enough that a busy machine never lets it run dry, which would stall the bursts while the
// interpolated playback time runs on (underflows() tells).
class BurstPlayer {
public:
    static constexpr int kRate = 48000;
    static double burstStart(int k) { return 0.5 + k; }
    double startOf(int k) const { return burstStart(k) + m_shift.load(); }
    // Moves the bursts to `shift` seconds after their usual moments; only safe while the stream
    // has not yet reached the first burst (its buffer is written ahead).
    void setShift(double shift) { m_shift = shift; }

    explicit BurstPlayer(const QString &sink, int bufferMs = 250, double hz = 1000,
                         double shift = 0)
        : m_pulse("sound sync test"), m_hz(hz), m_shift(shift) {
        if (!m_pulse.ready())
            return;
        PaLoopLock lock(m_pulse.loop());
        const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
        m_stream.reset(pa_stream_new(m_pulse.context(), "bursts", &format, nullptr));
        pa_stream *s = m_stream.get();
        pa_stream_set_state_callback(
            s,
            [](pa_stream *, void *loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
            },
            m_pulse.loop());
        pa_stream_set_write_callback(
            s,
            [](pa_stream *st, size_t n, void *self) {
                static_cast<BurstPlayer *>(self)->write(st, n);
            },
            this);
        pa_stream_set_underflow_callback(
            s, [](pa_stream *, void *self) { ++static_cast<BurstPlayer *>(self)->m_underflows; },
            this);
        pa_buffer_attr attr;
        attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(bufferMs) * 1000, &format));
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        const QByteArray name = sink.toLocal8Bit();
        if (pa_stream_connect_playback(s, name.constData(), &attr, flags, nullptr, nullptr) < 0)
            return;
        m_pulse.waitLocked([s] {
            const pa_stream_state_t st = pa_stream_get_state(s);
            return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
        });
    }
    ~BurstPlayer() {
        if (m_stream) {
            PaLoopLock lock(m_pulse.loop());
            m_stream.reset();
        }
    }
    bool playing() {
        if (!m_stream)
            return false;
        PaLoopLock lock(m_pulse.loop());
        return pa_stream_get_state(m_stream.get()) == PA_STREAM_READY;
    }
    // Times the stream ran dry (its bursts then come later than its clock said).
    int underflows() const { return m_underflows; }
    // The stream time being heard now, in seconds; -1 before the server has timing. After the
    // stream ran dry the interpolated time can come back wrapped below zero (a value near 2^64
    // microseconds): a time past what was written is no time.
    double seconds() {
        if (!m_stream)
            return -1;
        PaLoopLock lock(m_pulse.loop());
        pa_usec_t t = 0;
        if (pa_stream_get_time(m_stream.get(), &t) < 0)
            return -1;
        const double s = double(t) / 1e6;
        return s > double(m_written) / kRate + 1 ? -1 : s;
    }

private:
    void write(pa_stream *s, size_t bytes) {
        const size_t frames = bytes / 4;
        m_buffer.assign(frames * 2, 0);
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(m_written + int64_t(i)) / kRate;
            const double first = burstStart(0) + m_shift.load();
            const double u = t - first - std::floor(t - first);
            if (t >= first && u < 0.1)
                m_buffer[2 * i] = m_buffer[2 * i + 1] =
                    int16_t(16000 * std::sin(2 * M_PI * m_hz * t));
        }
        pa_stream_write(s, m_buffer.data(), frames * 4, nullptr, 0, PA_SEEK_RELATIVE);
        m_written += int64_t(frames);
    }

    PulseConnection m_pulse;
    const double m_hz;
    std::atomic<double> m_shift;
    PaStreamPtr m_stream;
    int64_t m_written = 0;
    std::atomic<int> m_underflows{0};
    std::vector<int16_t> m_buffer;
};

// An undecorated window at a fixed place that turns white or black at once: each change waits
// for the X server's answer, so it is on screen when set() returns.
class FlashWindow {
public:
    FlashWindow(int x, int y, int w, int h) {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_win = xcb_generate_id(m_c);
        const uint32_t values[] = {m_screen->black_pixel, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_win, m_screen->root, int16_t(x), int16_t(y),
                          uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(m_c, m_win);
        sync();
    }
    ~FlashWindow() {
        if (m_screen)
            xcb_destroy_window(m_c, m_win);
        xcb_disconnect(m_c);
    }
    bool ok() const { return m_screen != nullptr; }
    void set(bool white) {
        const uint32_t v = white ? m_screen->white_pixel : m_screen->black_pixel;
        xcb_change_window_attributes(m_c, m_win, XCB_CW_BACK_PIXEL, &v);
        xcb_clear_area(m_c, 0, m_win, 0, 0, 0, 0);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_window_t m_win = 0;
};

} // namespace audiotest
