// A recording's sound track captured from the test desktop's PulseAudio: a tone played into a
// null sink of the test's own and recorded from its monitor.
#include "AudioTestSupport.h"
#include "audio/AudioControl.h"

#include <QTemporaryDir>
#include <atomic>
#include <mutex>

using namespace audiotest;

namespace {

// Runs the recording's sound on a clock of the test's own and keeps what it delivers.
class Capture {
public:
    explicit Capture(AudioControl &audio) : m_audio(audio.createRecordingAudio()) {}

    bool start() {
        if (!m_audio)
            return false;
        m_clock.start();
        return m_audio->start(
            m_clock,
            [this](const int16_t *s, int frames) {
                std::lock_guard lock(m_mutex);
                if (m_stopped)
                    m_afterStop = true;
                m_track.insert(m_track.end(), s, s + size_t(frames) * channels());
            },
            [this](const QString &) { ++m_lost; });
    }
    // Media time at stop, in µs.
    int64_t stop() {
        const int64_t media = m_clock.mediaNowUs();
        m_audio->stop();
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        return media;
    }
    RecordingClock &clock() { return m_clock; }
    int channels() const { return m_audio->format().channels; }
    int rate() const { return m_audio->format().sampleRate; }
    int lost() const { return m_lost; }
    bool deliveredAfterStop() {
        QThread::msleep(100);
        std::lock_guard lock(m_mutex);
        return m_afterStop;
    }
    std::vector<int16_t> track() {
        std::lock_guard lock(m_mutex);
        return m_track;
    }
    int64_t frameAt(double seconds) const { return int64_t(seconds * rate()); }

private:
    std::unique_ptr<RecordingAudio> m_audio;
    RecordingClock m_clock;
    std::mutex m_mutex;
    std::vector<int16_t> m_track;
    bool m_stopped = false, m_afterStop = false;
    std::atomic<int> m_lost{0};
};

// The engine recording the monitor of `sink`, sound on.
void selectMonitor(AudioControl &audio, const TestSink &sink, int format = 0) {
    const int at = int(audio.devices().split(QLatin1Char('\n')).indexOf(sink.monitorLabel()));
    ASSERT_GE(at, 0);
    audio.setDevice(at);
    audio.setFormat(format);
    audio.setRecording(true);
}

// Decibels of 50 ms windows of the track from `from` to `to` seconds: the quietest one.
double quietestWindowDb(Capture &c, const std::vector<int16_t> &t, double from, double to) {
    double quietest = 0;
    for (double s = from; s + 0.05 <= to; s += 0.05)
        quietest = std::min(quietest, rmsDb(t, c.channels(), c.frameAt(s), c.frameAt(s + 0.05)));
    return quietest;
}

} // namespace

TEST(AudioCapture, ToneIsRecordedAlignedAndComplete) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 2.0);
    // 44.1 kHz stereo (the default) and a mono format of another rate.
    for (int format : {0, 3}) {
        SCOPED_TRACE(format);
        TestSink sink(QStringLiteral("tone%1").arg(format));
        sink.settle();
        ASSERT_TRUE(sink.loaded());
        AudioControl audio([] {});
        selectMonitor(audio, sink, format);
        Capture c(audio);
        ASSERT_TRUE(c.start());
        QThread::msleep(500);
        {
            Player player(sink.sink(), tone);
            QThread::msleep(2700);
        }
        const int64_t end = c.stop();
        const std::vector<int16_t> t = c.track();
        EXPECT_FALSE(c.deliveredAfterStop());
        EXPECT_EQ(c.lost(), 0);
        const double seconds = double(t.size() / size_t(c.channels())) / c.rate();
        std::printf("[ figures ] format %d: track %.3f s, clock %.3f s\n", format, seconds,
                    end / 1e6);
        // The track ends where the clock stood at stop.
        EXPECT_NEAR(seconds, end / 1e6, 0.04);
        // Silence before the tone, the tone well above the noise floor, silence after.
        int64_t onset = -1, offset = -1;
        const int64_t window = c.frameAt(0.01);
        for (int64_t f = 0; f + window <= int64_t(t.size()) / c.channels(); f += window) {
            if (rmsDb(t, c.channels(), f, f + window) > -40) {
                if (onset < 0)
                    onset = f;
                offset = f + window;
            }
        }
        ASSERT_GE(onset, 0) << "no tone in the track";
        const double toneSeconds = double(offset - onset) / c.rate();
        std::printf("[ figures ] tone heard from %.3f s for %.3f s\n", double(onset) / c.rate(),
                    toneSeconds);
        EXPECT_NEAR(toneSeconds, 2.0, 0.05); // no gap, nothing doubled
        EXPECT_GT(rmsDb(t, c.channels(), onset + window, offset - window), -20);
        EXPECT_LT(rmsDb(t, c.channels(), 0, c.frameAt(0.3)), -60);
    }
}

