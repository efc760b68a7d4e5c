// The "Schedule" dialog and the main window's schedule timer, with a clock the test sets:
// what the dialog shows, what OK, Cancel and Escape leave running, the schedule-shown flag,
// and a schedule ended by a Stop.
#include "GuiWait.h"
#include "ScheduleTimer.h"
#include "TScheduleForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <ctime>
#include <gtest/gtest.h>

using GuiWait::modal;
using GuiWait::when;

namespace {

QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class ScheduleDialogTest : public ::testing::Test {
protected:
    QWidget mainWindow;
    ScheduleTimer *schedule = new ScheduleTimer(&mainWindow);
    QDateTime now = at("2026-12-13 10:00:00");
    std::vector<std::string> performed;
    bool recording = false;

    void SetUp() override {
        schedule->setClock([this] { return now; });
        // As in the program: Record and Stop are allowed by the recording state, and every
        // Stop turns the schedule timer off.
        schedule->setCommands({[this] { return !recording; },
                               [this] {
                                   performed.push_back("record");
                                   recording = true;
                               },
                               [this] { return recording; }, [this] { userStop("stop"); },
                               [this] { return recording; }});
    }
    void userStop(const char *what) {
        performed.push_back(what);
        recording = false;
        schedule->StopTimer();
    }

    TScheduleForm &dialog() { return schedule->dialog(); }
    template <class T> T *field(const char *name) { return dialog().findChild<T *>(name); }
    QDateTime shown(const char *date, const char *time) {
        return QDateTime(field<QDateEdit>(date)->date(), field<QTimeEdit>(time)->time());
    }
    // Opens the dialog as the toolbar does, lets `edit` act in it, then closes it with
    // "OK", "Cancel" or "Escape".
    void showDialog(std::function<void()> edit, const char *close) {
        const std::string how = close;
        when([] { return modal<TScheduleForm>() != nullptr; },
             [this, edit, how] {
                 if (edit)
                     edit();
                 if (how == "Escape")
                     QTest::keyClick(modal<TScheduleForm>(), Qt::Key_Escape);
                 else
                     field<QPushButton>(how.c_str())->click();
             });
        schedule->ShowDialog();
    }
};

TEST_F(ScheduleDialogTest, OnlyTheCheckBoxesStartEnabledAndEachBoxEnablesItsGroup) {
    const auto enabled = [this](std::initializer_list<const char *> names) {
        std::vector<bool> states;
        for (const char *n : names)
            states.push_back(dialog().findChild<QWidget *>(n)->isEnabled());
        return states;
    };
    const auto startGroup = {"StartDate", "StartTime"};
    const auto stopGroup = {"StopDate", "StopTime", "DurationList", "SetStopTime"};
    EXPECT_EQ(enabled({"StartCheck", "StopCheck"}), std::vector<bool>(2, true));
    EXPECT_EQ(enabled(startGroup), std::vector<bool>(2, false));
    EXPECT_EQ(enabled(stopGroup), std::vector<bool>(4, false));
    field<QCheckBox>("StopCheck")->click();
    EXPECT_EQ(enabled(stopGroup), std::vector<bool>(4, true));
    EXPECT_EQ(enabled(startGroup), std::vector<bool>(2, false));
    field<QCheckBox>("StartCheck")->click();
    field<QCheckBox>("StopCheck")->click();
    EXPECT_EQ(enabled(startGroup), std::vector<bool>(2, true));
    EXPECT_EQ(enabled(stopGroup), std::vector<bool>(4, false));
    EXPECT_EQ(field<QComboBox>("DurationList")->currentText(), "2 Minutes");
    EXPECT_EQ(field<QComboBox>("DurationList")->count(), 12);
    EXPECT_EQ(dialog().windowTitle(), "Schedule");
}

TEST_F(ScheduleDialogTest, ShowingOffersThreeAndFiveMinutesAheadAndKeepsTickedMoments) {
    showDialog({}, "Cancel");
    EXPECT_EQ(shown("StartDate", "StartTime"), at("2026-12-13 10:03:00"));
    EXPECT_EQ(shown("StopDate", "StopTime"), at("2026-12-13 10:05:00"));

    // Cancel starts nothing.
    showDialog([this] { field<QCheckBox>("StartCheck")->click(); }, "Cancel");
    EXPECT_FALSE(schedule->isRunning());
    // Start ticked and set by hand; shown again an hour later: only the stop moves.
    showDialog(
        [this] {
            field<QCheckBox>("StartCheck")->click();
            field<QTimeEdit>("StartTime")->setTime(QTime(22, 0, 0));
        },
        "OK");
    now = at("2026-12-13 11:00:00");
    showDialog({}, "Cancel");
    EXPECT_EQ(shown("StartDate", "StartTime"), at("2026-12-13 22:00:00"));
    EXPECT_EQ(shown("StopDate", "StopTime"), at("2026-12-13 11:05:00"));
}

TEST_F(ScheduleDialogTest, SetStopTimeAddsTheChosenLengthToTheStartPastMidnight) {
    showDialog(
        [this] {
            field<QTimeEdit>("StartTime")->setTime(QTime(22, 0, 0));
            field<QCheckBox>("StopCheck")->click();
            field<QComboBox>("DurationList")->setCurrentText("4 Hours");
            field<QPushButton>("SetStopTime")->click();
        },
        "OK");
    EXPECT_EQ(shown("StopDate", "StopTime"), at("2026-12-14 02:00:00"));
}

TEST_F(ScheduleDialogTest, OkRunsTheTimerAndCancelPutsTheFieldsBack) {
    showDialog({}, "OK"); // nothing ticked
    EXPECT_FALSE(schedule->isRunning());
    EXPECT_FALSE(schedule->pending());

    showDialog([this] { field<QCheckBox>("StartCheck")->click(); }, "OK");
    EXPECT_TRUE(schedule->isRunning());
    EXPECT_TRUE(schedule->pending());

    // Escape and Cancel leave the timer running and undo the edits made in the dialog.
    for (const char *close : {"Escape", "Cancel"}) {
        showDialog(
            [this] {
                field<QCheckBox>("StopCheck")->click();
                field<QTimeEdit>("StartTime")->setTime(QTime(9, 0, 0));
            },
            close);
        EXPECT_TRUE(schedule->isRunning()) << close;
        EXPECT_FALSE(dialog().moments().stopOn) << close;
        EXPECT_EQ(shown("StartDate", "StartTime"), at("2026-12-13 10:03:00")) << close;
    }

    // The schedule ends by a Stop: nothing is to come any more.
    userStop("user stop");
    EXPECT_FALSE(schedule->isRunning());
    EXPECT_FALSE(schedule->pending());

    // OK with both boxes unticked stops a running timer.
    showDialog({}, "OK");
    EXPECT_TRUE(schedule->isRunning());
    showDialog([this] { field<QCheckBox>("StartCheck")->click(); }, "OK");
    EXPECT_FALSE(schedule->isRunning());
    EXPECT_FALSE(schedule->pending());
}

TEST_F(ScheduleDialogTest, ExitAsksOnlyWhileAStartOrStopIsToCome) {
    showDialog(
        [this] {
            field<QCheckBox>("StartCheck")->click();
            field<QCheckBox>("StopCheck")->click();
        },
        "OK");
    EXPECT_TRUE(schedule->pending());
    now = at("2026-12-13 10:03:00"); // the start, performed its lead early
    QTRY_COMPARE(performed, std::vector<std::string>{"record"});
    EXPECT_TRUE(schedule->pending()); // the stop is to come
    now = at("2026-12-13 10:05:01");
    QTRY_COMPARE(performed, (std::vector<std::string>{"record", "stop"}));
    EXPECT_FALSE(schedule->pending());
}

TEST_F(ScheduleDialogTest, OkRefusesTimesThatMakeNoSenseWithAMessage) {
    QStringList said;
    const auto answer = [&said] {
        when([] { return modal<QMessageBox>() != nullptr; },
             [&said] {
                 said << modal<QMessageBox>()->text();
                 modal<QMessageBox>()->accept();
             });
    };
    // A stop before the start: refused, the dialog stays; corrected, OK takes it.
    answer();
    showDialog(
        [this] {
            field<QCheckBox>("StartCheck")->click();
            field<QCheckBox>("StopCheck")->click();
            field<QTimeEdit>("StopTime")->setTime(QTime(10, 1, 0));
            field<QPushButton>("OK")->click();
            QTest::qWait(300);
            EXPECT_TRUE(dialog().isVisible());
            field<QTimeEdit>("StopTime")->setTime(QTime(10, 4, 0));
        },
        "OK");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], "The stop time (2026-12-13 10:01:00) must come after the start time "
                       "(2026-12-13 10:03:00).");
    EXPECT_TRUE(schedule->isRunning());
    EXPECT_TRUE(dialog().moments().stopOn);
}

