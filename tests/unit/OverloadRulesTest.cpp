// What the user is told when the machine could not keep up: the line after Stop and the stop
// bar's skipping look.
#include "SkipIndicator.h"
#include "SkippedFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SkippedFrames, LineSaysHowManyOfHowMany) {
    struct Case {
        int64_t skipped, total;
        const char *want;
    };
    for (const Case &c : {Case{0, 1800, ""}, Case{-3, 10, ""},
                          Case{12, 1800, "12 frames of 1800 could not be recorded in time"},
                          Case{1, 600, "1 frame of 600 could not be recorded in time"},
                          // a count the total does not cover still reads sensibly
                          Case{5, 0, "5 frames of 5 could not be recorded in time"}})
        EXPECT_EQ(skippedFramesText(c.skipped, c.total), c.want) << c.skipped << "/" << c.total;
}

TEST(SkippedFrames, LineNamesH264WhenASingleThreadedCompressorFellBehind) {
    EXPECT_EQ(fasterCompressorName("msmpeg4v2", true), "H.264");
    EXPECT_EQ(fasterCompressorName("wmv2", true), "H.264");
    EXPECT_EQ(fasterCompressorName("libx264", true), "");
    EXPECT_EQ(fasterCompressorName("msmpeg4v2", false), "") << "not offered by this FFmpeg";
    EXPECT_EQ(skippedFramesText(120, 300, "H.264"),
              "120 frames of 300 could not be recorded in time; try H.264, which uses every core");
    EXPECT_EQ(skippedFramesText(0, 300, "H.264"), "");
}

TEST(SkipIndicator, ShowsFromAGrowingCountUntilItStaysStillForTheHoldTicks) {
    struct Case {
        std::vector<int64_t> counts;
        std::vector<bool> want;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {false, false, false}},
        // one skip is seen for the hold of 4 ticks, then the normal look returns
        {{0, 1, 1, 1, 1, 1, 1}, {false, true, true, true, true, false, false}},
        // skipping on and off keeps the look
        {{2, 2, 5, 5, 9, 9, 9, 9, 9}, {true, true, true, true, true, true, true, true, false}},
    };
    for (const Case &c : cases) {
        SkipIndicator s(4);
        std::vector<bool> got;
        for (int64_t n : c.counts)
            got.push_back(s.tick(n));
        EXPECT_EQ(got, c.want);
    }
    SkipIndicator s(4);
    s.tick(7);
    s.reset(); // a new recording starts from zero: its first skip is seen
    EXPECT_FALSE(s.tick(0));
    EXPECT_TRUE(s.tick(1));
}

} // namespace
