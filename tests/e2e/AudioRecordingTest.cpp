// Recordings with sound through the engine, checked by decoding the files: a tone played into a
// null sink of the test's own, recorded from its monitor together with the screen.
#include "AudioFileProbe.h"
#include "AudioSyncSupport.h"
#include "AudioTestSupport.h"
#include "TVideoGrabber.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>

using namespace audiotest;

namespace {

int lineIndex(const QString &lines, const QString &wanted) {
    return int(lines.split(QLatin1Char('\n')).indexOf(wanted));
}

void waitProcessingEvents(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A 320x240 screen recording at `fps` from the top left of the desktop.
void setUpScreen(TVideoGrabber &g, const QString &file, double fps) {
    g.SetVideoSource(vs_ScreenRecording);
    g.SetCropping_Enabled(false);
    g.UseNearestVideoSize(320, 240, false);
    g.SetCropping_Width(320);
    g.SetCropping_Height(240);
    g.SetCropping_X(0);
    g.SetCropping_Y(0);
    g.SetCropping_Outbounds(false);
    g.SetCropping_Enabled(true);
    g.SetFrameRate(fps);
    g.SetRecordingCanPause(true);
    g.SetCompressionMode(cm_CompressOnTheFly);
    g.SetCompressionType(ct_AudioVideo);
    g.SetRecordingFileName(file);
}

struct FileCase {
    const char *name;
    const char *file;       // the container follows the extension
    const char *compressor; // as the engine lists it
    const char *codec;      // what FFmpeg reads back; null: no sound stream
    bool sound;             // SetAudioRecording
    bool unloadMidway;      // the source vanishes 2 s in
    double codecSlack;      // seconds the codec's block framing may add or take at the end
};

const FileCase kFileCases[] = {
    {"MP3 in AVI", "a.avi", "LAME Audio Encoder", "mp3", true, false, 0.03},
    {"PCM in AVI", "b.avi", "PCM 16-bit (uncompressed)", "pcm_s16le", true, false, 0.0},
    // WMA 2 works in 2048-sample blocks and its decoded track comes out about 0.1 s short of
    // what was encoded (decoder delay plus the last block); measured, not the capture's doing.
    {"WMA 2 in WMV", "c.wmv", "Windows Media Audio 2", "wmav2", true, false, 0.15},
    {"sound off", "d.avi", "LAME Audio Encoder", nullptr, false, false, 0.0},
    {"source unloaded midway", "e.avi", "LAME Audio Encoder", "mp3", true, true, 0.03},
};

} // namespace

TEST(AudioRecording, FilesCarrySoundExactlyWhenAskedAndAsLongAsThePicture) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 8.0);
    constexpr double kFps = 30;
    for (const FileCase &c : kFileCases) {
        SCOPED_TRACE(c.name);
        TestSink sink(QStringLiteral("file"));
        ASSERT_TRUE(sink.loaded());
        sink.settle();
        TVideoGrabber g;
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        setUpScreen(g, file, kFps);
        const int device = lineIndex(g.GetAudioDevices(), sink.monitorLabel());
        ASSERT_GE(device, 0);
        g.SetAudioDevice(device);
        g.SetAudioRecording(c.sound);
        const int compressor =
            lineIndex(g.GetAudioCompressors(), QString::fromLatin1(c.compressor));
        if (compressor < 0) {
            GTEST_SKIP() << c.compressor << " is not in this FFmpeg build";
        }
        g.SetAudioCompressor(compressor);
        int lostSignals = 0;
        QObject::connect(&g, &TVideoGrabber::OnAudioDeviceLost, [&] { ++lostSignals; });

        Player player(sink.sink(), tone);
        QThread::msleep(300);
        ASSERT_TRUE(g.StartRecording());
        if (c.unloadMidway) {
            waitProcessingEvents(2000);
            sink.unload();
            waitProcessingEvents(3000);
        } else {
            waitProcessingEvents(5000);
        }
        ASSERT_TRUE(g.StopRecording());
        waitProcessingEvents(100);

        const Probe p = probeFile(file);
        ASSERT_TRUE(p.opened);
        ASSERT_TRUE(p.hasVideo);
        EXPECT_NEAR(p.videoSeconds(), 5.0, 0.5);
        EXPECT_EQ(lostSignals, c.unloadMidway ? 1 : 0);
        if (!c.codec) {
            EXPECT_FALSE(p.hasAudio);
            continue;
        }
        ASSERT_TRUE(p.hasAudio);
        EXPECT_EQ(p.audioCodec, c.codec);
        std::printf("[ figures ] %-24s video %.3f s, sound %.3f s, tone %.1f dB\n", c.name,
                    p.videoSeconds(), p.audioSeconds(), p.rmsDb(0.5, 1.5));
        // As long as the picture: within a frame, plus the sound codec's own framing, plus the
        // time the pipeline's stop spends ending the picture before it ends the sound (up to
        // 0.1 s measured on two busy cores; the sound ends where the clock stood then).
        EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1 / kFps + c.codecSlack + 0.1);
        // The tone, far above the noise floor (-90 dB), up to the end or to the loss.
        EXPECT_GT(p.rmsDb(0.5, 1.5), -25);
        if (c.unloadMidway)
            EXPECT_LT(p.rmsDb(2.6, p.audioSeconds() - 0.1), -80);
        else
            EXPECT_GT(p.rmsDb(p.audioSeconds() - 1.0, p.audioSeconds() - 0.1), -25);
    }
}

