// End-to-end: the compressor settings dialogs change what the next recording is encoded with
// (quality and key-frame interval for video, bit rate for sound) and are kept between runs.
#include "CompressorDialogs.h"
#include "CompressorTable.h"
#include "EngineTestSupport.h"
#include "TVideoGrabber.h"
#include "ToneRecordingAudio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Records short files with a TVideoGrabber, changes its encoder settings through the real modal
// dialogs, records again and compares packet statistics read from the files. Compressors are
// looked up by encoder name, since their place in the list is not fixed. Each dialog is driven by
// a timer armed before the dialog opens, because the call that opens it blocks until it is closed.
// Accepted values must reach both the same grabber's next recording and a settings file, from
// which a fresh grabber loads them; a second test feeds that loader damaged values.
int indexOf(const std::vector<CompressorEntry> &list, const char *encoder) {
    for (size_t i = 0; i < list.size(); ++i)
        if (std::string(list[i].encoder) == encoder)
            return int(i);
    return -1;
}

// Runs `edit` on the dialog once it is up, then accepts it.
void whenDialogShows(std::function<void(QDialog *)> edit) {
    // Fires inside the dialog's own event loop, so this must be called before the dialog is
    // opened. edit is captured by value because this function has returned by then.
    QTimer::singleShot(300, [edit] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        edit(dlg);
        dlg->accept();
    });
}

void recordFor(TVideoGrabber &g, const QString &file, int ms) {
    g.SetRecordingFileName(file);
    ASSERT_TRUE(g.StartRecording());
    // A local event loop instead of a sleep, so Qt events are still handled while the recording
    // runs.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(g.StopRecording());
}

// keyBytes is the sum over the key frames, to be divided by keyFrames for a mean size. All fields
// stay 0 when the file cannot be opened.
struct Stats {
    int keyFrames = 0, packets = 0;
    int64_t keyBytes = 0;
    int64_t audioBitRate = 0;
};
// Reads packets without decoding them: the key-frame flag, the packet size and the stream's
// declared bit rate are all the test needs.
Stats statsOf(const QString &file) {
    Stats s;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return s;
    avformat_find_stream_info(fmt, nullptr);
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        const AVCodecParameters *par = fmt->streams[pkt->stream_index]->codecpar;
        // Empty packets carry no picture and are not counted.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && pkt->size > 0) {
            ++s.packets;
            if (pkt->flags & AV_PKT_FLAG_KEY) {
                ++s.keyFrames;
                s.keyBytes += pkt->size;
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            // The rate the file declares, not a measured one; it stays 0 if there is no sound
            // packet.
            s.audioBitRate = par->bit_rate;
        }
        // av_read_frame hands out a new reference each time, so the packet must be released before
        // the next read.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return s;
}
} // namespace

