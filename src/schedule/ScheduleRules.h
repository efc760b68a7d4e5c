#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The rules of the scheduled start and stop, without windows or timers: the moments the
// dialog offers, "Set Stop Time", and what one tick of the schedule timer does.
// Moments are local date-times, as the user typed them.
namespace ScheduleRules {

struct Duration {
    const char *caption;
    int seconds;
};

// The duration list, in its order.
inline constexpr std::array<Duration, 12> Durations{{
    {"1 Minute", 60},
    {"2 Minutes", 2 * 60},
    {"5 Minutes", 5 * 60},
    {"10 Minutes", 10 * 60},
    {"15 Minutes", 15 * 60},
    {"20 Minutes", 20 * 60},
    {"30 Minutes", 30 * 60},
    {"45 Minutes", 45 * 60},
    {"1 Hour", 60 * 60},
    {"2 Hours", 2 * 60 * 60},
    {"3 Hours", 3 * 60 * 60},
    {"4 Hours", 4 * 60 * 60},
}};
// "2 Minutes" is chosen when the program starts.
inline constexpr int DefaultDuration = 1;

// What an unticked start or stop shows when the dialog opens: now plus 3 or 5 minutes, to
// the whole second (the time field has no finer unit).
QDateTime defaultStart(const QDateTime &now);
QDateTime defaultStop(const QDateTime &now);

// "Set Stop Time": the start moment plus the chosen length; nothing when no length is chosen.
std::optional<QDateTime> stopTimeFor(const QDateTime &start, int durationIndex);

// How long before its moment a scheduled start performs Record: the three seconds of the
// countdown, and two for entering recorder mode and opening the file (measured: up to about a
// second on a busy machine), so the recording already runs at the moment the user set.
inline constexpr int StartLeadMs = 5000;

// The schedule as the dialog holds it, and what the ticks remember.
struct Moments {
    bool startOn = false;
    QDateTime start;
    bool stopOn = false;
    QDateTime stop;
    // The schedule performed its Record: its stop is owed to that recording.
    bool recordPerformed = false;
    // A start dropped because its stop had passed before Record could be performed (the
    // machine slept, or a window waited for an answer the whole time).
    bool startMissed = false;
};

// Why OK cannot take the schedule, for the user; empty when it can. A ticked moment that does
// not exist on the local clock (the hour skipped when the clocks go forward), a stop that is
// not after a ticked start, and a stop that has already passed are refused.
QString scheduleProblem(const Moments &moments, const QDateTime &now);

// The commands a tick performs. "Allowed" is the enabled state of the main window's hidden
// Record and Stop commands; performing is the click on them. `recordUnderWay` tells whether
// a Record is queued, counting down or recording (until given: while Stop is allowed).
struct Commands {
    std::function<bool()> recordAllowed;
    std::function<void()> record;
    std::function<bool()> stopAllowed;
    std::function<void()> stop;
    std::function<bool()> recordUnderWay;
};

// One tick at `now`:
//  - a ticked start is due StartLeadMs before its moment; it performs Record when Record is
//    allowed and is then unticked, or waits for a later tick. A start whose ticked stop has
//    already passed is dropped instead (startMissed), as a recording would be stopped at once.
//  - a ticked stop is due strictly after its moment; it performs Stop when Stop is allowed and
//    is then unticked; otherwise it waits while the Record it is owed to is under way (queued
//    or counting down), and is dropped once nothing is.
// Returns false when nothing is left to come: both boxes are unticked and the schedule is over.
// A moment that is not a valid date-time is never compared; it comes to nothing.
bool scheduleTick(Moments &m, const QDateTime &now, const Commands &commands);

} // namespace ScheduleRules
