// Two sound sources mixed into one track: a 440 Hz tone played into one null sink, an 880 Hz
// tone into another, both monitors recorded; the decoded file is searched for each pitch.
#include "AudioFileProbe.h"
#include "AudioTestSupport.h"
#include "TVideoGrabber.h"

#include <QTemporaryDir>
#include <cmath>

using namespace audiotest;

namespace {

// Power of one frequency in seconds [from, to) of the decoded track (Goertzel), in dB of a
// full-scale sine; -200 for an empty stretch.
double pitchDb(const Probe &p, double hz, double from, double to) {
    const size_t a = size_t(std::max(0.0, from) * p.sampleRate);
    const size_t b = std::min(p.mono.size(), size_t(std::max(0.0, to) * p.sampleRate));
    if (b <= a + 100)
        return -200;
    const double w = 2 * M_PI * hz / p.sampleRate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = a; i < b; ++i) {
        const double s0 = p.mono[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    const double amplitude = 2 * std::sqrt(std::max(0.0, power)) / double(b - a);
    return amplitude > 0 ? 20 * std::log10(amplitude) : -200;
}

struct MixCase {
    const char *name;
    bool secondOn;          // "Also record from:" ticked
    bool sameDevice;        // the second device is the first one again
    int unloadAfter2s;      // 0: none; 1 or 2: that source's sink is removed 2 s in
    bool secondGoneAtStart; // the second device vanished before Record
};

const MixCase kMixCases[] = {
    {"both sources mixed", true, false, 0, false},
    {"the first source unplugged midway", true, false, 1, false},
    {"the second source unplugged midway", true, false, 2, false},
    {"the second source gone before Record", true, false, 0, true},
    {"the same device twice", true, true, 0, false},
    {"second source off", false, false, 0, false},
};

} // namespace

TEST(AudioMixRecording, TrackHoldsBothPitchesAndGoesOnWhenOneSourceVanishes) {
    QTemporaryDir dir;
    const QString low = dir.filePath(QStringLiteral("440.wav"));
    const QString high = dir.filePath(QStringLiteral("880.wav"));
    writeTone(low, 10.0, 48000, 440, 12000);
    writeTone(high, 10.0, 48000, 880, 12000);
    constexpr double kSeconds = 5;
    for (const MixCase &c : kMixCases) {
        SCOPED_TRACE(c.name);
        TestSink monitor(QStringLiteral("mixlow")), mic(QStringLiteral("mixhigh"));
        ASSERT_TRUE(monitor.loaded() && mic.loaded());
        monitor.settle();
        mic.settle();
        TVideoGrabber g;
        const QString file = dir.filePath(QStringLiteral("mix.avi"));
        QFile::remove(file);
        g.SetVideoSource(vs_ScreenRecording);
        g.UseNearestVideoSize(160, 120, false);
        g.SetCropping_Width(160);
        g.SetCropping_Height(120);
        g.SetCropping_Enabled(true);
        g.SetFrameRate(15);
        g.SetCompressionType(ct_AudioVideo);
        g.SetRecordingFileName(file);
        const int pcm =
            lineIndex(g.GetAudioCompressors(), QStringLiteral("PCM 16-bit (uncompressed)"));
        ASSERT_GE(pcm, 0);
        g.SetAudioCompressor(pcm);
        const int first = lineIndex(g.GetAudioDevices(), monitor.monitorLabel());
        const int second = lineIndex(g.GetAudioDevices(), mic.monitorLabel());
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        g.SetAudioDevice(first);
        g.SetAudioRecording(true);
        g.SetSecondAudioDevice(c.sameDevice ? first : second);
        g.SetSecondAudioRecording(c.secondOn);
        // The sources open ahead of Record, as the countdown opens them: a monitor's stream has
        // nothing from before it connected, and connecting can take a second on a busy machine.
        g.PrepareAudioRecording();

        Player lowTone(monitor.sink(), low), highTone(mic.sink(), high);
        QThread::msleep(300);
        if (c.secondGoneAtStart) {
            mic.unload();
            waitProcessingEvents(500); // the engine hears that the device went
        }
        ASSERT_TRUE(g.StartRecording());
        if (c.unloadAfter2s) {
            waitProcessingEvents(2000);
            (c.unloadAfter2s == 1 ? monitor : mic).unload();
            waitProcessingEvents(int(kSeconds * 1000) - 2000);
        } else {
            waitProcessingEvents(int(kSeconds * 1000));
        }
        ASSERT_TRUE(g.StopRecording());

        const Probe p = probeFile(file);
        ASSERT_TRUE(p.opened && p.hasAudio && p.hasVideo);
        const double end = p.audioSeconds();
        // One continuous track as long as the picture, whatever went away.
        EXPECT_NEAR(end, p.videoSeconds(), 0.2);
        const double lowEarly = pitchDb(p, 440, 0.5, 1.8), highEarly = pitchDb(p, 880, 0.5, 1.8);
        const double lowLate = pitchDb(p, 440, 2.5, end - 0.1);
        const double highLate = pitchDb(p, 880, 2.5, end - 0.1);
        std::printf("[ figures ] %-38s 440 Hz %.1f / %.1f dB, 880 Hz %.1f / %.1f dB\n", c.name,
                    lowEarly, lowLate, highEarly, highLate);
        // A tone at 12000 of 32767 reads about -9 dB; one that is not there, below -50 dB.
        const bool secondHeard = c.secondOn && !c.sameDevice && !c.secondGoneAtStart;
        EXPECT_GT(lowEarly, -15);
        EXPECT_NEAR(lowEarly, -8.7, 2.0) << "one source alone keeps its level";
        EXPECT_EQ(highEarly > -30, secondHeard);
        EXPECT_LT(highEarly, secondHeard ? 0.0 : -50.0);
        EXPECT_EQ(lowLate > -30, c.unloadAfter2s != 1);
        EXPECT_EQ(highLate > -30, secondHeard && c.unloadAfter2s != 2);
        // Continuous: the source that stayed is there in every half second to the end.
        if (c.unloadAfter2s) {
            for (double t = 2.5; t + 0.5 < end; t += 0.5)
                EXPECT_GT(pitchDb(p, c.unloadAfter2s == 1 ? 880 : 440, t, t + 0.5), -15)
                    << "at " << t << " s";
        }
    }
}
