#include "PulseRecordingAudio.h"

#include <chrono>
#include <cstdio>

namespace {
// Fragment the server hands us: short enough that a stamp is never far from its frames and the
// muxer gets sound in small steps, long enough not to wake the thread needlessly.
constexpr pa_usec_t kFragmentUs = 20000;
// How often the server is asked where the capture stands (its own automatic reports thin out
// to one in 1.5 s and stop while a source resumes).
constexpr int64_t kReportIntervalUs = 200000;
// The silence thread's pace.
constexpr auto kSilenceTick = std::chrono::milliseconds(20);
// A source that sends nothing this long (suspended, stuck) gets silence in its place, up to
// this far behind now, so that frames arriving late can still take their place.
constexpr int64_t kStallUs = 500000;
constexpr int64_t kStallLagUs = 250000;
// Sound kept from before the clock starts: more than a block's way from the server, so the
// block holding the clock's start is never dropped; what is older never reaches the track.
constexpr int64_t kPrerollUs = 500000;
// How often a lost source is tried again (a connection attempt is cheap when nothing answers).
constexpr int64_t kReconnectUs = 1000000;
} // namespace

PulseRecordingAudio::PulseRecordingAudio(std::string source, QString label, Format format,
                                         Lost extraLost)
    : m_source(std::move(source)), m_label(std::move(label)), m_format(format),
      m_extraLost(std::move(extraLost)) {}

PulseRecordingAudio::~PulseRecordingAudio() {
    stop();
}

void PulseRecordingAudio::prepare() {
    if (m_prepared)
        return;
    m_prepared = true;
    m_lastDataUs = RecordingClock::steadyNowUs();
    QString why;
    if (!openStream(why))
        markLost(why);
}

bool PulseRecordingAudio::start(const RecordingClock &clock, Deliver deliver, Lost lost) {
    {
        std::lock_guard lock(m_mutex);
        if (m_running || m_aligner)
            return false; // one recording per object
    }
    prepare();
    {
        std::lock_guard lock(m_mutex);
        m_clock = &clock;
        m_deliver = std::move(deliver);
        m_lost = std::move(lost);
        m_aligner = std::make_unique<AudioAligner>(
            clock, m_format.sampleRate, m_format.channels,
            [this](const int16_t *samples, int frames) { m_deliver(samples, frames); });
        m_running = true;
        // The aligner keeps only what was captured from the clock's start on.
        for (const Block &b : m_preroll)
            m_aligner->push(b.firstUs, b.samples.empty() ? nullptr : b.samples.data(), b.frames);
        m_preroll.clear();
        if (!m_pendingLost.isEmpty()) {
            if (m_lost)
                m_lost(m_pendingLost);
            if (m_extraLost)
                m_extraLost(m_pendingLost);
            m_pendingLost.clear();
        }
    }
    m_lastAttemptUs = RecordingClock::steadyNowUs();
    m_silence = std::jthread([this](std::stop_token stop) { silenceLoop(stop); });
    return true;
}

void PulseRecordingAudio::takeStamped(int64_t firstUs, const int16_t *samples, int frames) {
    std::lock_guard lock(m_mutex);
    if (m_running) {
        if (!m_isLost)
            m_aligner->push(firstUs, samples, frames);
        return;
    }
    if (m_aligner)
        return; // stopped
    Block b{firstUs, {}, frames};
    if (samples)
        b.samples.assign(samples, samples + size_t(frames) * size_t(m_format.channels));
    m_preroll.push_back(std::move(b));
    m_prerollFrames += frames;
    const int64_t most = kPrerollUs * m_format.sampleRate / 1000000;
    while (m_preroll.size() > 1 && m_prerollFrames - m_preroll.front().frames >= most) {
        m_prerollFrames -= m_preroll.front().frames;
        m_preroll.pop_front();
    }
}

