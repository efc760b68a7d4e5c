#pragma once

#include "ScheduleRules.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;
class TScheduleForm;

// The main window's schedule: the dialog, the 500 ms schedule timer and the schedule-shown
// flag that the close behaviour asks about. A tick reads the dialog's fields and performs the
// main window's Record or Stop the way a click would. UI thread only.
class ScheduleTimer : public QObject {
    Q_OBJECT
public:
    // `dialogParent` owns the dialog (created here, once).
    explicit ScheduleTimer(QWidget *dialogParent);
    ~ScheduleTimer() override;

    // What a tick performs; see ScheduleRules::Commands. Until set, nothing is allowed.
    void setCommands(ScheduleRules::Commands commands) { m_commands = std::move(commands); }
    // The clock the dialog and the tick read; the local time by default.
    void setClock(std::function<QDateTime()> now);

    // "Schedule" / "Schedule...": the dialog, modally. OK (which refuses moments that make no
    // sense) runs the timer when a box is ticked and stops it otherwise; Cancel and Escape
    // put the fields back as they were.
    void ShowDialog();
    // OK of the dialog.
    void ApplySchedule();
    // Every Stop and the end of the program turn the timer off.
    void StopTimer() { m_timer.stop(); }
    // The timer's action (public so tests can step it with their own clock).
    void ScheduleTick();

    bool isRunning() const { return m_timer.isActive(); }
    // A scheduled start or stop is still to come: what Exit asks about.
    bool pending() const;
    TScheduleForm &dialog() const { return *m_form; }

private:
    void tellMissed(const QDateTime &start, const QDateTime &stop);

    TScheduleForm *m_form;
    QTimer m_timer;
    ScheduleRules::Commands m_commands;
    std::function<QDateTime()> m_now;
    bool m_inTick = false;
    bool m_recordPerformed = false;
};
