// The schedule in the whole program, on the test desktop: a schedule set in the dialog records
// one file of the scheduled length (decoded), a Stop by hand ends the schedule, and Exit asks
// about a schedule that was set.
#include "AppTestHome.h"
#include "GuiWait.h"
#include "ProgramShell.h"
#include "RecordingController.h"
#include "ScheduleTimer.h"
#include "TForm1.h"
#include "TScheduleForm.h"
#include "TVideoForm.h"
#include "TrayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <cstdio>
#include <gtest/gtest.h>

using GuiWait::modal;
using GuiWait::when;

namespace {

// Duration (s) of a file's video stream by decoding it with ffprobe; -1 when it does not decode.
double decodedSeconds(const QString &path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "format=duration", "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(60000);
    bool ok = false;
    const double seconds = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return p.exitCode() == 0 && ok ? seconds : -1;
}

const QString ScheduleQuestion = "Schedule is running.\n\nDo you want to stop it and Exit now?";

class ScheduleShellTest : public ::testing::Test {
protected:
    AppTestHome home;
    std::unique_ptr<TForm1> form;
    ProgramShell *shell = nullptr;

    void TearDown() override {
        form.reset();
        QTest::qWait(50);
    }
    void start() {
        form = std::make_unique<TForm1>(home.dataDir());
        shell = new ProgramShell(*form);
        form->projectDir().settleSaveDir();
        form->show();
        QTRY_VERIFY(form->isVisible());
    }
    // The schedule set as a user does: "Schedule" on the toolbar, the boxes and fields, OK.
    void setSchedule(std::optional<QDateTime> startAt, std::optional<QDateTime> stopAt) {
        when([] { return modal<TScheduleForm>() != nullptr; },
             [=] {
                 auto *d = modal<TScheduleForm>();
                 const auto set = [d](const char *box, const char *date, const char *time,
                                      const QDateTime &at) {
                     d->findChild<QCheckBox *>(box)->click();
                     d->findChild<QDateEdit *>(date)->setDate(at.date());
                     d->findChild<QTimeEdit *>(time)->setTime(at.time());
                 };
                 if (startAt)
                     set("StartCheck", "StartDate", "StartTime", *startAt);
                 if (stopAt)
                     set("StopCheck", "StopDate", "StopTime", *stopAt);
                 d->findChild<QPushButton *>("OK")->click();
             });
        form->commands().schedule->trigger();
    }
    QStringList recordings() const {
        return QDir(form->projectDir().saveDir()).entryList({"Videoclip*"}, QDir::Files);
    }
};

QDateTime secondsAhead(int s) {
    const QDateTime now = QDateTime::currentDateTime().addSecs(s);
    return QDateTime(now.date(),
                     QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

TEST_F(ScheduleShellTest, ScheduledStartAndStopRecordOneFileOfThatLengthThenExitAsks) {
    start();
    RecordingController &controller = shell->controller();
    const TForm1::Commands &c = form->commands();
    EXPECT_TRUE(c.schedule->isEnabled());
    EXPECT_TRUE(c.scheduleOptions->isEnabled());

    const QDateTime startAt = secondsAhead(3);
    const QDateTime stopAt = startAt.addSecs(9);
    setSchedule(startAt, stopAt);
    ASSERT_TRUE(form->schedule().isRunning());

    QDateTime startedAt, stoppedAt;
    bool mainWindowShown = true, inRecorderMode = false, scheduleEnabled = true;
    QObject::connect(&controller, &RecordingController::recordingStarted, [&] {
        startedAt = QDateTime::currentDateTime();
        mainWindowShown = form->isVisible();
        inRecorderMode = shell->recordTools().inRecorderMode();
        scheduleEnabled = c.schedule->isEnabled() || c.scheduleOptions->isEnabled();
    });
    QSignalSpy stopped(&controller, &RecordingController::recordingStopped);
    QObject::connect(&controller, &RecordingController::recordingStopped,
                     [&] { stoppedAt = QDateTime::currentDateTime(); });
    ASSERT_TRUE(stopped.wait(60000));

    // Recorded through recorder mode with the countdown, the main window off the screen.
    EXPECT_GT(startedAt, startAt);
    EXPECT_GT(stoppedAt, stopAt);
    EXPECT_FALSE(mainWindowShown);
    EXPECT_TRUE(inRecorderMode);
    EXPECT_FALSE(scheduleEnabled);
    EXPECT_TRUE(c.schedule->isEnabled());
    EXPECT_FALSE(form->schedule().isRunning());
    EXPECT_FALSE(form->schedule().dialog().moments().startOn);
    EXPECT_FALSE(form->schedule().dialog().moments().stopOn);

    ASSERT_EQ(recordings(), QStringList{"Videoclip1.avi"});
    const double seconds = decodedSeconds(form->projectDir().saveDir() + "Videoclip1.avi");
    const double span = startedAt.msecsTo(stoppedAt) / 1000.0;
    std::printf("scheduled %s..%s; recorded %s..%s; decoded %.2f s\n",
                qPrintable(startAt.toString("HH:mm:ss")), qPrintable(stopAt.toString("HH:mm:ss")),
                qPrintable(startedAt.toString("HH:mm:ss.zzz")),
                qPrintable(stoppedAt.toString("HH:mm:ss.zzz")), seconds);
    EXPECT_GT(seconds, 2.0);
    EXPECT_NEAR(seconds, span, 1.5);

    // The schedule has ended, but the dialog was not closed since: Exit still asks.
    QSignalSpy closed(form.get(), &TForm1::closed);
    QTRY_VERIFY(form->isVisible());
    QStringList asked;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             asked << modal<QMessageBox>()->text();
             modal<QMessageBox>()->button(QMessageBox::Cancel)->click();
         });
    shell->tray().exitAction()->trigger();
    EXPECT_EQ(asked, QStringList{ScheduleQuestion});
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ScheduleShellTest, ExitWithAScheduleSetAsksAndOkEndsIt) {
    start();
    setSchedule(secondsAhead(600), std::nullopt);
    ASSERT_TRUE(form->schedule().isRunning());
    QSignalSpy closed(form.get(), &TForm1::closed);
    QStringList asked;
    when([] { return modal<QDialog>() != nullptr; },
         [&] {
             auto *box = modal<QMessageBox>();
             asked << (box ? box->text() : modal<QDialog>()->windowTitle());
             if (box) {
                 EXPECT_EQ(box->windowTitle(), "Note");
                 EXPECT_EQ(box->icon(), QMessageBox::Warning);
                 box->button(QMessageBox::Ok)->click();
             } else {
                 modal<QDialog>()->reject();
             }
         });
    form->commands().exit->trigger();
    EXPECT_EQ(asked, QStringList{ScheduleQuestion});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->schedule().isRunning());
    EXPECT_TRUE(recordings().isEmpty());
}

// In recorder mode the scheduled start performs Record at once, in the tick; the ticks that
// come during its countdown must not start a second recording.
TEST_F(ScheduleShellTest, InRecorderModeAStopByHandEndsTheScheduleAndItsStopNeverComes) {
    start();
    RecordingController &controller = shell->controller();
    setSchedule(secondsAhead(3), secondsAhead(600));
    int started = 0;
    QObject::connect(&controller, &RecordingController::recordingStarted, [&] { ++started; });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] { QTimer::singleShot(2000, [&] { form->commands().stop->trigger(); }); }, 30000);
    form->commands().recorder->trigger(); // returns when recorder mode ends (at the Stop)
    QTRY_COMPARE_WITH_TIMEOUT(int(controller.state()), int(RecordingController::State::Idle),
                              30000);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(form->schedule().isRunning());
    // The stop box stays as it was; with the timer off nothing reads it any more.
    EXPECT_TRUE(form->schedule().dialog().moments().stopOn);
    EXPECT_EQ(recordings(), QStringList{"Videoclip1.avi"});
    EXPECT_GT(decodedSeconds(form->projectDir().saveDir() + "Videoclip1.avi"), 1.0);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
