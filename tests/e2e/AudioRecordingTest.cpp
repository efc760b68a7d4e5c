// Recordings with sound through the engine, checked by decoding the files: a tone played into a
// null sink of the test's own, recorded from its monitor together with the screen.
#include "AudioFileProbe.h"
#include "AudioSyncSupport.h"
#include "AudioTestSupport.h"
#include "AvSyncAnalysis.h"
#include "TVideoGrabber.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>

using namespace audiotest;

namespace {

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
    const char *videoCompressor = nullptr; // as the engine lists it; null: the recommended
};

const FileCase kFileCases[] = {
    {"MP3 in AVI", "a.avi", "LAME Audio Encoder", "mp3", true, false, 0.03},
    {"PCM in AVI", "b.avi", "PCM 16-bit (uncompressed)", "pcm_s16le", true, false, 0.0},
    // WMA 2 works in 2048-sample blocks and its decoded track comes out about 0.1 s short of
    // what was encoded (decoder delay plus the last block); measured, not the capture's doing.
    {"WMA 2 in WMV", "c.wmv", "Windows Media Audio 2", "wmav2", true, false, 0.15},
    {"sound off", "d.avi", "LAME Audio Encoder", nullptr, false, false, 0.0},
    {"source unloaded midway", "e.avi", "LAME Audio Encoder", "mp3", true, true, 0.03},
    {"AAC in MP4", "f.mp4", "AAC", "aac", true, false, 0.03, "H.264 (x264)"},
    {"Opus in MKV", "g.mkv", "Opus", "opus", true, false, 0.03, "H.264 (x264)"},
    {"MKV, source unloaded midway", "h.mkv", "AAC", "aac", true, true, 0.03, "H.264 (x264)"},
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
        // The project's FFmpeg carries all three; a missing one is a broken install.
        ASSERT_GE(compressor, 0) << c.compressor << " is not in this FFmpeg build";
        g.SetAudioCompressor(compressor);
        if (c.videoCompressor) {
            const int video =
                lineIndex(g.GetVideoCompressors(), QString::fromLatin1(c.videoCompressor));
            ASSERT_GE(video, 0) << c.videoCompressor << " is not in this FFmpeg build";
            g.SetVideoCompressor(video);
        }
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

// Records the flash window with sound from `sink` while bursts play: on the bursts' own clock
// from `start` to `stop` seconds, paused from `pauseAt` to `resumeAt` (no pause when negative).
// Fills `pairs` with what the decoded file shows; `bursts` counts the bursts found in it.
// `device`: the engine's device to record, by default the sink's monitor; `bufferMs`: the
// bursts' stream's buffer; bursts in the first `quietStart` seconds of the recording are not
// expected in the file (a source that starts late).
void runSync(const TestSink &sink, const char *compressor, const QString &file, double start,
             double pauseAt, double resumeAt, double stop, std::vector<SyncPair> &pairs,
             size_t &bursts, const QString &device = {}, int bufferMs = 250, double quietStart = 0,
             bool prepared = false) {
    constexpr double kFps = 60; // a flash shows in the next frame: 17 ms at most
    FlashWindow window(0, 0, 320, 240);
    ASSERT_TRUE(window.ok());
    TVideoGrabber g;
    QFile::remove(file);
    setUpScreen(g, file, kFps);
    const int deviceIndex =
        lineIndex(g.GetAudioDevices(), device.isEmpty() ? sink.monitorLabel() : device);
    ASSERT_GE(deviceIndex, 0);
    g.SetAudioDevice(deviceIndex);
    g.SetAudioRecording(true);
    const int index = lineIndex(g.GetAudioCompressors(), QString::fromLatin1(compressor));
    ASSERT_GE(index, 0);
    g.SetAudioCompressor(index);
    if (prepared)
        g.PrepareAudioRecording(); // as Record does at its countdown

    BurstPlayer player(sink.sink(), bufferMs);
    ASSERT_TRUE(player.playing());
    enum { Waiting, Recording, Paused, Resumed } stage = Waiting;
    int next = 0;
    bool white = false;
    std::map<int, double> late; // burst -> how late its flash was drawn
    std::vector<int> recorded;  // the bursts inside the recording, in order
    for (int k = 0; BurstPlayer::burstStart(k) < stop; ++k) {
        const double t = BurstPlayer::burstStart(k);
        if (t > start + quietStart && (pauseAt < 0 || t < pauseAt || t > resumeAt))
            recorded.push_back(k);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(stop * 2 + 10);
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bursts stalled";
        const double s = player.seconds();
        if (s >= BurstPlayer::burstStart(next)) {
            window.set(true);
            late[next] = player.seconds() - BurstPlayer::burstStart(next);
            white = true;
            ++next;
        } else if (white && s >= BurstPlayer::burstStart(next - 1) + 0.2) {
            window.set(false);
            white = false;
        }
        if (stage == Waiting && s >= start) {
            ASSERT_TRUE(g.StartRecording());
            stage = pauseAt < 0 ? Resumed : Recording;
        } else if (stage == Recording && s >= pauseAt) {
            g.PauseRecording();
            stage = Paused;
        } else if (stage == Paused && s >= resumeAt) {
            g.ResumeRecording();
            stage = Resumed;
        } else if (stage == Resumed && s >= stop) {
            break;
        }
        QThread::usleep(500);
    }
    ASSERT_TRUE(g.StopRecording());
    if (player.underflows() > 0)
        std::printf("[ figures ] the burst stream ran dry %d times\n", player.underflows());

    const Probe p = probeFile(file, 160, 120);
    ASSERT_TRUE(p.hasAudio && p.hasVideo);
    const std::vector<SkippedSpan> skipped = g.SkippedSpans();
    if (!skipped.empty())
        std::printf("[ figures ] %lld frames skipped, the first at slot %lld\n",
                    (long long)g.FramesSkipped(), (long long)skipped.front().first);
    const std::vector<double> flashes = flashOnsets(p, [&](int64_t slot) {
        return std::any_of(skipped.begin(), skipped.end(), [&](const SkippedSpan &s) {
            return slot >= s.first && slot < s.first + s.count;
        });
    });
    const std::vector<double> onsets = burstOnsets(p);
    bursts = onsets.size();
    std::printf("[ figures ] file: video %.3f s, sound %.3f s\n", p.videoSeconds(),
                p.audioSeconds());
    ASSERT_EQ(onsets.size(), recorded.size());
    pairs =
        pairFlashesWithBursts(flashes, onsets, [&](double, size_t j) { return late[recorded[j]]; });
}

} // namespace

