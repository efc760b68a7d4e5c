#pragma once

// The sound track of one recording, captured from a sound server source. Private to the sound
// code; the pipeline sees only RecordingAudio.

#include "../RecordingAudio.h"
#include "AudioAligner.h"
#include "CaptureStamper.h"
#include "PulseConnection.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Threads: a capture stream on a connection of its own (its loop thread stamps each block with
// the steady time its first frame was captured, from timing reports it asks the server for
// every kReportInterval, and hands it to the aligner), and a silence
// thread that carries the track on at the clock's pace once the source is gone, or while it
// sends nothing, and opens a lost source again once a second (a sound server that was
// restarted). One mutex serialises the aligner and `deliver`; stop() takes it to end the
// track, so nothing is delivered after stop() returns.
// prepare() opens the stream before the clock starts; until start() the stamped blocks wait
// in a short preroll, so the track has the source's sound from its first frame.
class PulseRecordingAudio : public RecordingAudio {
public:
    // `source`: the server's source name; empty: the server's default source, once there is a
    // server (none was there when the recording was set up). Silence until it opens.
    // `extraLost`: told too when the source vanishes (may be empty).
    PulseRecordingAudio(std::string source, QString label, Format format, Lost extraLost);
    ~PulseRecordingAudio() override;

    Format format() const override { return m_format; }
    void prepare() override;
    void setRestored(Restored restored) override { m_restored = std::move(restored); }
    bool start(const RecordingClock &clock, Deliver deliver, Lost lost) override;
    void stop() override;

private:
    struct Block {
        int64_t firstUs;
        std::vector<int16_t> samples; // empty: a hole
        int frames;
    };
    bool openStream(QString &why);
    void closeStream(); // no loop thread runs after it
    void takeStamped(int64_t firstUs, const int16_t *samples, int frames); // loop thread
    void reconnect();                                                      // silence thread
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
    Restored m_restored;
    bool m_running = false;
    bool m_prepared = false;
    QString m_pendingLost;       // a loss before start(), told at start()
    std::deque<Block> m_preroll; // stamped blocks before start(), the last kPrerollUs of them
    int64_t m_prerollFrames = 0;
    int64_t m_lastAttemptUs = 0; // silence thread: when the lost source was last tried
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
