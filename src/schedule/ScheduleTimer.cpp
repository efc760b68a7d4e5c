#include "ScheduleTimer.h"

#include "TScheduleForm.h"

#include <utility>

ScheduleTimer::ScheduleTimer(QWidget *dialogParent)
    : QObject(dialogParent), m_form(new TScheduleForm(dialogParent)),
      m_now([] { return QDateTime::currentDateTime(); }) {
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &ScheduleTimer::ScheduleTick);
}

ScheduleTimer::~ScheduleTimer() = default;

void ScheduleTimer::ShowDialog() {
    m_form->PrepareShow(m_now());
    if (m_form->exec() == QDialog::Accepted)
        ApplySchedule();
    m_shown = m_timer.isActive();
}

void ScheduleTimer::ApplySchedule() {
    const ScheduleRules::Moments m = m_form->moments();
    if (m.startOn || m.stopOn)
        m_timer.start();
    else
        m_timer.stop();
}

void ScheduleTimer::ScheduleTick() {
    // Record waits in its countdown, and timers keep firing in that wait: one tick at a time,
    // so a due start cannot be performed twice.
    if (m_inTick)
        return;
    m_inTick = true;
    const struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inTick};

    // The dialog's own fields are the schedule; while the user edits them nothing fires, and
    // the dialog cannot end up in a recording.
    const bool editing = m_form->isVisible();
    const auto allowed = [editing](const std::function<bool()> &test) {
        return [editing, &test] { return !editing && test && test(); };
    };
    ScheduleRules::Commands c;
    c.recordAllowed = allowed(m_commands.recordAllowed);
    c.record = [this] {
        if (m_commands.record)
            m_commands.record();
    };
    c.stopAllowed = allowed(m_commands.stopAllowed);
    c.stop = [this] {
        if (m_commands.stop)
            m_commands.stop();
    };

    ScheduleRules::Moments m = m_form->moments();
    const bool goesOn = ScheduleRules::scheduleTick(m, m_now(), c);
    m_form->setStartTicked(m.startOn);
    m_form->setStopTicked(m.stopOn);
    if (!goesOn)
        m_timer.stop();
}
