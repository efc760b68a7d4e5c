#pragma once

// The sound track of one recording, captured from a sound server source. Private to the sound
// code; the pipeline sees only RecordingAudio.

#include "../RecordingAudio.h"
#include "AudioAligner.h"
#include "CaptureStamper.h"
#include "PulseConnection.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Threads: a capture stream on a connection of its own (its loop thread stamps each block with
// the steady time its first frame was captured, from timing reports it asks the server for
// every kReportInterval, and hands it to the aligner), and a silence
// thread that carries the track on at the clock's pace once the source is gone, or while it
// sends nothing. One mutex serialises the aligner and `deliver`; stop() takes it to end the
// track, so nothing is delivered after stop() returns.
class PulseRecordingAudio : public RecordingAudio {
public:
    // `source`: the server's source name, empty for none (the track is then silence).
    // `extraLost`: told too when the source vanishes (may be empty).
    PulseRecordingAudio(std::string source, QString label, Format format, Lost extraLost);
    ~PulseRecordingAudio() override;

    Format format() const override { return m_format; }
    bool start(const RecordingClock &clock, Deliver deliver, Lost lost) override;
    void stop() override;

private:
    bool openStream(QString &why);
    void readAvailable(); // loop thread, loop locked
    void requestReport(); // loop thread, loop locked
    static void reportReceived(pa_stream *stream, int success, void *self);
    void markLost(const QString &reason);
    void silenceLoop(std::stop_token stop);

    static void streamState(pa_stream *stream, void *self);
    static void streamRead(pa_stream *stream, size_t bytes, void *self);

    const std::string m_source;
    const QString m_label;
    const Format m_format;
    Lost m_extraLost;

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::unique_ptr<AudioAligner> m_aligner;
    const RecordingClock *m_clock = nullptr;
    Deliver m_deliver;
    Lost m_lost;
    bool m_running = false;
    std::atomic<bool> m_isLost{false};
    std::atomic<int64_t> m_lastDataUs{0};
    std::atomic<bool> m_streamReady{false}; // a failure before this is a failed start, not a loss

    // Loop thread only (the stamper's output goes to the aligner under m_mutex).
    std::unique_ptr<CaptureStamper> m_stamper;
    int64_t m_readBytes = 0;      // stream position of the next byte to read
    int64_t m_lastRequestUs = -1; // when the last timing report was asked for
    bool m_reportPending = false;

    std::unique_ptr<PulseConnection> m_pulse;
    PaStreamPtr m_stream;
    std::jthread m_silence;
};