TEST(AudioCapture, PauseDropsWhatIsPlayedMeanwhileWithoutAGap) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 6.0);
    TestSink sink(QStringLiteral("pause"));
    sink.settle();
    ASSERT_TRUE(sink.loaded());
    AudioControl audio([] {});
    selectMonitor(audio, sink);
    Player player(sink.sink(), tone);
    QThread::msleep(400); // the tone is on before the recording starts
    Capture c(audio);
    ASSERT_TRUE(c.start());
    QThread::msleep(1000);
    c.clock().pause();
    QThread::msleep(1000);
    c.clock().resume();
    QThread::msleep(1000);
    const int64_t end = c.stop();
    const std::vector<int16_t> t = c.track();
    const double seconds = double(t.size() / size_t(c.channels())) / c.rate();
    // Two seconds of recording; the paused second is not in the track.
    EXPECT_NEAR(seconds, end / 1e6, 0.04);
    EXPECT_NEAR(seconds, 2.0, 0.2);
    // The tone runs through the whole track, across the pause point, with no silent window.
    const double quietest = quietestWindowDb(c, t, 0.1, seconds - 0.1);
    std::printf("[ figures ] quietest 50 ms window across the pause: %.1f dB\n", quietest);
    EXPECT_GT(quietest, -20);
}

TEST(AudioCapture, VanishedSourceGoesOnAsSilence) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 5.0);
    TestSink sink(QStringLiteral("gone"));
    sink.settle();
    ASSERT_TRUE(sink.loaded());
    AudioControl audio([] {});
    selectMonitor(audio, sink);
    auto player = std::make_unique<Player>(sink.sink(), tone);
    QThread::msleep(300);
    Capture c(audio);
    ASSERT_TRUE(c.start());
    QThread::msleep(1000);
    const double goneAt = c.clock().mediaNowUs() / 1e6;
    sink.unload();
    EXPECT_TRUE(waitFor([&] { return c.lost() > 0; }, 3000));
    QThread::msleep(1500);
    const int64_t end = c.stop();
    player.reset();
    const std::vector<int16_t> t = c.track();
    EXPECT_EQ(c.lost(), 1);
    EXPECT_FALSE(c.deliveredAfterStop());
    const double seconds = double(t.size() / size_t(c.channels())) / c.rate();
    // The track runs to the end of the recording: sound up to the loss, then silence.
    EXPECT_NEAR(seconds, end / 1e6, 0.04);
    EXPECT_GT(quietestWindowDb(c, t, 0.1, goneAt - 0.2), -20);
    EXPECT_LT(rmsDb(t, c.channels(), c.frameAt(goneAt + 0.3), c.frameAt(seconds)), -80);
}

TEST(AudioCapture, NoDeviceStillGivesASilentTrack) {
    TestSink sink(QStringLiteral("none"));
    ASSERT_TRUE(sink.loaded());
    AudioControl audio([] {});
    selectMonitor(audio, sink);
    sink.unload();
    ASSERT_TRUE(waitFor([&] { return audio.device() == -1; }));
    Capture c(audio);
    ASSERT_TRUE(c.start());
    EXPECT_TRUE(waitFor([&] { return c.lost() > 0; }, 1000));
    QThread::msleep(500);
    const int64_t end = c.stop();
    const std::vector<int16_t> t = c.track();
    EXPECT_NEAR(double(t.size() / size_t(c.channels())) / c.rate(), end / 1e6, 0.04);
    EXPECT_LT(rmsDb(t, c.channels(), 0, int64_t(t.size()) / c.channels()), -150);
}
