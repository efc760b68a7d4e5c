#pragma once

#include "ScheduleRules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

// The "Schedule" dialog. Its controls are the schedule: the schedule timer reads them at
// every tick, so edits take effect for a running schedule whatever button closes the dialog.
// Created once, shown modally on demand. UI thread only.
// objectNames: StartCheck, StartDate, StartTime, StopCheck, StopDate, StopTime, DurationList,
// SetStopTime, OK, Cancel.
class TScheduleForm : public QDialog {
    Q_OBJECT
public:
    explicit TScheduleForm(QWidget *parent = nullptr);

    // Before each showing: an unticked start shows now + 3 minutes, an unticked stop now + 5
    // minutes; ticked moments keep their fields.
    void PrepareShow(const QDateTime &now);

    ScheduleRules::Moments moments() const;
    // The clock OK checks the moments against.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // What the fields hold, to put back when the dialog is cancelled.
    struct Fields {
        bool startOn;
        QDate startDate;
        QTime startTime;
        bool stopOn;
        QDate stopDate;
        QTime stopTime;
        int duration;
    };
    Fields fields() const;
    void setFields(const Fields &f);

    // OK: refuses, with a message, moments that make no sense (see
    // ScheduleRules::scheduleProblem); the dialog stays open.
    void accept() override;
    // The tick's unticking of a moment that fired or was dropped.
    void setStartTicked(bool on);
    void setStopTicked(bool on);

    // "Set Stop Time": stop := start (ticked or not) + the chosen length.
    void SetStopTime();

private:
    void enableStart(bool on);
    void enableStop(bool on);

    QCheckBox *m_startCheck;
    QDateEdit *m_startDate;
    QTimeEdit *m_startTime;
    QCheckBox *m_stopCheck;
    QDateEdit *m_stopDate;
    QTimeEdit *m_stopTime;
    QComboBox *m_durations;
    QPushButton *m_setStopTime;
    std::function<QDateTime()> m_now;
};
