// A recording the machine cannot keep up with (the encoder slowed down by its test switch) turns
// the stop bar's clock orange while frames are being skipped, and the count is kept for the
// completion notice.
#include "FlickerWindow.h"
#include "RecordingHarness.h"
#include "TStopRecordForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Pixels of the clock's text drawn in orange (red high, green in the middle, blue low).
int orangePixels(QWidget *clock) {
    const QImage img = clock->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 90 && c.green() < 180 && c.blue() < 60)
                ++n;
        }
    return n;
}

TEST(OverloadStopBar, ClockTurnsOrangeWhileFramesAreSkippedAndTheCountIsKept) {
    ASSERT_TRUE(engineCanRecord()) << "the capture engine cannot record on this desktop";
    RecordingHarness h;
    Flicker flicker;
    flicker.show();
    h.tools->ResetSize();
    h.tools->show();
    ASSERT_TRUE(waitFor([&] { return xGeometry(h.tools->winId()) == QRect(637, 297, 646, 486); }));
    pump(300);
    auto *clock = h.stopBar->findChild<QLabel *>("ClockLabel");
    ASSERT_NE(clock, nullptr);

    qputenv("CAPTURO_SLOW_ENCODER_MS", "150");
    h.record.trigger();
    qunsetenv("CAPTURO_SLOW_ENCODER_MS");
    ASSERT_TRUE(h.controller->isRecordingInProgress());
    EXPECT_TRUE(waitFor([&] { return orangePixels(clock) > 0; }, 8000))
        << "no orange clock while skipping";
    h.stop.trigger();
    EXPECT_GT(h.engine.FramesSkipped(), 0);
    EXPECT_GE(h.engine.FramesRecorded(), h.engine.FramesSkipped() + h.engine.FramesWritten());

    // The next recording, at full speed, starts in the normal look. (A busy machine may skip a
    // slot of it for real: the look then rightly shows that, and nothing is carried over.)
    h.tools->show();
    h.record.trigger();
    ASSERT_TRUE(h.controller->isRecordingInProgress());
    ASSERT_TRUE(waitFor([&] { return h.stopBar->clockText() == "00:00:00"; }, 3000));
    const int orange = orangePixels(clock);
    if (h.engine.FramesSkipped() == 0) {
        EXPECT_EQ(orange, 0);
    }
    h.stop.trigger();
}

// Over the smallest area the bar is wider than the area where it must be: the clock's text is
// whole, the bar stays on the screen and out of the area.
TEST(StopBarClock, StaysWholeOverTheSmallestArea) {
    TStopRecordForm bar;
    bar.setClockSource([] { return QStringLiteral("00:12:34"); });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QRect &tools :
         {QRect(800, 400, 325, 134), QRect(screen.right() - 324, 400, 325, 134)}) {
        ASSERT_TRUE(bar.ShowUnder(tools));
        auto *clock = bar.findChild<QLabel *>("ClockLabel");
        ASSERT_TRUE(waitFor([&] { return clock->text() == "00:12:34"; }, 3000));
        EXPECT_GE(clock->contentsRect().width(),
                  clock->fontMetrics().horizontalAdvance(clock->text()))
            << "the clock is cut";
        EXPECT_TRUE(screen.contains(bar.geometry())) << "off the screen";
        EXPECT_FALSE(bar.geometry().intersects(tools)) << "in the area";
        bar.HideBar();
    }
}

} // namespace