TEST(EngineDialog, SettingsChosenInTheDialogsAreUsedByTheNextRecording) {
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Compressors.ini"));
    // moving content, so the encoder has something to spend its bit rate on
    EngineTest::Child window = EngineTest::spawn(
        {CAPTURO_PATTERN_WINDOW, "0", "0", "640", "480", "--animate", "10", "--noise"},
        dir.filePath(QStringLiteral("window.log")).toStdString());
    // The pattern must be on screen before the first recording, as both files are compared by the
    // size of their key frames.
    ASSERT_TRUE(window.waitFor("ready", 20));
    TVideoGrabber g;
    g.SetCropping_Enabled(true);
    g.SetCropping_Width(640);
    g.SetCropping_Height(480);
    g.SetFrameRate(10);
    g.SetCompressionType(ct_AudioVideo);
    g.SetRecordingAudioFactory([] { return std::make_unique<ToneRecordingAudio>(); });
    const int v = indexOf(availableVideoCompressors(), "msmpeg4v2");
    const int a = indexOf(availableAudioCompressors(), "libmp3lame");
    // indexOf gives -1 for an encoder that is not in the list; the test stops here rather than
    // record with nothing selected.
    ASSERT_GE(v, 0);
    ASSERT_GE(a, 0);
    g.SetVideoCompressor(v);
    g.SetAudioCompressor(a);

    recordFor(g, dir.filePath(QStringLiteral("default.avi")), 4000);
    const Stats before = statsOf(dir.filePath(QStringLiteral("default.avi")));

    whenDialogShows([](QDialog *dlg) {
        // The spin boxes are found by object name, so renaming them in the dialog breaks this
        // test.
        dlg->findChild<QSpinBox *>(QStringLiteral("qualityValue"))->setValue(31);
        dlg->findChild<QSpinBox *>(QStringLiteral("keyFrameSeconds"))->setValue(1);
    });
    EXPECT_TRUE(showCompressorDialog(g, dlg_VideoCompressor, nullptr, settingsFile));
    whenDialogShows([](QDialog *dlg) {
        dlg->findChild<QSpinBox *>(QStringLiteral("audioBitrate"))->setValue(64);
    });
    EXPECT_TRUE(showCompressorDialog(g, dlg_AudioCompressor, nullptr, settingsFile));

    recordFor(g, dir.filePath(QStringLiteral("changed.avi")), 4000);
    const Stats after = statsOf(dir.filePath(QStringLiteral("changed.avi")));
    // Four seconds at 10 frames a second give about 40 frames: key frames at 0 and 20 by default,
    // at 0, 10, 20 and 30 with a one-second interval. The margin of 1 allows for a frame more or
    // less at the end.
    EXPECT_NEAR(before.keyFrames, 2, 1) << "a key frame every 2 s by default";
    EXPECT_NEAR(after.keyFrames, 4, 1) << "a key frame every second as set";
    EXPECT_EQ(before.audioBitRate, 128000);
    EXPECT_EQ(after.audioBitRate, 64000);
    // quantiser 31 (smallest) against the default 4: key frames shrink to a fraction
    ASSERT_GT(after.keyFrames, 0);
    // Means are compared because the two files hold different numbers of key frames. If the
    // default averages 30000 bytes, the changed file must stay below 10000.
    EXPECT_LT(after.keyBytes / after.keyFrames, before.keyBytes / before.keyFrames / 3);
    window.terminate();

    // a cancelled dialog changes nothing
    QTimer::singleShot(300, [] { QApplication::activeModalWidget()->close(); });
    // True although the dialog was closed without accepting: the result tells that a dialog was
    // shown, not that anything changed. The recording that follows shows the 64 kbit/s still in
    // force.
    EXPECT_TRUE(showCompressorDialog(g, dlg_AudioCompressor, nullptr, settingsFile));
    recordFor(g, dir.filePath(QStringLiteral("again.avi")), 1500);
    EXPECT_EQ(statsOf(dir.filePath(QStringLiteral("again.avi"))).audioBitRate, 64000);

    // With -1 no compressor is selected, so there is no dialog to open and no timer is armed for
    // one.
    g.SetVideoCompressor(-1);
    EXPECT_FALSE(showCompressorDialog(g, dlg_VideoCompressor, nullptr, settingsFile))
        << "nothing selected";

    // The next run of the program starts with what was accepted.
    TVideoGrabber next;
    // A new grabber shares nothing with the first, so the values can only have come through the
    // file.
    loadCompressorSettings(next, settingsFile);
    EXPECT_EQ(next.videoEncoderSettings(QStringLiteral("msmpeg4v2")).quality, 31);
    EXPECT_EQ(next.videoEncoderSettings(QStringLiteral("msmpeg4v2")).keyFrameSeconds, 1);
    EXPECT_EQ(next.audioEncoderSettings(QStringLiteral("libmp3lame")).bitrateKbps, 64);
    EXPECT_EQ(next.videoEncoderSettings(QStringLiteral("mpeg4")).quality,
              defaultVideoSettings(QStringLiteral("mpeg4")).quality)
        << "an encoder never set keeps its defaults";
}

TEST(EngineDialog, KeptSettingsThatAreDamagedAreHeldToTheirLimitsOrSkipped) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Compressors.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[msmpeg4v2]\nQuality=abc\nKeyFrameSeconds=999\nBitrateKbps=-5\n"
            "[libmp3lame]\nBitrateKbps=99999999999\n[libx264]\nQuality=20\nPreset=;rm\n");
    // Closing writes out the buffered text before the loader opens the file by its path.
    f.close();
    TVideoGrabber g;
    loadCompressorSettings(g, file);
    const VideoEncoderSettings ms = g.videoEncoderSettings(QStringLiteral("msmpeg4v2"));
    // Text that is not a number leaves the default, while a number out of range is moved to the
    // nearest limit: 999 seconds becomes 60 and -5 kbit/s becomes 100.
    EXPECT_EQ(ms.quality, defaultVideoSettings(QStringLiteral("msmpeg4v2")).quality);
    EXPECT_EQ(ms.keyFrameSeconds, 60);
    EXPECT_EQ(ms.bitrateKbps, 100);
    EXPECT_EQ(g.audioEncoderSettings(QStringLiteral("libmp3lame")).bitrateKbps,
              defaultAudioSettings(QStringLiteral("libmp3lame")).bitrateKbps)
        << "a number too large for an integer is skipped";
    // A bad preset does not discard the rest of its section: the valid quality beside it is still
    // taken.
    EXPECT_EQ(g.videoEncoderSettings(QStringLiteral("libx264")).quality, 20);
    EXPECT_EQ(g.videoEncoderSettings(QStringLiteral("libx264")).preset,
              defaultVideoSettings(QStringLiteral("libx264")).preset)
        << "a preset the dialog does not offer is not taken";
}

int main(int argc, char **argv) {
    // The dialogs, timers and event loops in the tests need a QApplication, so it is created
    // before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
