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
#include <QThread>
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

// A message box on the screen, modal or not.
QMessageBox *visibleBox() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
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

    const QDateTime startAt = secondsAhead(8);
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

    // Recorded through recorder mode with the countdown, the main window off the screen; the
    // countdown came early enough that the recording covers the times set.
    EXPECT_LE(startedAt, startAt);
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
    EXPECT_GE(seconds, startAt.secsTo(stopAt) - 0.2);
    EXPECT_NEAR(seconds, span, 1.5);

    // The schedule has ended: nothing is to come, so Exit does not ask about it.
    QSignalSpy closed(form.get(), &TForm1::closed);
    QTRY_VERIFY(form->isVisible());
    QStringList asked;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             asked << modal<QMessageBox>()->text();
             modal<QMessageBox>()->button(QMessageBox::Cancel)->click();
         });
    shell->tray().exitAction()->trigger();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" | ").toStdString();
    EXPECT_EQ(closed.count(), 1);
}

// Outside recorder mode the scheduled Record is queued behind entering recorder mode and its
// countdown. A stop that falls inside that countdown still stops the one recording.
TEST_F(ScheduleShellTest, AStopInsideTheCountdownStillStopsTheOneRecording) {
    start();
    RecordingController &controller = shell->controller();
    const QDateTime startAt = secondsAhead(6);
    const QDateTime stopAt = startAt.addSecs(1);
    int started = 0;
    QObject::connect(&controller, &RecordingController::recordingStarted, [&] { ++started; });
    QSignalSpy stopped(&controller, &RecordingController::recordingStopped);
    setSchedule(startAt, stopAt);
    ASSERT_TRUE(form->schedule().isRunning());
    ASSERT_TRUE(stopped.wait(40000)) << "the scheduled recording was never stopped";
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(form->schedule().isRunning());
    EXPECT_FALSE(form->schedule().pending());
    QTest::qWait(1500); // nothing else starts
    EXPECT_EQ(started, 1);
    ASSERT_EQ(recordings(), QStringList{"Videoclip1.avi"});
    const double seconds = decodedSeconds(form->projectDir().saveDir() + "Videoclip1.avi");
    EXPECT_GE(seconds, 0.8); // at least the second set
    EXPECT_LT(seconds, 8.0);
}

// The times are refused at OK when the stop comes before the start; nothing is scheduled.
TEST_F(ScheduleShellTest, AStopBeforeTheStartIsRefusedAtOk) {
    start();
    QStringList said;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             said << modal<QMessageBox>()->text();
             modal<QMessageBox>()->accept();
             // the dialog stays open; leave it as the user would
             when([] { return modal<TScheduleForm>() != nullptr; },
                  [] { modal<TScheduleForm>()->findChild<QPushButton *>("Cancel")->click(); });
         });
    setSchedule(secondsAhead(20), secondsAhead(10));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("must come after the start time")) << said[0].toStdString();
    EXPECT_FALSE(form->schedule().isRunning());
    QTest::qWait(1000);
    EXPECT_TRUE(recordings().isEmpty());
}

// The machine sleeps across both moments (here: the event loop does not run): at the first
// tick after it, the start is not recorded (it would be stopped at once) and the user is told.
TEST_F(ScheduleShellTest, BothMomentsPastAtTheFirstTickRecordNothingAndSaySo) {
    start();
    RecordingController &controller = shell->controller();
    int started = 0;
    QObject::connect(&controller, &RecordingController::recordingStarted, [&] { ++started; });
    const QDateTime startAt = secondsAhead(10);
    setSchedule(startAt, startAt.addSecs(2));
    ASSERT_TRUE(form->schedule().isRunning());
    while (QDateTime::currentDateTime() <= startAt.addSecs(3))
        QThread::msleep(100); // asleep: no tick runs
    QString said;
    when([] { return visibleBox() != nullptr; },
         [&] {
             said = visibleBox()->text();
             visibleBox()->accept();
         });
    QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 10000);
    EXPECT_TRUE(said.contains("was not made")) << said.toStdString();
    EXPECT_FALSE(form->schedule().isRunning());
    QTest::qWait(5000);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_FALSE(shell->recordTools().inRecorderMode());
}

// A window of ours waits for an answer at the start moment: the start waits until it is
// closed, even when the (unticked) stop fields lie in the past, and then records.
TEST_F(ScheduleShellTest, AModalWindowAtTheStartMomentDelaysTheStartAndLosesNothing) {
    start();
    RecordingController &controller = shell->controller();
    const QDateTime startAt = secondsAhead(6);
    when([] { return modal<TScheduleForm>() != nullptr; },
         [=] {
             auto *d = modal<TScheduleForm>();
             d->findChild<QCheckBox *>("StartCheck")->click();
             d->findChild<QDateEdit *>("StartDate")->setDate(startAt.date());
             d->findChild<QTimeEdit *>("StartTime")->setTime(startAt.time());
             // the stop stays unticked, its fields a minute ago
             const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
             d->findChild<QDateEdit *>("StopDate")->setDate(before.date());
             d->findChild<QTimeEdit *>("StopTime")->setTime(before.time());
             d->findChild<QPushButton *>("OK")->click();
         });
    form->commands().schedule->trigger();
    ASSERT_TRUE(form->schedule().isRunning());

    // An error box of ours, up from before the start (less the countdown) until after it.
    QDateTime closedAt;
    QTimer::singleShot(500, [&] {
        QMessageBox box(QMessageBox::Critical, "Orvanta Capturo", "Something to read",
                        QMessageBox::Ok, form.get());
        QTimer::singleShot(QDateTime::currentDateTime().msecsTo(startAt) + 2000, &box, [&] {
            closedAt = QDateTime::currentDateTime();
            box.accept();
        });
        box.exec();
    });
    QDateTime startedAt;
    QObject::connect(&controller, &RecordingController::recordingStarted, [&] {
        startedAt = QDateTime::currentDateTime();
        QTimer::singleShot(1500, [&] { form->commands().stop->trigger(); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(startedAt.isValid(), 30000);
    EXPECT_GT(startedAt, closedAt);
    QTRY_COMPARE_WITH_TIMEOUT(int(controller.state()), int(RecordingController::State::Idle),
                              30000);
    EXPECT_EQ(recordings(), QStringList{"Videoclip1.avi"});
    EXPECT_FALSE(form->schedule().isRunning());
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