TEST(AudioRecording, BurstsAndFlashesStayTogetherAcrossPauseToTheEnd) {
    QTemporaryDir dir;
    // The source opened at Record, and opened before it (at the countdown) as Record does.
    const struct {
        const char *compressor;
        bool prepared;
    } cases[] = {{"PCM 16-bit (uncompressed)", false},
                 {"LAME Audio Encoder", false},
                 {"PCM 16-bit (uncompressed)", true}};
    for (const auto &c : cases) {
        const char *compressor = c.compressor;
        SCOPED_TRACE(std::string(compressor) + (c.prepared ? ", prepared" : ""));
        TestSink sink(QStringLiteral("sync"));
        ASSERT_TRUE(sink.loaded());
        sink.settle();
        // On the bursts' own clock: record 1.0-3.9 s, pause to 5.2 s, record to 8.0 s; so
        // bursts at 1.5, 2.5, 3.5 (start), 5.5, 6.5 (after the pause) and 7.5 s (end).
        std::vector<SyncPair> pairs;
        size_t bursts = 0;
        runSync(sink, compressor, dir.filePath(QStringLiteral("sync.avi")), 1.0, 3.9, 5.2, 8.0,
                pairs, bursts, {}, 250, 0, c.prepared);
        EXPECT_EQ(bursts, 6u);
        EXPECT_GE(pairs.size(), 4u); // of 6; a busy machine may skip the frame of one or two
        // Measured pairs on both sides of the pause.
        EXPECT_TRUE(!pairs.empty() && pairs.front().flashAt < 2.9 && pairs.back().flashAt > 2.9);
        for (const SyncPair &pr : pairs) {
            std::printf("[ figures ] %s: flash at %.3f s, burst %+.1f ms\n", compressor, pr.flashAt,
                        pr.offset * 1000);
            EXPECT_LT(std::abs(pr.offset), 0.040) << "flash at " << pr.flashAt;
        }
    }
}