bool PulseRecordingAudio::openStream(QString &why) {
    // Without a device at Record (no sound server then) the server's default source is
    // recorded once one appears.
    const bool anySource = m_source.empty();
    if (anySource)
        why = QStringLiteral("No sound input device is available; the recording has no sound.");
    const QString gone =
        QStringLiteral("The sound device \"%1\" is not available; the recording goes on "
                       "without sound.")
            .arg(m_label);
    if (!anySource)
        why = gone;
    m_pulse = std::make_unique<PulseConnection>("Orvanta Capturo recording");
    if (!m_pulse->ready())
        return false;
    m_pulse->onStateChange([this, gone](pa_context_state_t s) {
        if (!PA_CONTEXT_IS_GOOD(s))
            markLost(gone);
    });

    PaLoopLock lock(m_pulse->loop());
    pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, uint32_t(m_format.sampleRate),
                              uint8_t(m_format.channels)};
    pa_channel_map map;
    pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream.reset(pa_stream_new(m_pulse->context(), "Recording", &sampleSpec, &map));
    if (!m_stream)
        return false;
    pa_stream *s = m_stream.get();
    pa_stream_set_state_callback(s, &PulseRecordingAudio::streamState, this);
    pa_stream_set_read_callback(s, &PulseRecordingAudio::streamRead, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentUs, &sampleSpec));
    // DONT_MOVE: when the chosen source vanishes the server must not quietly record another one;
    // the stream fails instead and the track goes on as silence.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const int frameBytes = 2 * m_format.channels;
    m_readBytes = 0;
    m_lastRequestUs = -1;
    m_reportPending = false;
    m_stamper = std::make_unique<CaptureStamper>(
        int64_t(m_format.sampleRate) * frameBytes, frameBytes,
        [this](int64_t firstUs, const int16_t *samples, int frames) {
            takeStamped(firstUs, samples, frames);
        });
    if (pa_stream_connect_record(s, anySource ? nullptr : m_source.c_str(), &attr, flags) < 0)
        return false;
    m_pulse->waitLocked([s] {
        const pa_stream_state_t st = pa_stream_get_state(s);
        return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
    });
    if (pa_stream_get_state(s) != PA_STREAM_READY)
        return false;
    m_streamReady = true;
    return true;
}

void PulseRecordingAudio::closeStream() {
    m_streamReady = false;
    if (m_pulse) {
        {
            PaLoopLock lock(m_pulse->loop());
            m_stream.reset();
        }
        m_pulse.reset();
    }
    m_stamper.reset();
}

void PulseRecordingAudio::reconnect() {
    closeStream();
    QString why;
    if (!openStream(why))
        return;
    const QString message =
        m_label.isEmpty()
            ? QStringLiteral("Sound is being recorded again.")
            : QStringLiteral("The sound device \"%1\" is back; sound is being recorded again.")
                  .arg(m_label);
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return;
    // The track was carried on as silence up to about now; the source's sound takes its
    // place from its own stamps on (the aligner realigns after silence).
    m_lastDataUs = RecordingClock::steadyNowUs();
    m_isLost = false;
    if (m_restored)
        m_restored(message);
}

void PulseRecordingAudio::streamState(pa_stream *stream, void *self) {
    auto *r = static_cast<PulseRecordingAudio *>(self);
    if (r->m_streamReady && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        r->markLost(QStringLiteral("The sound device \"%1\" is no longer available; the "
                                   "recording goes on without sound.")
                        .arg(r->m_label));
    pa_threaded_mainloop_signal(r->m_pulse->loop(), 0);
}

void PulseRecordingAudio::streamRead(pa_stream *, size_t, void *self) {
    static_cast<PulseRecordingAudio *>(self)->readAvailable();
}

void PulseRecordingAudio::readAvailable() {
    pa_stream *s = m_stream.get();
    if (!s || pa_stream_get_state(s) != PA_STREAM_READY)
        return;
    const size_t frameBytes = size_t(2 * m_format.channels);
    requestReport();
    while (pa_stream_readable_size(s) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            break;
        // Fallback stamp, for when the server sends no timing report: the client library's
        // latency of a record stream is the age of the oldest frame not yet read, which is the
        // first frame of what peek just returned (for a monitor: when it was played).
        const int64_t now = RecordingClock::steadyNowUs();
        int64_t fallback = now;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(s, &latency, &negative) == 0)
            fallback = negative ? now + int64_t(latency) : now - int64_t(latency);
        m_stamper->add(now, m_readBytes, static_cast<const int16_t *>(data),
                       int(bytes / frameBytes), fallback);
        m_readBytes += int64_t(bytes);
        m_lastDataUs = now;
        pa_stream_drop(s);
    }
}

