#include "RecordingPipeline.h"

#include "FramePool.h"
#include "FrameTiming.h"
#include "RecordingJournal.h"
#include "RecordingRecovery.h"
#include "ResidentFrames.h"
#include "ThreadPriority.h"
#include "X11ScreenSource.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// Sound waiting for the encoder thread is capped (seconds); past that, encoding has stalled
// and the oldest block would only grow memory.
constexpr int kMaxPendingSoundSeconds = 10;
// The file is handed to the kernel at least this often (a crash loses at most this much).
constexpr auto kFlushInterval = std::chrono::milliseconds(1000);
} // namespace

RecordingPipeline::RecordingPipeline() = default;

RecordingPipeline::~RecordingPipeline() {
    stop();
}

bool RecordingPipeline::start(Config config, QString &error) {
    m_cfg = std::move(config);
    if (m_cfg.screenSource)
        m_grabber = m_cfg.screenSource();
    else
        m_grabber = std::make_unique<X11ScreenSource>(
            m_cfg.display.empty() ? nullptr : m_cfg.display.c_str());
    if (!m_grabber || !m_grabber->isOpen()) {
        if (!m_grabber) {
            error = QStringLiteral("screen: no screen source");
            return false;
        }
        error = QString::fromStdString("screen: " + m_grabber->error());
        return false;
    }
    if (!m_grabber->GetScreenMediaType(m_cfg.grab, m_type)) {
        error = QStringLiteral("screen: no usable frame size");
        return false;
    }
    for (const auto &o : m_cfg.overlays) {
        if (!o.enabled)
            continue;
        // A recording that was meant to carry an overlay (the watermark) does not start
        // without it.
        PreparedOverlay p;
        QString why;
        if (!p.prepare(o, &why)) {
            error = why;
            return false;
        }
        m_overlays.push_back(std::move(p));
    }
    const FrameGrid grid = FrameGrid::forRate(m_cfg.frameRate);
    MediaWriter::Config &w = m_cfg.writer;
    w.width = m_type.width;
    w.height = m_type.height;
    w.frameRate = AVRational{int(grid.num), int(grid.den)};
    if (m_cfg.audio) {
        const RecordingAudio::Format f = m_cfg.audio->format();
        w.audio = true;
        w.sampleRate = f.sampleRate;
        w.channels = f.channels;
        m_channels = f.channels;
    } else {
        w.audio = false;
    }
    w.frameDone = [this](AVFrame *f) { releaseFrame(f); };
    // A write past a file-size limit must end the recording, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string why;
    if (!m_writer.open(w, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    RecordingJournal::mark(w.path, m_cfg.recoveryFolder);
    // Before the threads run, a failure leaves no file behind.
    auto fail = [&](const QString &why) {
        error = why;
        m_writer.abandon();
        QFile::remove(w.path);
        RecordingJournal::clear(w.path, m_cfg.recoveryFolder);
        return false;
    };

    // Encoders coding key-frame groups side by side want a larger pool (MediaWriter::poolFrames).
    const int64_t frameBytes =
        av_image_get_buffer_size(m_writer.pixelFormat(), m_type.width, m_type.height, 1);
    const int poolFrames =
        std::max({2, encoderPoolFrames(frameBytes, m_cfg.frameRate, m_cfg.queueFrames),
                  m_writer.poolFrames()});
    // Room for repeats beside the pool's frames: they hold no frame of their own.
    m_ready = BoundedRing<Queued>(size_t(poolFrames) * 4);
    // AVI writes an empty chunk for a slot without a frame, which players show as the frame
    // before; ASF has only time stamps, so a still screen is written as the frame before again
    // (encoded from the frame the encoder thread keeps, not grabbed or converted).
    m_repeatAsFrames = std::string(w.container) != "avi";
    // The frames taken first are in memory before the clock starts; the rest become resident
    // off the stream thread once the screen turns out busy or the encoder falls behind
    // (warmPool), so a still screen never pays for a second of frames it does not use, and a
    // busy one has them before its backlog reaches them.
    std::vector<AvFramePtr> pool =
        allocateResidentFrames(poolFrames, m_writer.pixelFormat(), m_type.width, m_type.height);
    if (pool.empty())
        return fail(QStringLiteral("out of memory"));
    // Key-frame groups use the whole pool at once, and above 1080p faulting a frame in can
    // take most of a slot: there all of it is resident from the start.
    const bool wholePool = m_writer.poolFrames() > 0 || frameBytes > int64_t(1920) * 1080 * 3 / 2;
    m_residentFrames = wholePool ? int(pool.size()) : std::min(int(pool.size()), kResidentAtStart);
    m_poolWarm = wholePool;
    for (size_t i = 0; i < pool.size(); ++i) {
        AvFramePtr &f = pool[i];
        f->color_range = m_writer.fullRange() ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        f->colorspace = AVCOL_SPC_SMPTE170M;
        if (i + size_t(m_residentFrames) >= pool.size()) // taken first: the free list's end
            makeResidentFrame(f.get(), false);
        m_free.push_back(f.get());
        m_frames.push_back(std::move(f));
    }
    if (!m_conv.init(m_type.width, m_type.height, m_writer.pixelFormat(), m_writer.fullRange(),
                     m_writer.flipRows()))
        return fail(QStringLiteral("no colour conversion to the encoder's format"));
    // One grab and conversion before the clock starts: the first of each faults in the shared
    // memory and the frame's pages, which takes longer than a frame's slot (about 60 ms at
    // 1080p) and would cost the recording its second frame.
    if (uint8_t *px = m_grabber->grab())
        m_conv.convert(px, m_type.stride, m_free.back());
    m_keyInterval = m_writer.keyFrameInterval();
    m_refreshSlots = std::max(1, int(std::lround(m_cfg.frameRate)));
    if (const char *slow = std::getenv("CAPTURO_SLOW_ENCODER_MS"))
        m_slowEncoderMs = std::max(0, std::atoi(slow));
    if (const char *slow = std::getenv("CAPTURO_SLOW_GRAB_MS"))
        m_slowGrabMs = std::max(0, std::atoi(slow));

    // The sound source opens before the clock starts (if Record did not open it at the
    // countdown already): opening takes a while on a busy machine, and the picture's first
    // slots would pass meanwhile.
    if (m_cfg.audio)
        m_cfg.audio->prepare();
    m_clock.start();
    if (m_cfg.audio) {
        m_cfg.audio->setRestored([this](const QString &message) {
            if (m_cfg.onAudioRestored)
                m_cfg.onAudioRestored(message);
        });
        const bool ok = m_cfg.audio->start(
            m_clock, [this](const int16_t *s, int n) { deliverAudio(s, n); },
            [this](const QString &reason) {
                if (m_cfg.onAudioLost)
                    m_cfg.onAudioLost(reason);
            });
        if (!ok) {
            std::fprintf(stderr, "capturo engine: the sound source did not start\n");
            m_cfg.audio.reset();
        }
    }
    m_running = true;
    // the stream thread first: the encoder thread may ask it to stop (after a write error)
    m_stream = std::jthread([this](std::stop_token st) { streamLoop(st); });
    m_encoder = std::jthread([this](std::stop_token st) { encodeLoop(st); });
    return true;
}

void RecordingPipeline::pause() {
    {
        std::lock_guard lk(m_pmx);
        m_clock.pause();
    }
    m_pcv.notify_all();
}

void RecordingPipeline::resume() {
    {
        std::lock_guard lk(m_pmx);
        m_clock.resume();
    }
    m_pcv.notify_all();
}

AVFrame *RecordingPipeline::acquireFrame() {
    AVFrame *f = nullptr;
    size_t inUse = 0;
    {
        std::lock_guard lk(m_qmx);
        if (m_free.empty())
            return nullptr;
        f = m_free.back();
        m_free.pop_back();
        inUse = m_frames.size() - m_free.size();
    }
    // The free list is taken from its end, so the frames in use are the last ones: the next
    // one taken after this is resident while more than this many are.
    if (!m_poolWarm && inUse + 1 >= size_t(m_residentFrames))
        warmPool();
    return f;
}

void RecordingPipeline::warmPool() {
    m_poolWarm = true;
    if (size_t(m_residentFrames) >= m_frames.size())
        return;
    std::vector<const AVFrame *> cold;
    for (size_t i = 0; i + size_t(m_residentFrames) < m_frames.size(); ++i)
        cold.push_back(m_frames[i].get());
    // the deepest frames last: the backlog reaches them last
    m_warmer = std::jthread([cold = std::move(cold)] {
        pthread_setname_np(pthread_self(), "capturo-pool");
        for (auto it = cold.rbegin(); it != cold.rend(); ++it)
            makeResidentFrame(*it, true);
    });
}

void RecordingPipeline::releaseFrame(AVFrame *f) {
    // The encoder has let go of its reference once send/receive returned; should a codec still
    // hold one, the frame gets fresh buffers rather than being written under it.
    if (!av_frame_is_writable(f) && av_frame_make_writable(f) < 0)
        std::fprintf(stderr, "capturo engine: out of memory for a frame\n");
    std::lock_guard lk(m_qmx);
    m_free.push_back(f);
}

void RecordingPipeline::holdPicture(int64_t pts) {
    ++m_repeated;
    m_repeatedSinceKey = true;
    m_lastSlotRepeated = true;
    if (!m_repeatAsFrames)
        return;
    {
        // a full queue leaves the slot empty: ASF players hold the picture anyway
        std::lock_guard lk(m_qmx);
        if (m_ready.push({nullptr, pts}))
            m_lastQueuedSlot = pts;
    }
    m_qcv.notify_one();
}

ScreenRect RecordingPipeline::captureArea() const {
    ScreenRect a = m_type.source;
    if (m_cfg.grab.croppingEnabled) {
        a.x += m_cfg.grab.cropX ? m_cfg.grab.cropX->load(std::memory_order_relaxed) : 0;
        a.y += m_cfg.grab.cropY ? m_cfg.grab.cropY->load(std::memory_order_relaxed) : 0;
        a.width = m_type.width;
        a.height = m_type.height;
    }
    return a;
}

bool RecordingPipeline::frameNeeded(int64_t slot, bool changed) const {
    // A still screen still gets key frames, so seeking keeps working. One that falls due on a
    // still slot waits up to a second for the next change, which then becomes the key frame:
    // otherwise a screen that changes about once a second has the still picture coded once
    // more for each key, a full grab, conversion and intra frame. In AVI also a frame every
    // second: the muxer writes the empty slots only when the next frame comes, so without it a
    // crash or kill would lose more of a still screen than of a busy one. Where each repeat is
    // a packet of its own, written as it comes, that frame would only cost an encode (and, with
    // a screen that changes about once a second, double the frames coded). A failed grab is
    // tried again at once.
    const bool keyDue =
        m_repeatedSinceKey && slot - m_lastKeySlot >= m_keyInterval + m_refreshSlots;
    const bool refreshDue = !m_repeatAsFrames && slot - m_lastSentSlot >= m_refreshSlots;
    return changed || keyDue || refreshDue || !m_grabber->lastGrabRenewed();
}

bool RecordingPipeline::sendFrame(int64_t slot, uint8_t *px, bool wait) {
    AVFrame *f = acquireFrame();
    // The last frame of a recording waits for the encoder: without it the file would end early.
    for (int i = 0; !f && wait && i < 400 && !m_failed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        f = acquireFrame();
    }
    if (!f) {
        noteSkipped(slot, 1); // encoding lags: skip this slot, memory stays bounded
        if (!m_warnedSkip) {
            m_warnedSkip = true;
            std::fprintf(stderr,
                         "capturo engine: encoding lags behind %g fps, skipping "
                         "frames (counted; the file keeps true speed)\n",
                         m_cfg.frameRate);
        }
        return false;
    }
    const int64_t t0 = RecordingClock::steadyNowUs();
    // A frame the grabber could not renew still holds the last picture with its overlays:
    // blending them again would darken a semi-transparent watermark frame after frame.
    if (m_grabber->lastGrabRenewed())
        for (const PreparedOverlay &o : m_overlays)
            o.blend(px, m_type.width, m_type.height, m_type.stride);
    m_conv.convert(px, m_type.stride, f);
    m_convertUs += RecordingClock::steadyNowUs() - t0;
    f->pts = slot;
    m_lastSentSlot = m_lastQueuedSlot = slot;
    // The encoder places key frames by frames it is given; after repeats it is asked for one
    // where the interval in slots says so. Its own choice is followed by counting.
    f->pict_type = AV_PICTURE_TYPE_NONE;
    if (m_repeatedSinceKey && slot - m_lastKeySlot >= m_keyInterval) {
        f->pict_type = AV_PICTURE_TYPE_I;
        m_lastKeySlot = slot;
        m_repeatedSinceKey = false;
        m_sentSinceKey = 0;
    } else if (++m_sentSinceKey >= m_keyInterval) {
        m_lastKeySlot = slot;
        m_sentSinceKey = 0;
    }
    {
        std::lock_guard lk(m_qmx);
        m_ready.push({f, slot});
    }
    m_qcv.notify_one();
    return true;
}

void RecordingPipeline::noteSkipped(int64_t slot, int64_t count) {
    m_skipped += count;
    if (!m_skippedSpans.empty() &&
        m_skippedSpans.back().first + m_skippedSpans.back().count == slot)
        m_skippedSpans.back().count += count;
    else if (m_skippedSpans.size() < kSkipSpansKept)
        m_skippedSpans.push_back({slot, count});
}

void RecordingPipeline::streamLoop(std::stop_token st) {
    // This thread must run at each slot's capture moment; at an ordinary priority a busy machine
    // (two programs keeping both cores busy) makes it miss whole slots. The encoder thread stays
    // ordinary: its queue absorbs its delays.
    pthread_setname_np(pthread_self(), "capturo-stream");
    const ThreadPriorityResult prio = raiseThisThreadPriority();
    if (std::getenv("CAPTURO_PROFILE"))
        std::fprintf(stderr, "capturo engine: stream thread at nice %d (%s)\n", prio.nice,
                     prio.how.c_str());
    const FrameGrid grid = FrameGrid::forRate(m_cfg.frameRate);
    int64_t next = 0; // the next grid slot to fill
    while (!st.stop_requested()) {
        if (m_clock.isPaused()) {
            std::unique_lock lk(m_pmx);
            m_pcv.wait(lk, st, [&] { return !m_clock.isPaused(); });
            continue;
        }
        const int64_t media = m_clock.mediaNowUs();
        const int64_t due = grid.captureUs(next);
        if (media < due) {
            // sleep until the grid point (not a polling interval: no drift accumulates)
            const auto wake = std::chrono::steady_clock::time_point(
                std::chrono::microseconds(RecordingClock::steadyNowUs() + (due - media)));
            std::unique_lock lk(m_pmx);
            m_pcv.wait_until(lk, st, wake, [&] { return m_clock.isPaused(); });
            continue;
        }
        // How late this thread came to the slot (also after a long grab before): tuning aid.
        m_worstWakeUs = std::max(m_worstWakeUs, media - due);
        // Asked before the stamp is taken: the answer's round trip (long on a busy X server)
        // must not come between the stamp and the grab, or the picture would be newer than
        // its slot and show ahead of its sound.
        const int64_t asked = RecordingClock::steadyNowUs();
        const bool changed = m_grabber->changed(captureArea());
        const int64_t stamp = RecordingClock::steadyNowUs();
        m_worstAskUs = std::max(m_worstAskUs, stamp - asked);
        // The one place where a frame gets its pts: the slot its capture moment belongs to.
        // When this thread woke up late (a busy machine), the slots that passed stay empty and
        // the previous picture holds through them: stamping the picture into an earlier slot
        // would show it before it was on screen, ahead of its sound.
        const int64_t pts = grid.slotForPicture(next, m_clock.mediaTimeUs(stamp));
        if (pts > next) {
            noteSkipped(next, pts - next); // slots that passed while this thread was late
            m_skippedLate += pts - next;
            if (m_firstLateSlot < 0)
                m_firstLateSlot = next;
        }
        next = pts + 1;
        m_slots = next;
        // Nothing in the rectangle changed: the slot stays empty and the previous picture
        // holds through it (an empty chunk in AVI, the next frame's time stamp in ASF).
        if (!frameNeeded(pts, changed)) {
            holdPicture(pts);
            continue;
        }
        m_lastSlotRepeated = false;
        uint8_t *px = m_grabber->grab();
        if (m_slowGrabMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_slowGrabMs));
        const int64_t grabbed = RecordingClock::steadyNowUs() - stamp;
        m_grabUs += grabbed;
        m_worstGrabUs = std::max(m_worstGrabUs, grabbed);
        // A picture equal to the one the file shows already is a still slot after all.
        if (px && m_lastGrabSent && m_grabber->lastGrabUnchanged() && !frameNeeded(pts, false)) {
            ++m_grabbedUnchanged;
            holdPicture(pts);
            continue;
        }
        if (px)
            m_lastGrabSent = sendFrame(pts, px, false);
        // A busy screen (a frame in at least half the slots of a second) soon keeps the encoder
        // a few frames behind at times: its pool is made resident now.
        if (!m_poolWarm) {
            if (pts - m_busyWindowStart >= m_refreshSlots) {
                m_busyWindowStart = pts;
                m_busyWindowFrames = 0;
            }
            if (++m_busyWindowFrames * 2 >= m_refreshSlots)
                warmPool();
        }
    }
    // The file lasts to where the clock stopped, as the sound does, also when this thread was
    // behind then (a busy machine: it had not yet woken for the last slots, which passed and
    // count as skipped).
    const int64_t stoppedAt = m_clock.mediaNowUs(); // the clock stands still from stop() on
    if (!m_failed && stoppedAt >= grid.captureUs(next)) {
        const int64_t last = grid.slotCapturedAt(stoppedAt);
        if (last > next) {
            noteSkipped(next, last - next);
            m_skippedLate += last - next;
        }
        next = last + 1;
        m_slots = next;
        m_lastSlotRepeated = false;
    }
    // The file lasts to its last slot also when that slot was a repeat of a still screen or
    // was skipped: the muxer writes the slots between frames only when the next one comes.
    if (next > 0 && m_lastQueuedSlot < next - 1 && !m_failed)
        if (uint8_t *px = m_grabber->grab())
            if (sendFrame(next - 1, px, true) && m_lastSlotRepeated)
                --m_repeated;
}

void RecordingPipeline::deliverAudio(const int16_t *samples, int frames) {
    {
        std::lock_guard lk(m_qmx);
        if (m_failed || m_finishing)
            return;
        const size_t cap = size_t(kMaxPendingSoundSeconds) * m_cfg.writer.sampleRate * m_channels;
        if (m_pcm.size() + size_t(frames) * m_channels > cap)
            return;
        m_pcm.insert(m_pcm.end(), samples, samples + size_t(frames) * m_channels);
    }
    m_qcv.notify_one();
}

void RecordingPipeline::encodeLoop(std::stop_token) {
    pthread_setname_np(pthread_self(), "capturo-encode");
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + kFlushInterval;
    std::vector<int16_t> pcm;
    // The last frame written stays out of the pool while ASF repeats may still need it.
    AVFrame *held = nullptr;
    for (;;) {
        AVFrame *f = nullptr;
        bool finish = false, item = false;
        int64_t repeatPts = 0;
        {
            std::unique_lock lk(m_qmx);
            m_qcv.wait_until(lk, deadline,
                             [&] { return !m_ready.empty() || !m_pcm.empty() || m_finishing; });
            if (!m_ready.empty()) {
                const Queued q = m_ready.pop();
                item = true;
                f = q.frame;
                repeatPts = q.pts;
            }
            pcm.swap(m_pcm);
            finish = m_finishing && !item && m_ready.empty() && pcm.empty();
        }
        bool ok = true;
        if (!pcm.empty()) {
            ok = m_writer.writeAudio(pcm.data(), int(pcm.size() / m_channels));
            pcm.clear();
        }
        if (f) {
            if (m_slowEncoderMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_slowEncoderMs));
            const int64_t t0 = RecordingClock::steadyNowUs();
            if (ok && m_writer.writeVideo(f))
                ++m_written;
            else
                ok = false;
            m_encodeUs += RecordingClock::steadyNowUs() - t0;
            if (m_writer.takesFrames()) {
                // the writer gives it back once coded
            } else if (m_repeatAsFrames) {
                if (held)
                    releaseFrame(held);
                held = f;
            } else {
                releaseFrame(f);
            }
        } else if (item && (held || m_writer.takesFrames()) && ok) {
            const MediaWriter::Repeat r = m_writer.writeRepeat(repeatPts);
            if (r == MediaWriter::Repeat::NeedsEncoding && held) {
                held->pts = repeatPts;
                held->pict_type = AV_PICTURE_TYPE_NONE;
                ok = m_writer.writeVideo(held);
                ++m_repeatsEncoded;
            }
            ok = ok && r != MediaWriter::Repeat::Failed;
        }
        if (ok && clock::now() >= deadline) {
            ok = m_writer.flushIo();
            deadline = clock::now() + kFlushInterval;
        }
        if (!ok || m_writer.failed()) {
            if (held)
                releaseFrame(held);
            finishAfterError(m_writer.error());
            return;
        }
        if (finish)
            break;
    }
    if (held)
        releaseFrame(held);
    if (!m_writer.finish()) {
        finishAfterError(m_writer.error());
        return;
    }
    m_finalised = true;
    if (needsFinishingRemux(m_cfg.writer.container)) {
        // The fragmented file is complete and plays; the remux only puts it into the form
        // every player opens from the start. Without room for it the fragmented file stays,
        // and its marker too, so the next start tries again.
        QString detail;
        if (!repairRecordingFile(m_cfg.writer.path, &detail)) {
            m_keepMarker = true;
            std::fprintf(stderr, "capturo engine: %s kept fragmented (%s)\n",
                         qPrintable(m_cfg.writer.path), qPrintable(detail));
        }
    }
}

