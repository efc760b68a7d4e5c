// End-to-end, in process: what StartRecording refuses, and that a refusal leaves no file.
#include "CompressorTable.h"
#include "TVideoGrabber.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(EngineStart, RefusalsLeaveNoFileAndARunningRecordingIsNotStartedTwice) {
    QTemporaryDir dir;
    // One grabber serves the whole test, so the recording at the end also shows that the refusals
    // before it left the object usable.
    TVideoGrabber g;
    g.SetCropping_Enabled(true);
    g.SetCropping_Width(320);
    g.SetCropping_Height(240);
    g.SetFrameRate(10);
    g.SetCompressionType(ct_Video);
    const auto video = availableVideoCompressors();
    // Stays -1 when the list offers no rawvideo encoder; otherwise it is the index that
    // SetVideoCompressor takes.
    int raw = -1;
    for (size_t i = 0; i < video.size(); ++i)
        if (std::string(video[i].encoder) == "rawvideo")
            raw = int(i);

    struct Case {
        const char *why;
        QString file;
        int compressor;
    } cases[] = {
        {"a compressor the container cannot carry", dir.filePath(QStringLiteral("raw.wmv")), raw},
        {"a folder that does not exist", dir.filePath(QStringLiteral("no/such/clip.avi")), 0},
        {"no compressor selected", dir.filePath(QStringLiteral("none.avi")), -1},
    };
    for (const Case &c : cases) {
        if (c.compressor == raw && raw < 0)
            continue;
        g.SetVideoCompressor(c.compressor);
        g.SetRecordingFileName(c.file);
        EXPECT_FALSE(g.StartRecording()) << c.why;
        EXPECT_FALSE(QFileInfo::exists(c.file)) << c.why;
        EXPECT_FALSE(g.IsRecording()) << c.why;
    }
    // Has to run before the successful recording, which leaves ok.avi here. QDir::Hidden is needed
    // to list names that begin with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0)
        << "no marker or temporary file either";

    g.SetVideoCompressor(0);
    g.SetRecordingFileName(dir.filePath(QStringLiteral("ok.avi")));
    // Everything below needs a running recording, so a failure ends the test here.
    ASSERT_TRUE(g.StartRecording());
    EXPECT_EQ(g.GetVideoWidth(), 320);
    EXPECT_EQ(g.GetVideoHeight(), 240);
    // The refused second start must not disturb the first recording: pause, resume and stop still
    // have to succeed on it.
    EXPECT_FALSE(g.StartRecording()) << "already recording";
    EXPECT_TRUE(g.PauseRecording());
    EXPECT_TRUE(g.ResumeRecording());
    EXPECT_TRUE(g.StopRecording());
    EXPECT_TRUE(g.StopRecording()) << "a second stop is harmless";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ok.avi"))));
    // The grabber has to remain usable after a recording has been stopped.
    EXPECT_TRUE(g.StartPreview());
}