void PulseRecordingAudio::requestReport() {
    pa_stream *s = m_stream.get();
    const int64_t now = RecordingClock::steadyNowUs();
    if (!s || m_reportPending ||
        (m_lastRequestUs >= 0 && now - m_lastRequestUs < kReportIntervalUs))
        return;
    if (pa_operation *o =
            pa_stream_update_timing_info(s, &PulseRecordingAudio::reportReceived, this)) {
        pa_operation_unref(o);
        m_reportPending = true;
        m_lastRequestUs = now;
    }
}

void PulseRecordingAudio::reportReceived(pa_stream *stream, int success, void *self) {
    auto *r = static_cast<PulseRecordingAudio *>(self);
    r->m_reportPending = false;
    const pa_timing_info *t = success ? pa_stream_get_timing_info(stream) : nullptr;
    // Only a report taken once sound flowed places it (see CaptureStamper).
    if (!t || t->write_index_corrupt || t->write_index <= 0 || !r->m_stamper)
        return;
    // The stream position being captured when the server answered: what it had queued for
    // us, plus what sat in the device, plus the answer's way here; a monitor's frames are
    // captured when they are played, the output's latency after they were queued.
    const int64_t bytesPerSecond = int64_t(r->m_format.sampleRate) * 2 * r->m_format.channels;
    const int64_t position = t->write_index * 1000000 / bytesPerSecond + int64_t(t->source_usec) +
                             int64_t(t->transport_usec) - int64_t(t->sink_usec);
    r->m_stamper->report(RecordingClock::steadyNowUs(), position);
}

void PulseRecordingAudio::markLost(const QString &reason) {
    if (m_isLost.exchange(true))
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running) {
            if (!m_aligner)
                m_pendingLost = reason; // prepared, not started: told at start()
            return;
        }
        if (m_lost)
            m_lost(reason);
        if (m_extraLost)
            m_extraLost(reason);
    }
    m_wake.notify_all();
}

void PulseRecordingAudio::silenceLoop(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        m_wake.wait_for(lock, stop, kSilenceTick, [] { return false; });
        if (stop.stop_requested() || !m_running)
            break;
        const int64_t now = RecordingClock::steadyNowUs();
        if (m_isLost)
            m_aligner->fillSilenceTo(now);
        else if (now - m_lastDataUs > kStallUs)
            m_aligner->fillSilenceTo(now - kStallLagUs);
        if (m_isLost && now - m_lastAttemptUs >= kReconnectUs) {
            m_lastAttemptUs = now;
            // Opening waits for the server; the capture callbacks of the old stream take the
            // mutex, so it is free meanwhile.
            lock.unlock();
            reconnect();
            lock.lock();
        }
    }
}

void PulseRecordingAudio::stop() {
    // The silence thread first: it may be opening the source again.
    m_wake.notify_all();
    if (m_silence.joinable()) {
        m_silence.request_stop();
        m_silence.join();
    }
    if (m_pulse && m_stream) {
        PaLoopLock lock(m_pulse->loop());
        readAvailable(); // what the server already holds still belongs to the track
        if (m_stamper)
            m_stamper->flush();
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            // The track ends where the clock stands, so sound and picture end together.
            m_aligner->fillSilenceTo(RecordingClock::steadyNowUs());
            m_running = false;
            if (m_aligner->jumps() > 0)
                std::fprintf(stderr, "capturo engine: the sound was put back in step %d times\n",
                             m_aligner->jumps());
        }
        m_preroll.clear();
    }
    closeStream();
}
