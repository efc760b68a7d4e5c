#pragma once

#include "BoundedQueue.h"
#include "ColorConverter.h"
#include "ImageOverlay.h"
#include "MediaWriter.h"
#include "RecordingAudio.h"
#include "RecordingClock.h"
#include "ScreenSource.h"
#include "SkippedFrames.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// One recording: capture -> encode -> mux, one thread per stage.
//  - stream thread: paces the constant-rate grid from the recording clock, grabs the screen,
//    lays the overlays over the frame and converts it into a pooled encoder frame;
//  - encoder/muxer thread: behind a bounded queue, encodes video and sound and writes the file,
//    handing it to the kernel at least every second;
//  - sound thread (the RecordingAudio's own): hands blocks to the encoder thread.
// When the pool is empty (encoding lags) the stream thread skips the grid slot: memory stays
// bounded, the skip is counted, and the file still plays at true speed (pts are grid slots).
// Thread contract: start/pause/resume/stop on the control (UI) thread; counters from any thread.
class RecordingPipeline {
public:
    struct Config {
        std::string display; // X display name, empty: $DISPLAY
        // Where the pictures come from; null: the X server at `display`.
        std::function<std::unique_ptr<ScreenSource>()> screenSource;
        ScreenGrabSettings grab;
        double frameRate = 20;
        MediaWriter::Config writer; // width/height are filled in from the negotiated size
        std::vector<ImageOverlaySettings> overlays;
        std::unique_ptr<RecordingAudio> audio;
        QString recoveryFolder;
        // Encoder frames in flight, at least: the pool holds about a second within a memory
        // budget (FramePool.h).
        int queueFrames = 10;
        // Called on the encoder thread after a write error ended the recording and the file
        // was made playable; the receiver queues it to the UI thread.
        std::function<void(const QString &file, const QString &reason)> onError;
        std::function<void(const QString &reason)> onAudioLost;
        std::function<void(const QString &message)> onAudioRestored; // a lost source is back
    };

    RecordingPipeline();
    ~RecordingPipeline();

    // True once the file is open and the threads run; otherwise `error` says why and no file
    // is left behind.
    bool start(Config config, QString &error);
    void pause();
    void resume();
    // Joins the threads and finishes the file. True when the file is complete and closed.
    bool stop();

    int width() const { return m_type.width; }
    int height() const { return m_type.height; }
    int64_t framesSkipped() const { return m_skipped.load(); }
    // Where the skipped slots are (first slot, count; the first kSkipSpansKept spans), for
    // measurements that must tell a skipped slot from a still screen's repeat. After stop().
    const std::vector<SkippedSpan> &skippedSpans() const { return m_skippedSpans; }
    int64_t framesWritten() const { return m_written.load(); }
    // Grid slots of the file so far: written, repeated (the screen was still) or skipped.
    int64_t framesRecorded() const { return m_slots.load(); }
    // Slots that repeat the previous picture because nothing on the screen changed.
    int64_t framesRepeated() const { return m_repeated.load(); }
    // Of those, the ones encoded again: the codec has no coded repeat (MediaWriter::writeRepeat).
    int64_t framesRepeatedByEncoding() const { return m_repeatsEncoded.load(); }
    bool failed() const { return m_failed.load(); }
    const RecordingClock &clock() const { return m_clock; }

private:
    void streamLoop(std::stop_token st);
    // Whether slot `slot` must be grabbed, given whether the screen changed since the last one.
    bool frameNeeded(int64_t slot, bool changed) const;
    // The slot shows the picture before: an empty slot, or a repeat where each slot is a packet.
    void holdPicture(int64_t pts);
    bool sendFrame(int64_t slot, uint8_t *px, bool wait);
    ScreenRect captureArea() const;
    void encodeLoop(std::stop_token st);
    void deliverAudio(const int16_t *samples, int frames);
    void finishAfterError(const std::string &reason);
    AVFrame *acquireFrame();
    void releaseFrame(AVFrame *f);
    // Makes the pool's frames that are not yet resident so, once, on a thread of its own.
    void warmPool();

    Config m_cfg;
    std::unique_ptr<ScreenSource> m_grabber;
    int m_keyInterval = 1;
    int64_t m_lastKeySlot = 0; // slot of the last frame made a key frame here (0: the first)
    bool m_repeatedSinceKey = false;
    int m_sentSinceKey = 0;
    int64_t m_lastSentSlot = -1, m_lastQueuedSlot = -1;
    bool m_lastGrabSent = false;    // the last grab's picture went to the encoder
    int64_t m_grabbedUnchanged = 0; // grabs that brought the picture before again
    int m_refreshSlots = 1;         // AVI: a still screen is still written once a second
    bool m_lastSlotRepeated = false;
    bool m_repeatAsFrames = false; // ASF: a repeat is the previous frame again at its time stamp
    int m_slowEncoderMs = 0; // CAPTURO_SLOW_ENCODER_MS: tests of a machine that cannot keep up
    int m_slowGrabMs = 0;    // CAPTURO_SLOW_GRAB_MS: tests of a stream thread kept from the CPU
    ColorConverter m_conv;   // used by the stream thread once it runs
    ScreenMediaType m_type;
    MediaWriter m_writer;
    std::vector<PreparedOverlay> m_overlays;
    RecordingClock m_clock;
    int m_channels = 2;

    // the queue: frames and sound blocks for the encoder thread, under one mutex
    std::mutex m_qmx;
    std::condition_variable m_qcv;
    std::vector<AVFrame *> m_free; // the pool of encoder frames
    // What the encoder thread is to write, in pts order: a converted frame, or (frame null) a
    // repeat of the frame before at `pts` for containers that need one written (ASF).
    struct Queued {
        AVFrame *frame = nullptr;
        int64_t pts = 0;
    };
    BoundedRing<Queued> m_ready;
    std::vector<int16_t> m_pcm; // sound not yet taken by the encoder thread
    bool m_finishing = false;
    bool m_keepMarker = false; // a finished file still wants its remux at the next start
    std::vector<AvFramePtr> m_frames;
    // The pool's last m_residentFrames frames (taken first: the one converted into, one queued,
    // one coded, the one kept for repeats) are resident from the start; the
    // others once m_warmer has run (it goes before the frames it touches).
    static constexpr int kResidentAtStart = 4;
    int m_residentFrames = 0;
    bool m_poolWarm = false; // stream thread: all resident, or m_warmer started
    std::jthread m_warmer;
    int64_t m_busyWindowStart = 0; // stream thread: frames sent in the current second
    int m_busyWindowFrames = 0;

    // pacing: the stream thread sleeps until the next grid point or a pause/resume
    std::mutex m_pmx;
    std::condition_variable_any m_pcv;

    void noteSkipped(int64_t slot, int64_t count);
    std::vector<SkippedSpan> m_skippedSpans; // stream thread until stop()
    std::atomic<int64_t> m_skipped{0}, m_written{0}, m_slots{0}, m_repeated{0}, m_repeatsEncoded{0};
    std::atomic<bool> m_failed{false}, m_finalised{false}, m_running{false};
    bool m_warnedSkip = false;
    // wall time per stage, printed at stop with CAPTURO_PROFILE set (tuning aid)
    int64_t m_grabUs = 0, m_convertUs = 0, m_encodeUs = 0, m_skippedLate = 0, m_firstLateSlot = -1;
    int64_t m_worstGrabUs = 0, m_worstAskUs = 0, m_worstWakeUs = 0;
    std::jthread m_stream, m_encoder;
};