void RecordingPipeline::finishAfterError(const std::string &reason) {
    {
        std::lock_guard lk(m_qmx);
        m_failed = true;
        m_pcm.clear();
        while (!m_ready.empty())
            if (AVFrame *f = m_ready.pop().frame)
                m_free.push_back(f);
    }
    m_stream.request_stop();
    m_pcv.notify_all();
    const QString path = m_cfg.writer.path;
    const int64_t good = m_writer.lastGoodPos();
    m_writer.abandon();
    // Cut what follows the last complete data (a write cut short), then make the file whole:
    // remuxed and indexed when there is room, else left as a playable unindexed file.
    if (good > 0 && ::truncate(QFile::encodeName(path).constData(), good) != 0)
        std::perror("capturo engine: truncate");
    QString detail;
    if (repairRecordingFile(path, &detail))
        RecordingJournal::clear(path, m_cfg.recoveryFolder);
    else
        std::fprintf(stderr,
                     "capturo engine: %s kept as written (%s); it is repaired at the "
                     "next start\n",
                     qPrintable(path), qPrintable(detail));
    m_finalised = true;
    if (m_cfg.onError)
        m_cfg.onError(path, QString::fromStdString(reason));
}

bool RecordingPipeline::stop() {
    if (!m_running.exchange(false))
        return m_finalised;
    // Picture and sound end at the same moment: the clock stands still from here on, so the
    // sound source pads (or cuts) its track to where the last frame was taken.
    {
        std::lock_guard lk(m_pmx);
        m_clock.pause();
    }
    m_stream.request_stop();
    m_pcv.notify_all();
    if (m_stream.joinable())
        m_stream.join();
    if (m_cfg.audio)
        m_cfg.audio->stop();
    {
        std::lock_guard lk(m_qmx);
        m_finishing = true;
    }
    m_qcv.notify_all();
    if (m_encoder.joinable())
        m_encoder.join();
    if (!m_failed && !m_keepMarker)
        RecordingJournal::clear(m_cfg.writer.path, m_cfg.recoveryFolder);
    m_grabber.reset();
    if (std::getenv("CAPTURO_PROFILE")) {
        const double n = std::max<int64_t>(1, m_written.load());
        std::fprintf(stderr,
                     "capturo engine: per frame grab %.2f ms, overlay+convert %.2f ms, "
                     "encode+write %.2f ms; skipped late %lld (first at slot %lld), queue full "
                     "%lld; still screen %lld of %lld (%lld grabbed, same as before); worst grab "
                     "%.1f ms, worst change query %.1f "
                     "ms, worst wake-up %.1f ms late\n",
                     m_grabUs / n / 1000, m_convertUs / n / 1000, m_encodeUs / n / 1000,
                     (long long)m_skippedLate, (long long)m_firstLateSlot,
                     (long long)(m_skipped - m_skippedLate), (long long)m_repeated.load(),
                     (long long)m_slots.load(), (long long)m_grabbedUnchanged,
                     m_worstGrabUs / 1000.0, m_worstAskUs / 1000.0, m_worstWakeUs / 1000.0);
    }
    return m_finalised;
}
