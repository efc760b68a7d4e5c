#pragma once

#include "RecordingAudio.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// A synthetic sound source for tests: a sine tone that keeps exactly to the recording clock,
// delivered in 10 ms blocks on its own thread, nothing while paused, as RecordingAudio
// promises. Stands in for the sound server so the muxing path is tested without one.
// With burstAt >= 0 the tone sounds only from that media second for 200 ms, silence around it:
// a moment whose place in the file is known to the sample.
class ToneRecordingAudio : public RecordingAudio {
public:
    explicit ToneRecordingAudio(double frequency = 1000, int rate = 48000, int channels = 2,
                                double amplitude = 0.25, double burstAt = -1)
        : m_freq(frequency), m_rate(rate), m_channels(channels), m_amp(amplitude),
          m_burstAt(burstAt) {}
    ~ToneRecordingAudio() override { stop(); }

    Format format() const override { return {m_rate, m_channels}; }

    bool start(const RecordingClock &clock, Deliver deliver, Lost) override {
        m_run = true;
        m_thread = std::thread([this, &clock, deliver] {
            std::vector<int16_t> buf;
            while (m_run) {
                const int64_t target = clock.mediaNowUs() * m_rate / 1000000;
                const int n = int(target - m_sent);
                if (n > 0) {
                    buf.resize(size_t(n) * m_channels);
                    for (int i = 0; i < n; ++i) {
                        const double t = double(m_sent + i) / m_rate;
                        const bool on = m_burstAt < 0 || (t >= m_burstAt && t < m_burstAt + 0.2);
                        const auto v = on ? int16_t(std::lround(32767 * m_amp *
                                                                std::sin(2 * M_PI * m_freq * t)))
                                          : int16_t(0);
                        for (int c = 0; c < m_channels; ++c)
                            buf[size_t(i) * m_channels + c] = v;
                    }
                    deliver(buf.data(), n);
                    m_sent += n;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        return true;
    }

    void stop() override {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    int64_t samplesSent() const { return m_sent; }

private:
    double m_freq;
    int m_rate, m_channels;
    double m_amp;
    double m_burstAt;
    std::atomic<bool> m_run{false};
    std::atomic<int64_t> m_sent{0};
    std::thread m_thread;
};
