// Two monitors side by side on one 3840 x 1080 X screen, the primary on the right
// (TwoMonitorsTest.sh sets them up with xrandr --setmonitor). Everything of the capture area
// works in root-window coordinates: Full Screen, centring, the recording and the snapshot.
#include "RecordingHarness.h"
#include "RecordingVideoProbe.h"
#include "SnapshotTaker.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

const QRect Primary(1920, 0, 1920, 1080);

class Plain : public QWidget {
public:
    // Frameless, so that the window covers exactly the given rectangle and X reports the same one.
    Plain(const QRect &r, QColor c) : QWidget(nullptr, Qt::FramelessWindowHint), m_colour(c) {
        setGeometry(r);
    }
    QColor m_colour;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }
};

// The two colours used below differ by 190 in red and 170 in green, so with a margin of 48 no
// pixel can pass for both.
bool near(QRgb a, const QColor &b) {
    return std::abs(qRed(a) - b.red()) < 48 && std::abs(qGreen(a) - b.green()) < 48 &&
           std::abs(qBlue(a) - b.blue()) < 48;
}

// Share of frames whose middle and corners all show `colour`.
int framesOfColour(const QString &file, const QColor &colour, RecordingVideoInfo &info) {
    // A plain count, repeated pictures included; the caller compares it with info.frames.
    int good = 0;
    info = probeRecording(file, [&](const QImage &img) {
        const int w = img.width() - 1, h = img.height() - 1;
        for (QPoint p : {QPoint(w / 2, h / 2), QPoint(2, 2), QPoint(w - 2, 2), QPoint(2, h - 2),
                         QPoint(w - 2, h - 2)})
            if (!near(img.pixel(p), colour))
                return;
        ++good;
    });
    return good;
}

TEST(TwoMonitors, AreasOnEachMonitorRecordAndSnapTheirOwnContent) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the desktop has not two monitors";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), Primary);
    RecordingHarness h;
    MessageBoxCatcher boxes;

    // Centred on the primary monitor; Full Screen is the primary monitor.
    h.tools->ResetSize();
    h.tools->show();
    // The same place as on a single screen, moved by the primary's left edge: 1920 + 637 = 2557.
    EXPECT_TRUE(waitFor([&] { return xGeometry(h.tools->winId()) == QRect(2557, 297, 646, 486); }));
    ASSERT_TRUE(h.tools->FitTo("Full Screen"));
    EXPECT_EQ(h.tools->CaptureRect(), Primary);

    const struct {
        QRect window;
        QColor colour;
    } monitors[] = {{{200, 150, 900, 700}, QColor(220, 30, 30)},
                    {{2200, 150, 900, 700}, QColor(30, 200, 30)}};
    // Both windows stay open to the end, so an area taken from the wrong monitor shows the other
    // colour or the bare desktop.
    std::vector<std::unique_ptr<Plain>> windows;
    for (const auto &m : monitors) {
        windows.push_back(std::make_unique<Plain>(m.window, m.colour));
        windows.back()->show();
        ASSERT_TRUE(waitFor([&] { return xGeometry(windows.back()->winId()) == m.window; }));
    }
    pump(300);
    for (const auto &m : monitors) {
        // 100 + 640 and 100 + 480 stay below 900 and 700, so the area lies wholly inside the
        // coloured window.
        const QRect capture(m.window.topLeft() + QPoint(100, 100), QSize(640, 480));
        h.tools->show();
        // QRect's right() and bottom() are the last pixel inside, while this call takes the edges
        // just past it: for the first window 300, 250, 940, 730.
        h.tools->FitCaptureToRect(capture.left(), capture.top(), capture.right() + 1,
                                  capture.bottom() + 1);
        ASSERT_TRUE(waitFor([&] { return h.tools->CaptureRect() == capture; }));

        // Taken before the recording starts, with the tools window still up around the area; the
        // middle pixel must show the window beneath.
        const QString jpeg = h.controller->TakeSnapshot();
        const QImage snap(jpeg);
        ASSERT_FALSE(snap.isNull()) << jpeg.toStdString();
        EXPECT_TRUE(near(snap.pixel(320, 240), m.colour))
            << "snapshot " << jpeg.toStdString() << " pixel " << std::hex << snap.pixel(320, 240)
            << std::dec << " at " << capture.x() << "; the windows are at "
            << xGeometry(windows[0]->winId()).x() << " and " << xGeometry(windows[1]->winId()).x()
            << ", the capture at " << h.tools->CaptureRect().x();

        h.record.trigger();
        ASSERT_TRUE(h.controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
        const QString file = h.controller->recordingFile();
        // The stop bar lies on the monitor of the area, under it.
        EXPECT_TRUE(waitFor([&] {
            // The bar starts 3 pixels left of the area, in line with the frame. For the first
            // window bottom() is 729, so the bar's top is 733, right under the 3 pixel border.
            return xGeometry(h.stopBar->winId()) ==
                   QRect(capture.x() - 3, capture.bottom() + 4, 646, 32);
        }));
        pump(1200);
        h.stop.trigger();
        RecordingVideoInfo info;
        const int good = framesOfColour(file, m.colour, info);
        ASSERT_TRUE(info.opened);
        // Without this a file with no frames would pass the next comparison as 0 == 0.
        EXPECT_GT(info.frames, 0);
        EXPECT_EQ(good, info.frames) << "area at " << capture.x() << "," << capture.y();
    }
}

} // namespace
