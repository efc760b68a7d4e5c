// The schedule's rules with a clock the test sets: the moments the dialog offers, "Set Stop
// Time", and what the ticks of the schedule timer perform, and when.
#include "ScheduleRules.h"

#include <QDate>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ScheduleRules;

namespace {

QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(ScheduleRules, DialogOffersStartInThreeAndStopInFiveMinutes) {
    struct Case {
        const char *now, *start, *stop;
    };
    for (const Case &c : {
             Case{"2026-12-13 10:00:00", "2026-12-13 10:03:00", "2026-12-13 10:05:00"},
             // The fraction of a second is dropped: the time field shows whole seconds.
             Case{"2026-12-13 10:00:07", "2026-12-13 10:03:07", "2026-12-13 10:05:07"},
             Case{"2026-12-31 23:56:30", "2026-12-31 23:59:30", "2027-01-01 00:01:30"},
         }) {
        const QDateTime now = at(c.now).addMSecs(640);
        EXPECT_EQ(defaultStart(now), at(c.start)) << c.now;
        EXPECT_EQ(defaultStop(now), at(c.stop)) << c.now;
    }
}

TEST(ScheduleRules, SetStopTimeAddsTheChosenLengthToTheStart) {
    struct Case {
        const char *start;
        int item;
        const char *stop;
    };
    for (const Case &c : {
             Case{"2026-12-13 10:03:00", 1, "2026-12-13 10:05:00"},  // "2 Minutes"
             Case{"2026-12-13 22:00:00", 11, "2026-12-14 02:00:00"}, // "4 Hours", past midnight
             Case{"2026-12-13 23:59:30", 0, "2026-12-14 00:00:30"},  // "1 Minute"
             Case{"2026-12-13 12:00:00", 8, "2026-12-13 13:00:00"},  // "1 Hour"
         })
        EXPECT_EQ(stopTimeFor(at(c.start), c.item), at(c.stop)) << c.start << " + " << c.item;
    // No length chosen: nothing changes.
    EXPECT_FALSE(stopTimeFor(at("2026-12-13 10:00:00"), -1));
    EXPECT_FALSE(stopTimeFor(at("2026-12-13 10:00:00"), int(Durations.size())));
}

TEST(ScheduleRules, DurationListReadsInItsOrderWithTwoMinutesFirstChosen) {
    std::vector<std::string> captions;
    for (const Duration &d : Durations)
        captions.emplace_back(d.caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"1 Minute", "2 Minutes", "5 Minutes", "10 Minutes",
                                        "15 Minutes", "20 Minutes", "30 Minutes", "45 Minutes",
                                        "1 Hour", "2 Hours", "3 Hours", "4 Hours"}));
    EXPECT_STREQ(Durations[DefaultDuration].caption, "2 Minutes");
}

// A recorder the ticks drive: Record is allowed while idle and `recordBlocked` is off, Stop
// while recording. Outside recorder mode Record is only queued: the recording begins
// `startDelayTicks` ticks later (entering recorder mode and the countdown), unless the start
// comes to nothing. Every command performed is logged.
struct FakeRecorder {
    bool recording = false;
    bool recordBlocked = false;
    int startDelayTicks = 0;
    int queuedTicks = -1; // ticks until a queued Record begins recording; -1: none queued
    bool startFails = false;
    std::vector<std::string> log;

    void tick() {
        if (queuedTicks > 0 && --queuedTicks == 0) {
            queuedTicks = -1;
            recording = !startFails;
            log.push_back(startFails ? "start failed" : "recording");
        }
    }
    Commands commands() {
        return {[this] { return !recording && queuedTicks < 0 && !recordBlocked; },
                [this] {
                    log.push_back("record");
                    if (startDelayTicks == 0)
                        recording = true;
                    else
                        queuedTicks = startDelayTicks;
                },
                [this] { return recording; },
                [this] {
                    log.push_back("stop");
                    recording = false;
                },
                [this] { return recording || queuedTicks > 0; }};
    }
};

// Ticks every 500 ms from `from` to `to` (inclusive); returns the moment the schedule ended,
// or an invalid moment when it still runs.
QDateTime tickThrough(Moments &m, FakeRecorder &rec, const QDateTime &from, const QDateTime &to,
                      std::vector<std::pair<QDateTime, std::string>> *when = nullptr) {
    for (QDateTime now = from; now <= to; now = now.addMSecs(500)) {
        rec.tick();
        const size_t before = rec.log.size();
        const bool goesOn = scheduleTick(m, now, rec.commands());
        if (when)
            for (size_t i = before; i < rec.log.size(); ++i)
                when->emplace_back(now, rec.log[i]);
        if (!goesOn)
            return now;
    }
    return {};
}

