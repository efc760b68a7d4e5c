/*
 * Works out default moments, checks a schedule and carries it out tick by tick. Nothing is
 * remembered here: the time and the commands come in as arguments, and what one tick leaves for
 * the next stays in Moments. scheduleTick deals with the start, then the stop, and last decides
 * whether anything is still to come.
 */
#include "ScheduleRules.h"

namespace ScheduleRules {

namespace {
QDateTime wholeSecond(const QDateTime &moment) {
    QDateTime t = moment;
    const QTime time = t.time();
    t.setTime(QTime(time.hour(), time.minute(), time.second()));
    return t;
}
} // namespace

QDateTime defaultStart(const QDateTime &now) {
    return wholeSecond(now).addSecs(3 * 60);
}

QDateTime defaultStop(const QDateTime &now) {
    return wholeSecond(now).addSecs(5 * 60);
}

// Index 1 with a start of 10:00:00 gives 10:02:00; an index outside the list, such as -1, gives
// nothing.
std::optional<QDateTime> stopTimeFor(const QDateTime &start, int durationIndex) {
    if (durationIndex < 0 || durationIndex >= int(Durations.size()))
        return std::nullopt;
    return start.addSecs(Durations[size_t(durationIndex)].seconds);
}

namespace {
QString shown(const QDateTime &moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QString missingTime(const char *which, const QDate &date, const QTime &time) {
    return QStringLiteral("The %1 time %2 %3 does not exist on this computer's clock: the "
                          "clocks are put forward over it. Please choose another time.")
        .arg(QLatin1String(which), date.toString(QStringLiteral("yyyy-MM-dd")),
             time.toString(QStringLiteral("HH:mm:ss")));
}
} // namespace

QString scheduleProblem(const Moments &m, const QDateTime &now) {
    // An invalid date-time compares earlier than every time: it would fire at once or never.
    if (m.startOn && !m.start.isValid())
        return missingTime("start", m.start.date(), m.start.time());
    if (m.stopOn && !m.stop.isValid())
        return missingTime("stop", m.stop.date(), m.stop.time());
    if (m.startOn && m.stopOn && m.stop <= m.start)
        return QStringLiteral("The stop time (%1) must come after the start time (%2).")
            .arg(shown(m.stop), shown(m.start));
    // Only the stop is held against `now`. A start in the past is accepted and is due on the first
    // tick.
    if (m.stopOn && m.stop <= now)
        return QStringLiteral("The stop time (%1) has already passed.").arg(shown(m.stop));
    return QString();
}

bool scheduleTick(Moments &m, const QDateTime &now, const Commands &c) {
    const bool startValid = m.startOn && m.start.isValid();
    const bool stopValid = m.stopOn && m.stop.isValid();
    const bool stopPassed = stopValid && now > m.stop;
    // A start at 10:00:00 is due from 09:59:55 on. There is no upper limit, so a start that had to
    // wait is still performed late while its stop lies ahead.
    if (startValid && now >= m.start.addMSecs(-StartLeadMs)) {
        if (stopPassed && !m.recordPerformed) {
            m.startOn = false;
            m.startMissed = true;
        } else if (c.recordAllowed()) {
            // The start is unticked only after record() returns. If that call runs events, a
            // nested tick would record again; ScheduleTimer::ScheduleTick keeps such ticks out.
            c.record();
            m.startOn = false;
            m.recordPerformed = true;
        }
    }
    // Asked after the start: a stop waits for the recording its start began.
    if (stopPassed && c.stopAllowed()) {
        c.stop();
        m.stopOn = false;
    }
    const bool underWay = c.recordUnderWay ? c.recordUnderWay() : c.stopAllowed();
    const bool startToCome = m.startOn && m.start.isValid();
    // With a stop at 10:05:00 and a countdown still running at 10:05:01, `underWay` keeps the stop
    // ticked until Stop is allowed.
    const bool stopToCome = m.stopOn && m.stop.isValid() && (now <= m.stop || underWay);
    if (startToCome || stopToCome)
        return true;
    m.startOn = false;
    m.stopOn = false;
    return false;
}

} // namespace ScheduleRules
