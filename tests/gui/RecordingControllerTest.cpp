// Record, the countdown and a refused start, with the controller's own commands and windows.
#include "RecordingHarness.h"
#include "TCountDownForm.h"

#include <QElapsedTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Every test starts from a fresh harness, so action states, counters and chosen file names do not
// carry over from one test to the next.
class RecordingCommands : public ::testing::Test {
protected:
    RecordingHarness h;

    void SetUp() override {
        h.stop.setToolTip("Press <F11> to stop record");
        h.tools->ResetSize();
        h.tools->show();
        // The rectangle is the middle of a 1920 x 1080 screen: (1920 - 646) / 2 = 637 and (1080 -
        // 486) / 2 = 297. Later checks are computed from it, so a window that does not get there
        // ends the test here.
        ASSERT_TRUE(
            waitFor([&] { return xGeometry(h.tools->winId()) == QRect(637, 297, 646, 486); }));
    }
    // The recording can only be refused where nothing can be written.
    // A compressor that cannot record (none chosen).
    void makeStartFail() { h.engine.SetVideoCompressor(-1); }
    // An action added to RecordingActions needs an entry here too, or expectIdle passes over it.
    std::vector<std::pair<QAction *, bool>> idleStates() {
        return {{&h.record, true},   {&h.fileRecord, true}, {&h.snapshot, true},
                {&h.options, true},  {&h.config, true},     {&h.hotKey, true},
                {&h.schedule, true}, {&h.hotKeyMenu, true}, {&h.scheduleMenu, true},
                {&h.pause, false},   {&h.filePause, false}, {&h.stop, false},
                {&h.fileStop, false}};
    }
    void expectIdle() {
        for (auto [action, enabled] : idleStates())
            EXPECT_EQ(action->isEnabled(), enabled) << action->text().toStdString();
        EXPECT_EQ(h.pause.text(), "Pause");
        EXPECT_EQ(h.filePause.text(), "Pause");
        EXPECT_EQ(h.controller->state(), RecordingController::State::Idle);
        EXPECT_FALSE(h.stopBar->isVisible());
    }
};

TEST_F(RecordingCommands, StartsIdleAndPauseOrStopDoNothingThen) {
    expectIdle();
    // expectIdle has just shown these actions disabled, and QAction::trigger() on a disabled
    // action emits nothing.
    h.pause.trigger();
    h.stop.trigger();
    h.filePause.trigger();
    EXPECT_EQ(h.mainWindowShown, 0);
    expectIdle();
}

TEST_F(RecordingCommands, CountdownCountsThreeTwoOneOverTheToolsWindowThenStartIsRefused) {
    makeStartFail();
    MessageBoxCatcher boxes;
    QStringList numbers;
    QRect placed;
    QString hint;
    // The countdown runs inside record.trigger(), so the samples are queued beforehand. They are
    // 900 ms apart and each must meet a different number.
    for (int ms : {300, 1200, 2100})
        QTimer::singleShot(ms, [&] {
            if (TCountDownForm *c = h.controller->countdown()) {
                numbers << c->number();
                hint = c->hint();
                if (placed.isNull())
                    placed = xGeometry(c->winId());
            }
        });
    QElapsedTimer t;
    t.start();
    h.record.trigger();
    const qint64 took = t.elapsed();
    EXPECT_EQ(numbers, (QStringList{"3", "2", "1"}));
    EXPECT_EQ(hint, "Press <F11> to stop record");
    // Centred over the tools window: 637 + 190 = 827 across and 297 + 183 = 480 down, the half
    // pixel of 367 / 2 being dropped.
    EXPECT_EQ(placed, QRect(637 + (646 - 266) / 2, 297 + (486 - 119) / 2, 266, 119));
    EXPECT_GE(took, 2500);
    EXPECT_EQ(h.controller->countdown(), nullptr);

    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              "Can't Recording Video File\n\nPlease use other Compressor on Output Settings.");
    expectIdle();
    EXPECT_TRUE(h.controller->mostRecentFile().isEmpty());
    EXPECT_TRUE(h.tools->isVisible()); // back for another try
    // The name chosen for the refused recording is kept.
    EXPECT_TRUE(h.controller->recordingFile().endsWith("/Videoclip1.avi"));
}

TEST_F(RecordingCommands, CancelledCountdownChangesNothingAndTheNextOneStartsAtThree) {
    MessageBoxCatcher boxes;
    QTimer::singleShot(1200, [&] {
        if (TCountDownForm *c = h.controller->countdown())
            c->Cancel();
    });
    QElapsedTimer t;
    t.start();
    h.record.trigger();
    // The full countdown in the test above takes at least this long, so a shorter time shows that
    // Cancel ended the wait early.
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_TRUE(boxes.texts.isEmpty());
    // Unlike a refused start, which keeps its file name, a cancelled one leaves none behind and
    // does not use up a clip number.
    EXPECT_TRUE(h.controller->recordingFile().isEmpty());
    EXPECT_EQ(h.controller->clipCounter(), 1);
    EXPECT_TRUE(h.tools->isVisible());
    expectIdle();

    QString first;
    // If no countdown is up after 200 ms, first stays empty and the check below fails.
    QTimer::singleShot(200, [&] {
        if (TCountDownForm *c = h.controller->countdown()) {
            first = c->number();
            c->Cancel();
        }
    });
    h.record.trigger();
    EXPECT_EQ(first, "3");
}

TEST_F(RecordingCommands, StopBarSitsUnderTheAreaWithItsCaptionsAndClock) {
    TStopRecordForm &bar = *h.stopBar;
    auto *stop = bar.findChild<QToolButton *>("StopButton");
    auto *pause = bar.findChild<QToolButton *>("PauseButton");
    // Without hot keys loaded.
    EXPECT_EQ(stop->text(), "Stop Recording");
    EXPECT_EQ(pause->text(), "Pause");
    QString clock = "00:00:07";
    bar.setClockSource([&] { return clock; });
    bar.ShowUnder(QRect(100, 100, 646, 486));
    // Same left edge and width as the area, with the top at 100 + 486 = 586.
    EXPECT_TRUE(waitFor([&] { return xGeometry(bar.winId()) == QRect(100, 586, 646, 32); }));
    EXPECT_TRUE(waitFor([&] { return bar.clockText() == "00:00:07"; }, 2000));
    bar.PausedLook();
    // No key has been set yet, so the brackets are empty.
    EXPECT_EQ(pause->text(), "Resume <>");
    EXPECT_TRUE(pause->isChecked());
    bar.RecordingLook();
    EXPECT_EQ(pause->text(), "Pause <>");
    EXPECT_FALSE(pause->isChecked());
    bar.SetStopKeyText("F11");
    bar.SetPauseKeyText("Ctrl + F10");
    EXPECT_EQ(stop->text(), "Stop Record <F11>");
    EXPECT_EQ(pause->text(), "Pause <Ctrl + F10>");
    bar.HideBar();
    // Low on the screen: above the area instead.
    bar.ShowUnder(QRect(0, 604, 646, 486));
    // The area ends at 604 + 486 = 1090, past the bottom of a 1080 line screen, so the bar goes to
    // 604 - 32 = 572.
    EXPECT_TRUE(waitFor([&] { return xGeometry(bar.winId()) == QRect(0, 572, 646, 32); }));
    bar.HideBar();
    // Full Screen: no room for it outside the area, so it is not shown at all.
    EXPECT_FALSE(bar.ShowUnder(QRect(-3, -3, 1926, 1086)));
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