TEST(ScheduleRules, StartFiresItsLeadEarlyAndStopAtTheFirstTickAfterItsMoment) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
    std::vector<std::pair<QDateTime, std::string>> when;
    const QDateTime end =
        tickThrough(m, rec, at("2026-12-13 10:02:50"), at("2026-12-13 10:06:00"), &when);
    // The countdown and the start of the recording lie before the start moment; the stop is
    // strictly later than its moment.
    ASSERT_EQ(when.size(), 2u);
    EXPECT_EQ(when[0], std::make_pair(at("2026-12-13 10:03:00").addMSecs(-StartLeadMs),
                                      std::string("record")));
    EXPECT_EQ(when[1],
              std::make_pair(at("2026-12-13 10:05:00").addMSecs(500), std::string("stop")));
    EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
    EXPECT_FALSE(m.startOn);
    EXPECT_FALSE(m.stopOn);
    EXPECT_GE(StartLeadMs, 3000); // at least the countdown
}

TEST(ScheduleRules, BothMomentsPastAtTheFirstTickRecordNothingAndSaySo) {
    // The machine slept across both: a recording would be stopped at once.
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 09:00:00"), true, at("2026-12-13 09:30:00")};
    EXPECT_FALSE(scheduleTick(m, at("2026-12-13 10:00:00"), rec.commands()));
    EXPECT_TRUE(rec.log.empty());
    EXPECT_TRUE(m.startMissed);
    EXPECT_FALSE(m.startOn);
    EXPECT_FALSE(m.stopOn);
}

TEST(ScheduleRules, AQueuedRecordAlwaysGetsItsStop) {
    // Outside recorder mode the Record is queued and records only after the countdown (here 7
    // ticks). The stop falls inside that countdown, is typed before the start, or both
    // moments pass within one tick: each time exactly one recording, and it is stopped.
    struct Case {
        const char *name, *start, *stop, *from;
    };
    for (const Case &c : {
             Case{"stop within the countdown", "2026-12-13 10:00:00", "2026-12-13 10:00:01",
                  "2026-12-13 09:59:50"},
             Case{"start due at the first tick", "2026-12-13 09:59:58", "2026-12-13 10:00:02",
                  "2026-12-13 10:00:00"},
             Case{"stop typed before the start", "2026-12-13 10:00:05", "2026-12-13 10:00:03",
                  "2026-12-13 09:59:50"},
         }) {
        FakeRecorder rec;
        rec.startDelayTicks = 7;
        Moments m{true, at(c.start), true, at(c.stop)};
        std::vector<std::pair<QDateTime, std::string>> when;
        const QDateTime end = tickThrough(m, rec, at(c.from), at("2026-12-13 10:01:00"), &when);
        EXPECT_EQ(rec.log, (std::vector<std::string>{"record", "recording", "stop"})) << c.name;
        EXPECT_FALSE(rec.recording) << c.name;
        ASSERT_EQ(when.size(), 2u) << c.name; // the commands the ticks performed
        EXPECT_EQ(when[1].second, "stop") << c.name;
        EXPECT_EQ(end, when[1].first) << c.name; // the schedule ends with its stop
    }
    // A queued start that comes to nothing (an error at Record): the stop is dropped and the
    // schedule ends.
    FakeRecorder rec;
    rec.startDelayTicks = 7;
    rec.startFails = true;
    Moments m{true, at("2026-12-13 10:00:00"), true, at("2026-12-13 10:00:01")};
    const QDateTime end = tickThrough(m, rec, at("2026-12-13 09:59:50"), at("2026-12-13 10:01:00"));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"record", "start failed"}));
    EXPECT_TRUE(end.isValid());
    EXPECT_FALSE(m.stopOn);
}

TEST(ScheduleRules, OnlyStartTickedRecordsAndEndsTheSchedule) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 10:03:00"), false, at("2026-12-13 10:05:00")};
    const QDateTime end = tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:10:00"));
    EXPECT_EQ(rec.log, std::vector<std::string>{"record"});
    EXPECT_TRUE(rec.recording); // the unticked stop stops nothing
    EXPECT_EQ(end, at("2026-12-13 10:03:00").addMSecs(-StartLeadMs)); // nothing left to come
}

