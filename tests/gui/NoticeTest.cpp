#include "TOpenFileForm.h"
#include "VideoThumbnail.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 320 x 240 clip, red on the left half and blue on the right, written by ffmpeg.
QString makeClip(const QTemporaryDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  "color=c=red:s=160x240:d=1[l];color=c=blue:s=160x240:d=1[r];[l][r]hstack", "-c:v",
                  "msmpeg4v2", "-q:v", "2", path});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

bool near(QRgb pixel, QColor want) {
    const QColor c(pixel);
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}

TEST(Thumbnail, SizeKeepsTheAspectWithTheLongerSideAt72) {
    struct Case {
        QSize source, want;
    };
    for (const Case &c : {Case{{320, 240}, {72, 54}}, Case{{240, 320}, {54, 72}},
                          Case{{640, 640}, {72, 72}}, Case{{1920, 8}, {72, 1}}, Case{{0, 10}, {}}})
        EXPECT_EQ(thumbnailSize(c.source, 72), c.want)
            << c.source.width() << "x" << c.source.height();
}

TEST(Thumbnail, FirstFrameOfARecordingIsDecodedAndScaled) {
    QTemporaryDir dir;
    const QString clip = makeClip(dir, "Videoclip1.avi");
    ASSERT_FALSE(clip.isEmpty());
    const Thumbnail thumb = loadThumbnail(clip);
    ASSERT_FALSE(thumb.image.isNull());
    EXPECT_EQ(thumb.sourceSize, QSize(320, 240));
    EXPECT_EQ(thumb.image.size(), QSize(72, 54));
    EXPECT_TRUE(near(thumb.image.pixel(10, 27), Qt::red));
    EXPECT_TRUE(near(thumb.image.pixel(61, 27), Qt::blue));
}

TEST(Thumbnail, UndecodableFilesGiveNoPicture) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("broken.avi"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    EXPECT_TRUE(loadThumbnail(junk.fileName()).image.isNull());
    EXPECT_TRUE(loadThumbnail(dir.filePath("missing.avi")).image.isNull());
}

TEST(Notice, ShowsTheFileAndClosesAboutSixSecondsLaterUnlessHovered) {
    QTemporaryDir dir;
    const QString clip = makeClip(dir, "Videoclip3.avi");
    ASSERT_FALSE(clip.isEmpty());
    QString opened, folder;
    QPointer<TOpenFileForm> notice = new TOpenFileForm(
        nullptr, clip,
        {[&](const QString &f) { opened = f; }, [&](const QString &f) { folder = f; }});
    notice->show();
    EXPECT_EQ(notice->findChild<QLabel *>("FileNameLabel")->text(), "Videoclip3.avi");
    QTRY_COMPARE(notice->findChild<QLabel *>("SizeLabel")->text(), QString("320 x 240"));
    EXPECT_EQ(notice->findChild<QLabel *>("Thumbnail")->pixmap().size(), QSize(72, 54));
    notice->findChild<QPushButton *>("OpenFileButton")->click();
    notice->findChild<QPushButton *>("OpenFolderButton")->click();
    EXPECT_EQ(opened, clip);
    EXPECT_EQ(folder, clip);

    // The pointer rests on it: it stays well past six seconds.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(notice, &enter);
    QTest::qWait(7500);
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    // The pointer leaves: six more ticks and it is gone (and deleted).
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(notice, &leave);
    QTest::qWait(4000);
    ASSERT_FALSE(notice.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 6000);
}

TEST(Notice, AFileThatDoesNotAnswerNeverHoldsUpTheWindow) {
    // A named pipe without a writer: reading it waits until one comes. The notice is up at
    // once with the file's icon; the picture would come later, on its own thread.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("Videoclip9.avi");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QPointer<TOpenFileForm> notice = new TOpenFileForm(nullptr, fifo, {});
    notice->show();
    EXPECT_FALSE(notice->findChild<QLabel *>("Thumbnail")->pixmap().isNull());
    notice->close();
    // Let each open of the pipe go (it reads the end of the file at once), so the decoding
    // thread ends before the test does.
    while (!QThreadPool::globalInstance()->waitForDone(50)) {
        const int fd = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
