// Snapshots of the capture rectangle: the picture on disk, its name, the link and the sound.
#include "MostRecentFile.h"
#include "RecordingHarness.h"
#include "SnapshotTaker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Blocks of strong colours, 100 x 100 each, so a JPEG keeps them recognisable.
QColor patternColour(int x, int y) {
    static const QColor colours[] = {QColor(255, 0, 0),   QColor(0, 200, 0),    QColor(0, 0, 255),
                                     QColor(255, 255, 0), QColor(0, 255, 255),  QColor(255, 0, 255),
                                     QColor(0, 0, 0),     QColor(128, 128, 128)};
    return colours[((x / 100) + 3 * (y / 100)) % 8];
}

class PatternWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        for (int y = 0; y < height(); y += 100)
            for (int x = 0; x < width(); x += 100)
                p.fillRect(x, y, 100, 100, patternColour(x, y));
    }
};

bool near(const QColor &a, const QColor &b, int tolerance = 48) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class Snapshot : public ::testing::Test {
protected:
    RecordingHarness h;
    TVideoForm &tools = *h.tools;

    void showToolsWithCaptureAt(const QRect &capture) {
        tools.show();
        tools.FitCaptureToRect(capture.left(), capture.top(), capture.right() + 1,
                               capture.bottom() + 1);
        ASSERT_TRUE(
            waitFor([&] { return xGeometry(tools.winId()) == capture.adjusted(-3, -3, 3, 3); }));
    }
};

TEST_F(Snapshot, PictureHoldsTheDesktopUnderTheRectangleNotTheToolbar) {
    PatternWindow pattern;
    pattern.setWindowFlags(Qt::FramelessWindowHint);
    pattern.setGeometry(0, 0, 1000, 800);
    pattern.show();
    ASSERT_TRUE(waitFor([&] { return xGeometry(pattern.winId()) == QRect(0, 0, 1000, 800); }));
    const QRect capture(150, 130, 640, 480);
    showToolsWithCaptureAt(capture);
    pump(300);

    h.snapshot.trigger();
    const QString file = h.dirs.imageDir() + "Snapshot1.jpg";
    QImage shot(file);
    ASSERT_FALSE(shot.isNull()) << file.toStdString();
    EXPECT_EQ(shot.size(), capture.size());
    // Samples away from block edges, including those under the toolbar (top middle).
    int checked = 0;
    for (int y = 25; y < capture.height(); y += 50)
        for (int x = 25; x < capture.width(); x += 50) {
            const int dx = (capture.x() + x) % 100, dy = (capture.y() + y) % 100;
            if (dx < 10 || dx > 90 || dy < 10 || dy > 90)
                continue;
            const QColor want = patternColour(capture.x() + x, capture.y() + y);
            EXPECT_TRUE(near(shot.pixelColor(x, y), want))
                << "at " << x << "," << y << " got " << shot.pixelColor(x, y).name().toStdString()
                << " want " << want.name().toStdString();
            ++checked;
        }
    EXPECT_GT(checked, 40);
    // The window is back as it was.
    EXPECT_TRUE(tools.isVisible());
    EXPECT_TRUE(tools.mask().contains(QPoint(tools.width() / 2, 50)));
    EXPECT_EQ(tools.CaptureRect(), capture);
    EXPECT_TRUE(waitFor([&] { return xGeometry(tools.winId()) == capture.adjusted(-3, -3, 3, 3); }))
        << "the window moved";
}

TEST_F(Snapshot, NumberingSkipsTakenJpgNamesOnlyAndTheLinkShowsTheLastOne) {
    for (const char *n : {"Snapshot1.jpg", "Snapshot2.jpg", "Snapshot3.bmp"})
        QFile(h.dirs.imageDir() + n).open(QIODevice::WriteOnly);
    showToolsWithCaptureAt(QRect(200, 200, 400, 300));
    auto *panel = tools.findChild<QWidget *>("ImagePanel");
    EXPECT_FALSE(panel->isVisible());

    h.snapshot.trigger();
    EXPECT_TRUE(QImage(h.dirs.imageDir() + "Snapshot3.jpg").size() == QSize(400, 300));
    h.snapshot.trigger();
    EXPECT_TRUE(QFile::exists(h.dirs.imageDir() + "Snapshot4.jpg"));
    EXPECT_EQ(h.controller->snapshots().counter(), 4);

    auto *title = tools.findChild<QLabel *>("ImageTitle");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(title->text(), "Snapshot4.jpg");
    EXPECT_EQ(title->toolTip(), h.dirs.imageDir() + "Snapshot4.jpg");
    EXPECT_EQ(h.controller->mostRecentFile().name(), "Snapshot4.jpg");
}