TEST_F(ScheduleDialogTest, ATimeInTheSkippedHourIsRefused) {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    now = at("2027-03-28 01:00:00");
    QStringList said;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&said] {
             said << modal<QMessageBox>()->text();
             modal<QMessageBox>()->accept();
         });
    showDialog(
        [&] {
            field<QCheckBox>("StartCheck")->click();
            field<QTimeEdit>("StartTime")->setTime(QTime(2, 30, 0));
            field<QPushButton>("OK")->click();
            QTest::qWait(300);
        },
        "Cancel");
    EXPECT_FALSE(schedule->isRunning()); // nothing fired at once, nothing runs
    EXPECT_TRUE(performed.empty());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("The start time 2027-03-28 02:30:00 does not exist"))
        << said[0].toStdString();
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(ScheduleDialogTest, TimesAreTypedAndHalfTypedTimesUntickNothing) {
    showDialog(
        [this] {
            field<QCheckBox>("StartCheck")->click();
            field<QCheckBox>("StopCheck")->click();
        },
        "OK");
    ASSERT_TRUE(schedule->isRunning());
    // Digits typed into the time field set it, as in any time field; while both hours read
    // "0" (half typed, long past) the running schedule unticks nothing.
    std::vector<bool> ticked;
    showDialog(
        [&] {
            for (const char *name : {"StartTime", "StopTime"}) {
                auto *time = field<QTimeEdit>(name);
                time->setFocus();
                time->setCurrentSection(QDateTimeEdit::HourSection);
                time->setSelectedSection(QDateTimeEdit::HourSection);
                QTest::keyClicks(time, "0");
            }
            QTest::qWait(1200); // ticks come while the fields are half typed
            ticked = {dialog().moments().startOn, dialog().moments().stopOn};
        },
        "Cancel");
    EXPECT_EQ(ticked, (std::vector<bool>{true, true}));
    EXPECT_TRUE(performed.empty());
    // Clicked between the hour's digits, as a user does, then typed: the hour becomes what
    // was typed, and the minutes typed after it go to the minutes.
    showDialog(
        [&] {
            // the click lands on the field's text, where the window system delivers it
            auto *time = field<QTimeEdit>("StopTime");
            auto *text = time->findChild<QLineEdit *>();
            ASSERT_NE(text, nullptr);
            const QPoint between(text->fontMetrics().horizontalAdvance(QStringLiteral("1")) + 3,
                                 text->height() / 2);
            QTest::mouseClick(text, Qt::LeftButton, {}, between);
            QTest::qWait(100);
            QTest::keyClicks(time, "11");
            QTest::keyClicks(time, "20");
        },
        "OK");
    EXPECT_EQ(shown("StopDate", "StopTime"), at("2026-12-13 11:20:00"));
}

