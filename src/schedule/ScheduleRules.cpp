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

std::optional<QDateTime> stopTimeFor(const QDateTime &start, int durationIndex) {
    if (durationIndex < 0 || durationIndex >= int(Durations.size()))
        return std::nullopt;
    return start.addSecs(Durations[size_t(durationIndex)].seconds);
}

bool scheduleTick(Moments &m, const QDateTime &now, const Commands &c) {
    if (m.startOn && now > m.start && c.recordAllowed()) {
        c.record();
        m.startOn = false;
    }
    // Asked after the start: a start and stop that are both due record and stop in one tick.
    if (m.stopOn && now > m.stop && c.stopAllowed()) {
        c.stop();
        m.stopOn = false;
    }
    if (now > m.start && now > m.stop) {
        m.startOn = false;
        m.stopOn = false;
        return false;
    }
    return true;
}

} // namespace ScheduleRules
