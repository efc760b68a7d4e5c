/*
 * Joins two sources into one track by pairing their frames by count. Each source delivers into
 * take(), which queues the frames; mixAvailable() sends the length both queues share through the
 * limiter and on to the deliver callback. When one source gets too far ahead, its surplus goes out
 * against silence and the late frames of the other are dropped, so later frames still pair up. If
 * the second source fails to open, the first passes through unmixed. The queues, debts and flags
 * used for mixing are guarded by m_mutex.
 */
#include "MixedRecordingAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The format is read from first before the body moves it away. Both sources must deliver this
// format, since both queues are cut by its channel count.
MixedRecordingAudio::MixedRecordingAudio(std::unique_ptr<RecordingAudio> first,
                                         std::unique_ptr<RecordingAudio> second,
                                         QString secondLabel)
    : m_secondLabel(std::move(secondLabel)), m_format(first->format()),
      m_limiter(m_format.sampleRate, m_format.channels) {
    m_sources[0] = std::move(first);
    m_sources[1] = std::move(second);
}

MixedRecordingAudio::~MixedRecordingAudio() {
    stop();
}

void MixedRecordingAudio::prepare() {
    m_sources[0]->prepare();
    m_sources[1]->prepare();
}

void MixedRecordingAudio::setRestored(Restored restored) {
    m_sources[0]->setRestored(restored);
    m_sources[1]->setRestored(std::move(restored));
}

bool MixedRecordingAudio::start(const RecordingClock &clock, Deliver deliver, Lost lost) {
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return false;
        // The callbacks and m_running are set before any source starts, because take() drops every
        // block that arrives while m_running is false.
        m_deliver = std::move(deliver);
        m_lost = std::move(lost);
        m_running = true;
    }
    const auto forward = [this](const QString &reason) {
        // Under a source's own lock; m_lost is set before any source starts.
        if (m_lost)
            m_lost(reason);
    };
    if (!m_sources[0]->start(
            clock, [this](const int16_t *s, int n) { take(0, s, n); }, forward)) {
        std::lock_guard lock(m_mutex);
        m_running = false;
        return false;
    }
    // A failure while the second source starts is its failure to open, not a loss.
    m_secondStarting = true;
    const bool secondUp = m_sources[1]->start(
        clock, [this](const int16_t *s, int n) { take(1, s, n); },
        [this, forward](const QString &reason) {
            if (m_secondStarting) {
                std::lock_guard lock(m_mutex);
                m_secondFailure = reason; // read once start() returned
            } else {
                forward(reason);
            }
        });
    m_secondStarting = false;
    QString failure;
    {
        std::lock_guard lock(m_mutex);
        failure = m_secondFailure;
    }
    if (!secondUp || !failure.isEmpty()) {
        std::fprintf(stderr,
                     "capturo engine: the second sound source \"%s\" could not be opened; "
                     "recording the first one alone%s%s\n",
                     qPrintable(m_secondLabel), failure.isEmpty() ? "" : ": ", qPrintable(failure));
        // Stopped before the mutex is taken: a stopping source may still deliver its last blocks
        // through take(), which needs that mutex.
        if (secondUp)
            m_sources[1]->stop();
        std::lock_guard lock(m_mutex);
        m_alone = true;
        m_pending[1].clear();
        // With m_alone set, this sends what the first source had queued while waiting for the
        // second.
        mixAvailable(false);
    }
    return true;
}

void MixedRecordingAudio::take(int which, const int16_t *samples, int frames) {
    std::lock_guard lock(m_mutex);
    if (!m_running || frames <= 0 || (which == 1 && m_alone))
        return;
    const int ch = m_format.channels;
    // Pays off frames already replaced by silence: with 300 owed, a block of 480 loses its first
    // 300 frames and queues 180.
    int skip = int(std::min<int64_t>(m_owed[which], frames));
    m_owed[which] -= skip;
    std::vector<int16_t> &q = m_pending[which];
    q.insert(q.end(), samples + size_t(skip) * ch, samples + size_t(frames) * ch);
    mixAvailable(false);
}

// Call with m_mutex held. Nothing is erased until the end, as the pointers passed to hand() point
// into the queues.
void MixedRecordingAudio::mixAvailable(bool final) {
    const int ch = m_format.channels;
    std::vector<int16_t> &a = m_pending[0];
    std::vector<int16_t> &b = m_pending[1];
    if (m_alone) {
        if (!a.empty())
            hand(a.data(), nullptr, int(a.size() / size_t(ch)));
        a.clear();
        return;
    }
    const int64_t haveA = int64_t(a.size()) / ch, haveB = int64_t(b.size()) / ch;
    int64_t both = std::min(haveA, haveB);
    if (both > 0)
        hand(a.data(), b.data(), int(both));
    // A track far ahead of the other (or all that is left at the end) goes out against silence;
    // the other owes those frames and drops them when they come after all.
    const int64_t maxLead = final ? 0 : int64_t(kMaxLeadSeconds) * m_format.sampleRate;
    int64_t extra = 0;
    if (std::max(haveA, haveB) - both > maxLead) {
        // Only the part beyond the allowed lead goes out; the rest stays queued for the other
        // source. At the end the allowance is 0: with 1000 and 700 frames queued, 700 are mixed,
        // 300 go out against silence and the shorter side owes 300.
        extra = std::max(haveA, haveB) - both - maxLead;
        const int lead = haveA > haveB ? 0 : 1;
        hand(m_pending[lead].data() + size_t(both) * ch, nullptr, int(extra));
        m_owed[1 - lead] += extra;
    }
    const auto consume = [&](std::vector<int16_t> &q, int64_t n) {
        q.erase(q.begin(), q.begin() + std::min<ptrdiff_t>(ptrdiff_t(q.size()), n * ch));
    };
    consume(a, both + (haveA > haveB ? extra : 0));
    consume(b, both + (haveB > haveA ? extra : 0));
}

// A null b stands for silence. When the second source leads, its samples arrive as a, so a is not
// tied to the first source. The deliver callback runs with m_mutex held and must not call back
// into start() or stop().
void MixedRecordingAudio::hand(const int16_t *a, const int16_t *b, int frames) {
    if (frames <= 0 || !m_deliver)
        return;
    if (m_alone) {
        m_deliver(a, frames); // one source passes unchanged
        return;
    }
    const int64_t t0 = RecordingClock::steadyNowUs();
    m_out.resize(size_t(frames) * m_format.channels);
    m_limiter.mix(a, b, m_out.data(), frames);
    m_mixUs += RecordingClock::steadyNowUs() - t0;
    m_mixed += frames;
    m_deliver(m_out.data(), frames);
}

// A repeated call, such as the destructor's after an explicit stop, returns at the first check.
void MixedRecordingAudio::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
    }
    // Each source ends its track where the clock stands; their last blocks come in here.
    for (auto &s : m_sources)
        if (s)
            s->stop();
    // m_running stays true and the mutex free until both sources have stopped, or take() would
    // drop or block their last blocks. Only then is the unequal tail flushed, so the track lasts
    // as long as the longer source.
    std::lock_guard lock(m_mutex);
    mixAvailable(true);
    m_running = false;
    if (std::getenv("CAPTURO_PROFILE") && m_mixed > 0)
        std::fprintf(stderr,
                     "capturo engine: mixing two sound sources took %.1f ms for %.1f s of sound "
                     "(%.3f %% of one core)\n",
                     m_mixUs / 1000.0, double(m_mixed) / m_format.sampleRate,
                     100.0 * m_mixUs / (1e6 * double(m_mixed) / m_format.sampleRate));
}