TEST_F(ScheduleDialogTest, TimerPerformsTheScheduleAndAStopByHandEndsIt) {
    // Start at 10:03, stop at 10:05.
    showDialog(
        [this] {
            field<QCheckBox>("StartCheck")->click();
            field<QCheckBox>("StopCheck")->click();
        },
        "OK");
    ASSERT_TRUE(schedule->isRunning());
    now = at("2026-12-13 10:03:01");
    QTRY_COMPARE(performed, std::vector<std::string>{"record"});
    EXPECT_FALSE(dialog().moments().startOn);
    EXPECT_TRUE(schedule->isRunning());

    // Stopped by hand before the stop moment: the timer is off and the stop never comes.
    userStop("user stop");
    now = at("2026-12-13 10:06:00");
    QTest::qWait(1200);
    EXPECT_EQ(performed, (std::vector<std::string>{"record", "user stop"}));
    EXPECT_FALSE(schedule->isRunning());
}

TEST_F(ScheduleDialogTest, NothingFiresWhileTheDialogIsOpen) {
    showDialog([this] { field<QCheckBox>("StartCheck")->click(); }, "OK");
    now = at("2026-12-13 10:03:01");
    std::vector<std::string> whileOpen;
    showDialog(
        [&] {
            QTest::qWait(1200); // ticks run while the dialog is up
            whileOpen = performed;
        },
        "Cancel");
    EXPECT_TRUE(whileOpen.empty());
    QTRY_COMPARE(performed, std::vector<std::string>{"record"});
}

} // namespace