TEST(ScheduleRules, StartWaitsWhileRecordIsNotAllowedAndIsDroppedWithAWordOnceItsStopPassed) {
    // Allowed again before the stop moment: the start happens late.
    {
        FakeRecorder rec;
        rec.recordBlocked = true;
        Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
        EXPECT_FALSE(
            tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:04:00")).isValid());
        EXPECT_TRUE(rec.log.empty());
        EXPECT_TRUE(m.startOn);
        rec.recordBlocked = false;
        std::vector<std::pair<QDateTime, std::string>> when;
        tickThrough(m, rec, at("2026-12-13 10:04:00").addMSecs(500), at("2026-12-13 10:06:00"),
                    &when);
        ASSERT_EQ(when.size(), 2u);
        EXPECT_EQ(when[0],
                  std::make_pair(at("2026-12-13 10:04:00").addMSecs(500), std::string("record")));
        EXPECT_EQ(when[1].second, "stop");
        EXPECT_FALSE(m.startMissed);
    }
    // Never allowed until its stop passed: dropped, said, and never performed later.
    {
        FakeRecorder rec;
        rec.recordBlocked = true;
        Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
        const QDateTime end =
            tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:10:00"));
        EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
        EXPECT_TRUE(m.startMissed);
        EXPECT_FALSE(m.startOn);
        EXPECT_FALSE(m.stopOn);
        rec.recordBlocked = false;
        scheduleTick(m, at("2026-12-13 10:06:00"), rec.commands());
        EXPECT_TRUE(rec.log.empty());
    }
    // Without a ticked stop the start waits as long as it must.
    {
        FakeRecorder rec;
        rec.recordBlocked = true;
        Moments m{true, at("2026-12-13 10:03:00"), false, at("2026-12-13 10:05:00")};
        EXPECT_FALSE(
            tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:20:00")).isValid());
        rec.recordBlocked = false;
        EXPECT_FALSE(scheduleTick(m, at("2026-12-13 10:20:01"), rec.commands()));
        EXPECT_EQ(rec.log, std::vector<std::string>{"record"});
    }
}

TEST(ScheduleRules, StopWithNothingRecordingWaitsThenIsDropped) {
    FakeRecorder rec;
    Moments m{false, at("2026-12-13 10:00:00"), true, at("2026-12-13 10:05:00")};
    const QDateTime end = tickThrough(m, rec, at("2026-12-13 10:04:00"), at("2026-12-13 10:10:00"));
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
    EXPECT_FALSE(m.stopOn);
}

TEST(ScheduleRules, ATickBeforeEitherMomentChangesNothing) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
    EXPECT_TRUE(
        scheduleTick(m, at("2026-12-13 10:03:00").addMSecs(-StartLeadMs - 1), rec.commands()));
    EXPECT_TRUE(m.startOn);
    EXPECT_TRUE(m.stopOn);
    EXPECT_TRUE(rec.log.empty());
}

// The local clock of a place that puts its clocks forward at 02:00 on the last Sunday of
// March, for the length of one test.
class BerlinClock {
public:
    BerlinClock() : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinClock() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(ScheduleRules, OkRefusesMomentsThatMakeNoSense) {
    const BerlinClock berlin;
    const QDateTime now = at("2027-03-27 12:00:00");
    // 02:30 on 28 March 2027 is skipped: the clocks go from 02:00 to 03:00.
    const QDateTime skipped(QDate(2027, 3, 28), QTime(2, 30, 0));
    struct Case {
        const char *name;
        Moments m;
        const char *problem; // a part of the message; nullptr: accepted
    };
    const Case cases[] = {
        {"fine", {true, at("2027-03-27 13:00:00"), true, at("2027-03-27 13:05:00")}, nullptr},
        {"start already past",
         {true, at("2027-03-27 11:00:00"), true, at("2027-03-27 13:00:00")},
         nullptr},
        {"only a start",
         {true, at("2027-03-27 13:00:00"), false, at("2027-03-27 11:00:00")},
         nullptr},
        {"stop before start",
         {true, at("2027-03-27 13:00:00"), true, at("2027-03-27 12:30:00")},
         "must come after the start time"},
        {"stop at the start",
         {true, at("2027-03-27 13:00:00"), true, at("2027-03-27 13:00:00")},
         "must come after the start time"},
        {"stop past",
         {false, at("2027-03-27 13:00:00"), true, at("2027-03-27 11:59:59")},
         "has already passed"},
        {"start in the skipped hour",
         {true, skipped, true, at("2027-03-28 04:00:00")},
         "The start time 2027-03-28 02:30:00 does not exist"},
        {"stop in the skipped hour",
         {true, at("2027-03-28 01:00:00"), true, skipped},
         "The stop time 2027-03-28 02:30:00 does not exist"},
        {"unticked moment in the skipped hour",
         {true, at("2027-03-28 01:00:00"), false, skipped},
         nullptr},
    };
    for (const Case &c : cases) {
        const QString problem = scheduleProblem(c.m, now);
        if (c.problem)
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem)))
                << c.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
    }
}

TEST(ScheduleRules, AMomentInTheSkippedHourIsNeverCompared) {
    // Had it been compared, it would be earlier than every time: the start would fire at once
    // and the stop would be dropped at the first tick.
    const BerlinClock berlin;
    const QDateTime skipped(QDate(2027, 3, 28), QTime(2, 30, 0));
    ASSERT_FALSE(skipped.isValid());
    FakeRecorder rec;
    Moments m{true, skipped, false, at("2027-03-28 01:05:00")};
    EXPECT_FALSE(scheduleTick(m, at("2027-03-28 01:00:00"), rec.commands()));
    EXPECT_TRUE(rec.log.empty());
    rec.recording = true;
    Moments stop{false, at("2027-03-28 01:00:00"), true, skipped};
    scheduleTick(stop, at("2027-03-28 01:00:00"), rec.commands());
    EXPECT_TRUE(rec.log.empty());
}

} // namespace
