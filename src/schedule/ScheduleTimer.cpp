#include "ScheduleTimer.h"

#include "TScheduleForm.h"

#include <QMessageBox>
#include <utility>

ScheduleTimer::ScheduleTimer(QWidget *dialogParent)
    : QObject(dialogParent), m_form(new TScheduleForm(dialogParent)),
      m_now([] { return QDateTime::currentDateTime(); }) {
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &ScheduleTimer::ScheduleTick);
    m_form->setClock(m_now);
}

ScheduleTimer::~ScheduleTimer() = default;

void ScheduleTimer::setClock(std::function<QDateTime()> now) {
    m_now = std::move(now);
    m_form->setClock(m_now);
}

void ScheduleTimer::ShowDialog() {
    m_form->PrepareShow(m_now());
    const TScheduleForm::Fields before = m_form->fields();
    if (m_form->exec() == QDialog::Accepted)
        ApplySchedule();
    else
        m_form->setFields(before);
}

void ScheduleTimer::ApplySchedule() {
    const ScheduleRules::Moments m = m_form->moments();
    m_recordPerformed = false;
    if (m.startOn || m.stopOn)
        m_timer.start();
    else
        m_timer.stop();
}

bool ScheduleTimer::pending() const {
    const ScheduleRules::Moments m = m_form->moments();
    return m_timer.isActive() && (m.startOn || m.stopOn);
}

void ScheduleTimer::ScheduleTick() {
    // Record waits in its countdown, and timers keep firing in that wait: one tick at a time,
    // so a due start cannot be performed twice.
    if (m_inTick)
        return;
    // The dialog's own fields are the schedule; while the user edits them (a time half typed)
    // nothing fires and nothing is unticked, and the dialog cannot end up in a recording.
    if (m_form->isVisible())
        return;
    m_inTick = true;
    const struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inTick};

    ScheduleRules::Commands c;
    c.recordAllowed = [this] { return m_commands.recordAllowed && m_commands.recordAllowed(); };
    c.record = [this] {
        if (m_commands.record)
            m_commands.record();
    };
    c.stopAllowed = [this] { return m_commands.stopAllowed && m_commands.stopAllowed(); };
    c.stop = [this] {
        if (m_commands.stop)
            m_commands.stop();
    };
    c.recordUnderWay = m_commands.recordUnderWay;

    ScheduleRules::Moments m = m_form->moments();
    m.recordPerformed = m_recordPerformed;
    const bool goesOn = ScheduleRules::scheduleTick(m, m_now(), c);
    m_recordPerformed = m.recordPerformed;
    m_form->setStartTicked(m.startOn);
    m_form->setStopTicked(m.stopOn);
    if (!goesOn)
        m_timer.stop();
    if (m.startMissed)
        tellMissed(m.start, m.stop);
}

void ScheduleTimer::tellMissed(const QDateTime &start, const QDateTime &stop) {
    // Not waited for: the timer's caller goes on, and the box stays until the user reads it.
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Schedule"),
        QStringLiteral("The scheduled recording from %1 to %2 was not made: its stop time had "
                       "passed before it could start.")
            .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 stop.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        QMessageBox::Ok, m_form->parentWidget());
    box->setObjectName(QStringLiteral("ScheduleMissedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