namespace {

// Onsets of the bursts in the decoded sound: the first loud sample after 300 ms of quiet.
std::vector<double> burstOnsets(const Probe &p) {
    std::vector<double> onsets;
    int64_t quiet = 0;
    for (size_t i = 0; i < p.mono.size(); ++i) {
        if (std::abs(p.mono[i]) > 0.1f) {
            if (quiet >= int64_t(0.3 * p.sampleRate))
                onsets.push_back(double(i) / p.sampleRate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

// Times of the frames in which the window turned white. Only onsets whose previous frame is the
// one just before count: when frames were skipped there, the flash's moment is not known.
std::vector<double> flashOnsets(const Probe &p) {
    std::vector<double> onsets;
    for (size_t i = 1; i < p.brightness.size(); ++i)
        if (p.brightness[i] > 128 && p.brightness[i - 1] <= 128 &&
            p.frameTimes[i] - p.frameTimes[i - 1] < 1.5 * p.frameDuration)
            onsets.push_back(p.frameTimes[i]);
    return onsets;
}

} // namespace

TEST(AudioRecording, BurstsAndFlashesStayTogetherAcrossPauseToTheEnd) {
    constexpr double kFps = 60; // a flash shows in the next frame: 17 ms at most
    struct SyncCase {
        const char *compressor;
    } cases[] = {{"PCM 16-bit (uncompressed)"}, {"LAME Audio Encoder"}};
    QTemporaryDir dir;
    for (const SyncCase &c : cases) {
        SCOPED_TRACE(c.compressor);
        TestSink sink(QStringLiteral("sync"));
        ASSERT_TRUE(sink.loaded());
        sink.settle();
        FlashWindow window(0, 0, 320, 240);
        ASSERT_TRUE(window.ok());
        TVideoGrabber g;
        const QString file = dir.filePath(QStringLiteral("sync.avi"));
        QFile::remove(file);
        setUpScreen(g, file, kFps);
        g.SetAudioDevice(lineIndex(g.GetAudioDevices(), sink.monitorLabel()));
        g.SetAudioRecording(true);
        const int compressor =
            lineIndex(g.GetAudioCompressors(), QString::fromLatin1(c.compressor));
        ASSERT_GE(compressor, 0);
        g.SetAudioCompressor(compressor);

        BurstPlayer player(sink.sink());
        ASSERT_TRUE(player.playing());
        // On the bursts' own clock: record 1.0-3.9 s, pause to 5.2 s, record to 8.0 s; so
        // bursts at 1.5, 2.5, 3.5 (start), 5.5, 6.5 (after the pause) and 7.5 s (end).
        enum { Waiting, Recording, Paused, Resumed } stage = Waiting;
        int next = 0;
        bool white = false;
        std::map<int, double> late;                // burst -> how late its flash was drawn
        const int recorded[] = {1, 2, 3, 5, 6, 7}; // the bursts inside the recording
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bursts stalled";
            const double s = player.seconds();
            if (s >= BurstPlayer::burstStart(next)) {
                window.set(true);
                // On a busy machine this thread may run late: how late the flash came is known.
                late[next] = player.seconds() - BurstPlayer::burstStart(next);
                white = true;
                ++next;
            } else if (white && s >= BurstPlayer::burstStart(next - 1) + 0.2) {
                window.set(false);
                white = false;
            }
            if (stage == Waiting && s >= 1.0) {
                ASSERT_TRUE(g.StartRecording());
                stage = Recording;
            } else if (stage == Recording && s >= 3.9) {
                g.PauseRecording();
                stage = Paused;
            } else if (stage == Paused && s >= 5.2) {
                g.ResumeRecording();
                stage = Resumed;
            } else if (stage == Resumed && s >= 8.0) {
                break;
            }
            QThread::usleep(500);
        }
        ASSERT_TRUE(g.StopRecording());

        const Probe p = probeFile(file, 160, 120);
        ASSERT_TRUE(p.hasAudio && p.hasVideo);
        const std::vector<double> flashes = flashOnsets(p), bursts = burstOnsets(p);
        EXPECT_EQ(bursts.size(), 6u);
        EXPECT_GE(flashes.size(), 4u); // of 6; a busy machine may skip the frame of one or two
        // Each segment has measured pairs: before the pause and after it.
        EXPECT_TRUE(!flashes.empty() && flashes.front() < 2.9 && flashes.back() > 2.9);
        ASSERT_EQ(bursts.size(), 6u);
        double worst = 0;
        for (double f : flashes) {
            size_t j = 0;
            for (size_t i = 1; i < bursts.size(); ++i)
                if (std::abs(bursts[i] - f) < std::abs(bursts[j] - f))
                    j = i;
            // burst minus flash, the flash taken at the moment it was due
            const double offset = bursts[j] - f + late[recorded[j]];
            std::printf("[ figures ] %s: flash at %.3f s (drawn %.1f ms late), burst %+.1f ms\n",
                        c.compressor, f, late[recorded[j]] * 1000, offset * 1000);
            worst = std::max(worst, std::abs(offset));
        }
        EXPECT_LT(worst, 0.040);
    }
}
