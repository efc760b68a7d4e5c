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

// The schedule as the dialog holds it.
struct Moments {
    bool startOn = false;
    QDateTime start;
    bool stopOn = false;
    QDateTime stop;
};

// The commands a tick performs. "Allowed" is the enabled state of the main window's hidden
// Record and Stop commands; performing is the click on them.
struct Commands {
    std::function<bool()> recordAllowed;
    std::function<void()> record;
    std::function<bool()> stopAllowed;
    std::function<void()> stop;
};

// One tick at `now`: a ticked moment that has passed performs its command when that command
// is allowed and is then unticked; otherwise it waits for a later tick. Returns false when
// now is past both moments (ticked or not): the schedule is over and both boxes are
// unticked, so a start or stop that never found its command allowed is dropped.
// "Past" is strictly later.
bool scheduleTick(Moments &moments, const QDateTime &now, const Commands &commands);

} // namespace ScheduleRules