TEST_F(Snapshot, ASnapshotStartedInsideAnotherTakesTheNextName) {
    showToolsWithCaptureAt(QRect(200, 200, 400, 300));
    // A held hot key: the second Snapshot comes while the first waits for the screen.
    QString inner;
    QTimer::singleShot(0, [&] { inner = h.controller->TakeSnapshot(); });
    const QString outer = h.controller->TakeSnapshot();
    ASSERT_TRUE(waitFor([&] { return !inner.isEmpty(); }));
    EXPECT_NE(inner, outer);
    for (const QString &file : {inner, outer})
        EXPECT_EQ(QImage(file).size(), QSize(400, 300)) << file.toStdString();
    EXPECT_EQ(QDir(h.dirs.imageDir()).entryList({"*.jpg"}).size(), 2);
}

TEST_F(Snapshot, RectanglePartlyOffTheScreenIsFullSizeWithBlackOutside) {
    tools.show();
    tools.FitCaptureToRect(1800, 900, 2200, 1100); // 400 x 200, 120 x 180 of it on the screen
    pump(300);
    const QString path = h.controller->TakeSnapshot();
    QImage shot(path);
    ASSERT_EQ(shot.size(), QSize(400, 200));
    EXPECT_TRUE(near(shot.pixelColor(350, 150), Qt::black, 16));
    EXPECT_TRUE(near(shot.pixelColor(60, 190), Qt::black, 16));
}

TEST_F(Snapshot, UnwritableImageFolderIsReportedAndNothingIsRemembered) {
    MessageBoxCatcher boxes;
    tools.show();
    // A plain file where the image folder should be: nothing can be written into it.
    QDir(h.dirs.imageDir()).removeRecursively();
    QFile blocker(h.dirs.imageDir().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(h.controller->TakeSnapshot().isEmpty());
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(h.controller->mostRecentFile().isEmpty());
    EXPECT_FALSE(tools.findChild<QWidget *>("ImagePanel")->isVisible());
}

} // namespace

namespace {

// Peak sample of what the desktop's default sink plays during `action` (16-bit, 0..32767).
// The loudest sample the test sink plays while `action` runs and for `listenMs` after it (less
// once a sample reaches `enough`). The recorder must be delivering before the action: on a busy
// machine parec and paplay each take a while to reach the server.
int peakPlayedDuring(const std::function<void()> &action, int listenMs, int enough = 1 << 16) {
    QProcess rec;
    rec.start("parec", {"-d", "rec_sink.monitor", "--latency-msec=50", "--raw", "--format=s16le",
                        "--channels=1", "--rate=22050"});
    if (!rec.waitForStarted(3000) || !waitFor([&] { return rec.bytesAvailable() > 0; }, 5000))
        return -1;
    rec.readAllStandardOutput();
    int peak = 0;
    const auto take = [&] {
        const QByteArray data = rec.readAllStandardOutput();
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            peak = std::max(peak,
                            std::abs(int(int16_t(uint8_t(data[i]) | (uint8_t(data[i + 1]) << 8)))));
        return peak >= enough;
    };
    action();
    waitFor(take, listenMs);
    rec.terminate();
    rec.waitForFinished(3000);
    take();
    return peak;
}

TEST_F(Snapshot, CameraSoundPlaysOnlyWhenPlaySoundIsOn) {
    // The test desktop always runs a sound server of its own.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "no sound server on this desktop";
    showToolsWithCaptureAt(QRect(200, 200, 400, 300));
    h.dirs.configIni().writeString("Other", "PlaySound", "0");
    const int quiet = peakPlayedDuring([&] { h.snapshot.trigger(); }, 2000);
    h.dirs.configIni().writeString("Other", "PlaySound", "1");
    const int loud = peakPlayedDuring([&] { h.snapshot.trigger(); }, 8000, 3000);
    ASSERT_GE(quiet, 0) << "parec did not start";
    ASSERT_GE(loud, 0) << "parec did not start";
    EXPECT_LT(quiet, 300);
    EXPECT_GT(loud, 3000);
    EXPECT_TRUE(QFile::exists(h.dirs.imageDir() + "Snapshot2.jpg"));
}

} // namespace
