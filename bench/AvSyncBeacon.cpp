#include "AvSyncBeacon.h"
#include "AudioSyncSupport.h"
#include "PresentedFlash.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <thread>

namespace {
// The bursts' stream asks for this much buffer: small, so a burst is heard soon after it is
// written; the flash follows the stream's own playback clock either way.
constexpr int kBufferMs = 40;

int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where bursts of `hz` begin in the decoded sound, seconds: the tone's amplitude over a sliding
// 5 ms window (demodulated and summed, so other pitches, like another beacon's, stay out) rises
// linearly through a burst's first window; its crossing of half the burst's amplitude (16000
// of full scale) is half a window after the onset. A burst counts after 0.3 s without the tone.
std::vector<double> toneOnsets(const audiotest::Probe &p, double hz) {
    std::vector<double> onsets;
    if (p.sampleRate <= 0)
        return onsets;
    const int n = std::max(8, p.sampleRate / 200);
    const double w = 2 * M_PI * hz / p.sampleRate;
    constexpr double kHalf = 0.5 * 16000 / 32768.0, kQuiet = 0.05;
    std::vector<std::complex<double>> ring(static_cast<size_t>(n));
    std::complex<double> sum;
    int64_t quiet = 0, quietBefore = 0; // samples without the tone, now and before it rose
    bool on = false;
    for (size_t i = 0; i < p.mono.size(); ++i) {
        const std::complex<double> y = double(p.mono[i]) * std::polar(1.0, -w * double(i));
        sum += y - ring[i % size_t(n)];
        ring[i % size_t(n)] = y;
        const double amplitude = 2 * std::abs(sum) / n;
        if (amplitude < kQuiet) {
            on = false;
            ++quiet;
            continue;
        }
        if (quiet > 0)
            quietBefore = quiet;
        quiet = 0;
        if (!on && amplitude > kHalf) {
            if (quietBefore >= int64_t(0.3 * p.sampleRate))
                onsets.push_back((double(i) - n / 2.0) / p.sampleRate);
            on = true;
            quietBefore = 0;
        }
    }
    return onsets;
}

QString pactl(const QStringList &args, bool *ok = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool done = p.waitForFinished(10000);
    if (ok)
        *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
} // namespace

AvSyncBeacon::AvSyncBeacon(int x, int y, int w, int h, int tag, double hz, AvSyncBeacon *lead,
                           double after)
    : m_x(x), m_y(y), m_w(w), m_h(h), m_tag(tag), m_hz(hz), m_lead(lead), m_after(after) {
    const qint64 pid = QCoreApplication::applicationPid();
    m_sink = m_tag ? QStringLiteral("capturo_bench%1_%2").arg(m_tag).arg(pid)
                   : QStringLiteral("capturo_bench_%1").arg(pid);
}

AvSyncBeacon::~AvSyncBeacon() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    m_player.reset();
    m_window.reset();
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

QString AvSyncBeacon::monitorLabel() const {
    return QStringLiteral("Monitor of ") + description();
}

QString AvSyncBeacon::monitorSource() const {
    return m_sink + QStringLiteral(".monitor");
}

bool AvSyncBeacon::start() {
    bool ok = false;
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + m_sink, QStringLiteral("rate=48000"),
                      QStringLiteral("channels=2"),
                      QStringLiteral("sink_properties=device.description=") + description()},
                     &ok);
    if (!ok) {
        m_module.clear();
        m_error = QStringLiteral("could not load a null sink (pactl load-module)");
        return false;
    }
    if (!m_presented)
        m_window = std::make_unique<audiotest::FlashWindow>(m_x, m_y, m_w, m_h);
    if (m_window && !m_window->ok()) {
        m_error = QStringLiteral("could not open the flash window");
        return false;
    }
    // Behind a lead: no bursts until they are placed against the lead's below.
    m_player =
        std::make_unique<audiotest::BurstPlayer>(m_sink, kBufferMs, m_hz, m_lead ? 1e6 : 0.0);
    if (!m_player->playing()) {
        m_error = QStringLiteral("could not play into the null sink");
        return false;
    }
    // A null sink nobody played to renders up to 2 s ahead; the first bursts wait that out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto playing = [&](double upTo) {
        while (m_player->seconds() < upTo) {
            if (std::chrono::steady_clock::now() > end) {
                m_error = QStringLiteral("the bursts' stream does not play");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    if (m_lead) {
        if (!playing(2.6))
            return false;
        // The lead's burst k plays at its stream time 0.5 + k, which is ours plus `ours - its`
        // now; ours follow `m_after` later, from a whole second ahead of what is written.
        const double its = m_lead->m_player->seconds(), ours = m_player->seconds();
        const double delta = ours - its;
        const double k = std::ceil(ours + 1.0 - delta - m_after);
        m_player->setShift(delta + m_after + k);
    }
    m_thread = std::jthread([this](std::stop_token st) {
        while (!st.stop_requested())
            run();
    });
    return playing(m_player->startOf(0) + 2.1);
}

// One step of the beacon: white when a burst begins to play, black 200 ms later.
void AvSyncBeacon::run() {
    if (m_presented) {
        stepPresented();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        return;
    }
    const double s = m_player->seconds();
    if (s >= m_player->startOf(m_next)) {
        m_window->set(true);
        const double now = m_player->seconds();
        const double late = std::max(now, s) - m_player->startOf(m_next);
        {
            std::lock_guard lk(m_mx);
            m_flashes.push_back({steadyUs(), late});
        }
        m_white = true;
        ++m_next;
    } else if (m_white && s >= m_player->startOf(m_next - 1) + 0.2) {
        m_window->set(false);
        m_white = false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// The same step on a square that tells later when its frame was shown: the burst's beginning is
// noted on the steady clock now, the flash's moment when the window's answer comes.
void AvSyncBeacon::stepPresented() {
    const double s = m_player->seconds();
    const int64_t now = steadyUs();
    if (s >= m_player->startOf(m_next)) {
        const int64_t began = now - int64_t((s - m_player->startOf(m_next)) * 1e6);
        {
            std::lock_guard lk(m_mx);
            m_flashes.push_back({-1, 0, began});
        }
        m_presented->show(m_next);
        m_white = true;
        ++m_next;
    } else if (m_white && s >= m_player->startOf(m_next - 1) + 0.2) {
        m_presented->hide();
        m_white = false;
    }
    for (const PresentedFlash::Report &r : m_presented->reports()) {
        std::lock_guard lk(m_mx);
        if (r.n < 0 || size_t(r.n) >= m_flashes.size() || r.shownUs < 0)
            continue;
        Flash &f = m_flashes[size_t(r.n)];
        if (f.steadyUs >= 0)
            continue; // the first frame that showed it counts
        f.steadyUs = r.shownUs;
        f.late = double(r.shownUs - f.burstUs) / 1e6;
    }
}

QString AvSyncBeacon::description() const {
    const qint64 pid = QCoreApplication::applicationPid();
    return m_tag ? QStringLiteral("CapturoBench%1x%2").arg(m_tag).arg(pid)
                 : QStringLiteral("CapturoBench%1").arg(pid);
}

int AvSyncBeacon::underflows() const {
    return m_player ? m_player->underflows() : 0;
}

double AvSyncBeacon::worstLate() const {
    std::lock_guard lk(m_mx);
    double worst = 0;
    for (const Flash &f : m_flashes)
        if (f.steadyUs >= 0)
            worst = std::max(worst, f.late);
    return worst;
}

double AvSyncBeacon::medianLate() const {
    std::vector<double> late;
    {
        std::lock_guard lk(m_mx);
        for (const Flash &f : m_flashes)
            if (f.steadyUs >= 0)
                late.push_back(f.late);
    }
    if (late.empty())
        return 0;
    std::nth_element(late.begin(), late.begin() + long(late.size() / 2), late.end());
    return late[late.size() / 2];
}

int AvSyncBeacon::unseenFlashes() const {
    std::lock_guard lk(m_mx);
    return int(std::count_if(m_flashes.begin(), m_flashes.end(),
                             [](const Flash &f) { return f.steadyUs < 0; }));
}

bool AvSyncBeacon::saveFlashes(const std::string &path) const {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    std::lock_guard lk(m_mx);
    for (const Flash &f : m_flashes) {
        const int64_t began = f.burstUs >= 0 ? f.burstUs : f.steadyUs - int64_t(f.late * 1e6);
        std::fprintf(out, "burst_us=%lld shown_us=%lld\n", static_cast<long long>(began),
                     static_cast<long long>(f.steadyUs));
    }
    return std::fclose(out) == 0;
}

AvSyncBeacon::Measured AvSyncBeacon::measure(const QString &file, int originX, int originY,
                                             int64_t startedUs, bool gapsAreRepeats,
                                             bool roughStart) const {
    const audiotest::Probe p = audiotest::probeFile(file, spotX() - originX, spotY() - originY);
    if (!p.hasAudio || !p.hasVideo)
        return {};
    std::vector<Flash> flashes;
    {
        std::lock_guard lk(m_mx);
        flashes = m_flashes;
    }
    // A flash whose frame was never known to show stands at its burst's beginning: it is still
    // the one found for its place in the file, and that place is left out (its lateness is not
    // known). Flashes drawn on X11 are all known.
    auto when = [](const Flash &f) { return f.steadyUs >= 0 ? f.steadyUs : f.burstUs; };
    // The flash drawn nearest to the file's moment `at` (the recording has no pauses here).
    auto flashAt = [&](double at) -> const Flash * {
        if (startedUs < 0)
            return nullptr;
        const int64_t us = startedUs + int64_t(at * 1e6);
        const Flash *best = nullptr;
        for (const Flash &f : flashes)
            if (!best || std::llabs(when(f) - us) < std::llabs(when(*best) - us))
                best = &f;
        return best && std::llabs(when(*best) - us) < 400000 ? best : nullptr;
    };
    auto unknown = [&](double at) {
        const Flash *f = flashAt(at);
        return f && f->steadyUs < 0;
    };
    Measured m;
    const std::vector<double> onsets = toneOnsets(p, m_hz);
    if (roughStart && startedUs >= 0) {
        // Each burst in the file against the nearest beginning of a burst (a second apart, so a
        // launch under half a second early still finds the right one); the median shift places
        // the file.
        std::vector<int64_t> shifts;
        for (double o : onsets) {
            const int64_t us = startedUs + int64_t(o * 1e6);
            int64_t best = -1;
            for (const Flash &f : flashes) {
                const int64_t began =
                    f.steadyUs >= 0 ? f.steadyUs - int64_t(f.late * 1e6) : f.burstUs;
                if (best < 0 || std::llabs(began - us) < std::llabs(best - us))
                    best = began;
            }
            if (best >= 0 && std::llabs(best - us) < 500000)
                shifts.push_back(best - us);
        }
        if (!shifts.empty()) {
            std::nth_element(shifts.begin(), shifts.begin() + long(shifts.size() / 2),
                             shifts.end());
            startedUs += shifts[shifts.size() / 2];
        }
    }
    std::vector<double> seen = audiotest::flashOnsets(p, [&](int64_t) { return !gapsAreRepeats; });
    std::erase_if(seen, unknown);
    m.pairs = audiotest::pairFlashesWithBursts(seen, onsets, [&](double at, size_t) {
        const Flash *f = flashAt(at);
        return f ? f->late : 0.0;
    });
    // Where each burst sits in the file against when it began to play, on the steady clock:
    // free of the pictures' quantisation, up to a constant (the start is known only roughly).
    for (double o : onsets)
        if (const Flash *f = flashAt(o); f && f->steadyUs >= 0)
            m.sound.push_back({o, o - (double(f->steadyUs - startedUs) / 1e6 - f->late)});
    return m;
}