// A stream that has just started: for its first second or so the client library's latency
// figures can be far off (seen: growing by the sound read, while its timing reports lapse), and
// the sound must not follow them, neither in place nor by being pulled slowly back into step.
// A monitor while a player with a music player's long buffer plays into the sink (its first
// sound comes about 0.9 s late: what the sink rendered before is gone), and a microphone-like
// source made of a monitor.
TEST(AudioRecording, SoundIsInPlaceFromTheFirstMomentOfAFreshStream) {
    QTemporaryDir dir;
    for (const bool remapped : {false, true}) {
        SCOPED_TRACE(remapped ? "a source remapped from the monitor" : "the monitor");
        TestSink sink(QStringLiteral("fresh"));
        ASSERT_TRUE(sink.loaded());
        QString device, module;
        if (remapped) {
            const QString name = sink.sink() + QStringLiteral("_mic");
            module = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                            QStringLiteral("source_name=") + name,
                            QStringLiteral("master=") + sink.monitor(),
                            QStringLiteral("source_properties=device.description=") + name})
                         .trimmed();
            ASSERT_FALSE(module.isEmpty());
            device = name;
        }
        std::vector<SyncPair> pairs;
        size_t bursts = 0;
        // The recording starts once the bursts' clock runs (a sink nobody played to starts
        // late): at 3.0 s; the bursts at 3.5 (not from the monitor), 4.5, ... 8.5 s: enough
        // that a frame or two a busy machine skips still leaves pairs to compare.
        runSync(sink, "PCM 16-bit (uncompressed)", dir.filePath(QStringLiteral("fresh.avi")), 3.0,
                -1, -1, 9.0, pairs, bursts, device, remapped ? 250 : 2000, remapped ? 0 : 1.2);
        if (!module.isEmpty())
            pactl({QStringLiteral("unload-module"), module});
        ASSERT_GE(pairs.size(), 2u);
        // Bursts a second apart meet the 60 fps frames at the same phase: what moves between
        // them is the sound (half a frame allowed for a picture taken late). When that phase
        // puts the flashes right at a capture moment, a flash may show in the next frame
        // instead; the offsets are compared with each flash put back where a whole number of
        // seconds from the first one puts it, so only the sound moves them.
        double lowest = 1, highest = -1;
        for (const SyncPair &pr : pairs) {
            std::printf("[ figures ] %s: flash at %.3f s, burst %+.1f ms\n",
                        remapped ? "remapped" : "monitor", pr.flashAt, pr.offset * 1000);
            EXPECT_LT(std::abs(pr.offset), 0.040) << "flash at " << pr.flashAt;
            const double seconds = pr.flashAt - pairs.front().flashAt;
            const double frameMoved = seconds - std::round(seconds);
            EXPECT_LT(std::abs(frameMoved), 0.02) << "flash at " << pr.flashAt;
            lowest = std::min(lowest, pr.offset + frameMoved);
            highest = std::max(highest, pr.offset + frameMoved);
        }
        EXPECT_LT(highest - lowest, 0.008);
    }
}

