// Sound that could not be recorded is never lost without a word: the stop bar shows "No sound"
// with the reason while it lasts, and the completion notice's note names it.
#include "RecordingHarness.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(SoundLossStopBar, NoSoundServerAtRecordIsShownOnTheBarAndNamedAtTheEnd) {
    ASSERT_TRUE(engineCanRecord()) << "the capture engine cannot record on this desktop";
    // No server answers there: the recording goes on with a silent track.
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/capturo-test/native");
    {
        RecordingHarness h;
        h.engine.SetAudioRecording(true);
        h.tools->ResetSize();
        h.tools->show();
        pump(300);
        auto *mark = h.stopBar->findChild<QLabel *>("SoundLabel");
        ASSERT_NE(mark, nullptr);

        h.record.trigger();
        ASSERT_TRUE(h.controller->isRecordingInProgress());
        EXPECT_TRUE(waitFor([&] { return mark->isVisible(); }, 5000)) << "nothing on the bar";
        EXPECT_EQ(mark->text(), QStringLiteral("No sound"));
        EXPECT_FALSE(h.stopBar->soundProblem().isEmpty());
        // Beside the clock, inside the bar.
        EXPECT_TRUE(h.stopBar->rect().contains(mark->geometry()));
        h.stop.trigger();
        EXPECT_FALSE(h.controller->soundNote().isEmpty());
    }
    if (oldServer.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", oldServer);

    // With the desktop's server the next recording has its sound and says nothing.
    RecordingHarness h;
    h.engine.SetAudioRecording(true);
    h.tools->ResetSize();
    h.tools->show();
    pump(300);
    h.record.trigger();
    ASSERT_TRUE(h.controller->isRecordingInProgress());
    pump(1500);
    EXPECT_TRUE(h.stopBar->soundProblem().isEmpty());
    h.stop.trigger();
    EXPECT_TRUE(h.controller->soundNote().isEmpty());
}

} // namespace
