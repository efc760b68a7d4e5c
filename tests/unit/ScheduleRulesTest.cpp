// The schedule's rules with a clock the test sets: the moments the dialog offers, "Set Stop
// Time", and what the ticks of the schedule timer perform, and when.
#include "ScheduleRules.h"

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
// while recording. Every command performed is logged.
struct FakeRecorder {
    bool recording = false;
    bool recordBlocked = false;
    std::vector<std::string> log;

    Commands commands() {
        return {[this] { return !recording && !recordBlocked; },
                [this] {
                    log.push_back("record");
                    recording = true;
                },
                [this] { return recording; },
                [this] {
                    log.push_back("stop");
                    recording = false;
                }};
    }
};

// Ticks every 500 ms from `from` to `to` (inclusive); returns the moment the schedule ended,
// or an invalid moment when it still runs.
QDateTime tickThrough(Moments &m, FakeRecorder &rec, const QDateTime &from, const QDateTime &to,
                      std::vector<std::pair<QDateTime, std::string>> *when = nullptr) {
    for (QDateTime now = from; now <= to; now = now.addMSecs(500)) {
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

TEST(ScheduleRules, StartAndStopFireAtTheFirstTickAfterTheirMoments) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
    std::vector<std::pair<QDateTime, std::string>> when;
    const QDateTime end =
        tickThrough(m, rec, at("2026-12-13 10:02:59"), at("2026-12-13 10:06:00"), &when);
    // "Later" is strict: the tick at exactly 10:03:00 does not start.
    ASSERT_EQ(when.size(), 2u);
    EXPECT_EQ(when[0],
              std::make_pair(at("2026-12-13 10:03:00").addMSecs(500), std::string("record")));
    EXPECT_EQ(when[1],
              std::make_pair(at("2026-12-13 10:05:00").addMSecs(500), std::string("stop")));
    EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
    EXPECT_FALSE(m.startOn);
    EXPECT_FALSE(m.stopOn);
}

TEST(ScheduleRules, BothDueInOneTickRecordThenStop) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 09:00:00"), true, at("2026-12-13 09:30:00")};
    EXPECT_FALSE(scheduleTick(m, at("2026-12-13 10:00:00"), rec.commands()));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"record", "stop"}));
}

TEST(ScheduleRules, OnlyStartTickedRecordsAndEndsWhenTheUntickedStopHasPassed) {
    FakeRecorder rec;
    Moments m{true, at("2026-12-13 10:03:00"), false, at("2026-12-13 10:05:00")};
    const QDateTime end = tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:10:00"));
    EXPECT_EQ(rec.log, std::vector<std::string>{"record"});
    EXPECT_TRUE(rec.recording); // the unticked stop stops nothing
    EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
}

TEST(ScheduleRules, StartWaitsWhileRecordIsNotAllowedAndIsDroppedOnceBothMomentsPassed) {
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
    }
    // Never allowed until both moments passed: dropped, and never performed later.
    {
        FakeRecorder rec;
        rec.recordBlocked = true;
        Moments m{true, at("2026-12-13 10:03:00"), true, at("2026-12-13 10:05:00")};
        const QDateTime end =
            tickThrough(m, rec, at("2026-12-13 10:02:00"), at("2026-12-13 10:10:00"));
        EXPECT_EQ(end, at("2026-12-13 10:05:00").addMSecs(500));
        EXPECT_FALSE(m.startOn);
        EXPECT_FALSE(m.stopOn);
        rec.recordBlocked = false;
        scheduleTick(m, at("2026-12-13 10:06:00"), rec.commands());
        EXPECT_TRUE(rec.log.empty());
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
    EXPECT_TRUE(scheduleTick(m, at("2026-12-13 10:02:59"), rec.commands()));
    EXPECT_TRUE(m.startOn);
    EXPECT_TRUE(m.stopOn);
    EXPECT_TRUE(rec.log.empty());
}

} // namespace