namespace {

// CPU-bound processes beside the test, as on a busy machine; ended when the object goes.
class CpuLoad {
public:
    explicit CpuLoad(int processes) {
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            p->waitForStarted(5000);
            m_processes.push_back(std::move(p));
        }
    }
    ~CpuLoad() {
        for (auto &p : m_processes) {
            p->kill();
            p->waitForFinished(3000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Whether the server has `source` suspended now.
bool sourceSuspended(const QString &source) {
    const QStringList lines =
        pactl({QStringLiteral("list"), QStringLiteral("sources"), QStringLiteral("short")})
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 5 && fields[1] == source)
            return fields.last().trimmed() == QStringLiteral("SUSPENDED");
    }
    return false;
}

} // namespace

// A microphone on a desktop sits suspended until something records it, and a suspended source
// takes a while to run again; on a busy machine opening it takes longer still. The source opens
// at the countdown (PrepareAudioRecording, as Record does), so a tone playing all along is in
// the file from its first moments, in every format, on a quiet and on a busy machine.
TEST(AudioRecording, ToneFromASuspendedSourceIsInTheFileFromItsFirstMoment) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 60.0);
    TestSink sink(QStringLiteral("suspended"));
    ASSERT_TRUE(sink.loaded());
    const QString mic = sink.sink() + QStringLiteral("_mic");
    const QString remap =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("source_name=") + mic, QStringLiteral("master=") + sink.monitor(),
               QStringLiteral("source_properties=device.description=") + mic})
            .trimmed();
    ASSERT_FALSE(remap.isEmpty());
    // The server suspends what nobody uses after a second, as a desktop's does.
    const QString idle =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-suspend-on-idle"),
               QStringLiteral("timeout=1")})
            .trimmed();
    ASSERT_FALSE(idle.isEmpty());
    const struct Unload {
        QStringList modules;
        ~Unload() {
            for (const QString &m : modules)
                pactl({QStringLiteral("unload-module"), m});
        }
    } unload{{idle, remap}};
    Player player(sink.sink(), tone);

    const struct {
        const char *file, *audio, *video;
    } formats[] = {{"a.avi", "LAME Audio Encoder", nullptr},
                   {"b.wmv", "Windows Media Audio 2", nullptr},
                   {"c.mp4", "AAC", "H.264 (x264)"},
                   {"d.mkv", "Opus", "H.264 (x264)"}};
    for (const bool busy : {false, true}) {
        for (const auto &f : formats) {
            SCOPED_TRACE(std::string(f.file) + (busy ? ", busy machine" : ", quiet machine"));
            ASSERT_TRUE(waitFor([&] { return sourceSuspended(mic); }, 10000))
                << "the source did not suspend";
            std::unique_ptr<CpuLoad> load;
            if (busy)
                load = std::make_unique<CpuLoad>(2);
            TVideoGrabber g;
            const QString file = dir.filePath(QString::fromLatin1(f.file));
            setUpScreen(g, file, 30);
            const int device = lineIndex(g.GetAudioDevices(), mic);
            ASSERT_GE(device, 0);
            g.SetAudioDevice(device);
            g.SetAudioRecording(true);
            g.SetAudioCompressor(lineIndex(g.GetAudioCompressors(), QString::fromLatin1(f.audio)));
            if (f.video)
                g.SetVideoCompressor(
                    lineIndex(g.GetVideoCompressors(), QString::fromLatin1(f.video)));
            g.PrepareAudioRecording();
            waitProcessingEvents(3000); // the countdown
            ASSERT_TRUE(g.StartRecording());
            waitProcessingEvents(1500);
            ASSERT_TRUE(g.StopRecording());
            load.reset();

            const Probe p = probeFile(file);
            ASSERT_TRUE(p.hasAudio);
            // The first sound well above the silence's -90 dB.
            size_t first = 0;
            while (first < p.mono.size() && std::abs(p.mono[first]) < 0.01f)
                ++first;
            const double startsAt = double(first) / std::max(1, p.sampleRate);
            std::printf("[ figures ] %s%s: the tone starts at %.3f s\n", f.file,
                        busy ? " (busy)" : "", startsAt);
            EXPECT_LT(startsAt, 0.050);
            // And goes on without a hole.
            for (double t = 0.05; t + 0.05 <= std::min(1.4, p.audioSeconds()); t += 0.05)
                EXPECT_GT(p.rmsDb(t, t + 0.05), -30) << "at " << t << " s";
        }
    }
}
