// Rules of screen capture on a Wayland desktop: which session is one, and where the capture
// area lies in a screen-sharing stream's pixels, and which of its frames a slot shows.
#include "SessionType.h"
#include "StreamFrameTiming.h"
#include "StreamPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// A null pointer stands for an unset variable, and an empty string counts the same: "x11" with an
// empty display is no Wayland session. A non-empty display is enough by itself, even against a
// type of "x11".
TEST(WaylandSession, EitherVariableMakesAWaylandSession) {
    const struct {
        const char *type, *display;
        bool wayland;
    } cases[] = {
        {"wayland", nullptr, true}, {"wayland", "", true},   {nullptr, "wayland-0", true},
        {"x11", "wayland-0", true}, {"x11", nullptr, false}, {"x11", "", false},
        {nullptr, nullptr, false},  {"", "", false},         {"tty", nullptr, false},
        {"Wayland", nullptr, false} // the variable's values are lower case
    };
    // An unset variable is printed as "(unset)" so that a failed case can be told from one with an
    // empty string, which prints nothing.
    for (const auto &c : cases)
        EXPECT_EQ(isWaylandSession(c.type, c.display), c.wayland)
            << (c.type ? c.type : "(unset)") << " / " << (c.display ? c.display : "(unset)");
}

// Two mappings are checked together. The source is the part's offset from the monitor's place,
// scaled by stream size over place size; the target is the part's offset from the whole area,
// scaled by output size over area size. On the second monitor x is 2000 - 1920 = 80 in the stream;
// for the area across two monitors, the part starts 1920 - 1880 = 40 pixels into the output.
TEST(StreamPixels, TheCaptureAreaMapsOntoTheStreamByItsPlaceAndSize) {
    const struct {
        const char *what;
        // Both are in logical desktop coordinates: the piece of the area that lies on this
        // monitor, and the monitor's own rectangle.
        ScreenRect part, place;
        // The stream's size in real pixels, which differs from the size of place on a scaled
        // monitor.
        int streamW, streamH;
        ScreenRect area;
        int outW, outH;
        // src is in stream pixels and dst in output pixels, so their sizes differ when the picture
        // is scaled. At scale 1.5 a width of 101 becomes 151.5 and is expected as 152.
        ScreenRect src, dst;
    } cases[] = {
        {"same size",
         {100, 50, 320, 240},
         {0, 0, 1920, 1080},
         1920,
         1080,
         {100, 50, 320, 240},
         320,
         240,
         {100, 50, 320, 240},
         {0, 0, 320, 240}},
        {"HiDPI: the stream twice its logical size",
         {100, 50, 320, 240},
         {0, 0, 1920, 1080},
         3840,
         2160,
         {100, 50, 320, 240},
         320,
         240,
         {200, 100, 640, 480},
         {0, 0, 320, 240}},
        {"second monitor to the right",
         {2000, 100, 200, 100},
         {1920, 0, 1280, 1024},
         1280,
         1024,
         {2000, 100, 200, 100},
         200,
         100,
         {80, 100, 200, 100},
         {0, 0, 200, 100}},
        {"area across two monitors: the part on this one",
         {1920, 0, 80, 100},
         {1920, 0, 1280, 1024},
         1280,
         1024,
         {1880, 0, 120, 100},
         120,
         100,
         {0, 0, 80, 100},
         {40, 0, 80, 100}},
        {"area stretched to a requested size",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1080},
         1920,
         1080,
         {0, 0, 1920, 1080},
         640,
         360,
         {0, 0, 1920, 1080},
         {0, 0, 640, 360}},
        {"scale 1.5 rounds to whole pixels",
         {10, 10, 101, 51},
         {0, 0, 1280, 720},
         1920,
         1080,
         {10, 10, 101, 51},
         100,
         50,
         {15, 15, 152, 77},
         {0, 0, 100, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const StreamBlockMap m =
            mapStreamBlock(c.part, c.place, c.streamW, c.streamH, c.area, c.outW, c.outH);
        EXPECT_EQ(m.src.x, c.src.x);
        EXPECT_EQ(m.src.y, c.src.y);
        EXPECT_EQ(m.src.width, c.src.width);
        EXPECT_EQ(m.src.height, c.src.height);
        EXPECT_EQ(m.dst.x, c.dst.x);
        EXPECT_EQ(m.dst.y, c.dst.y);
        EXPECT_EQ(m.dst.width, c.dst.width);
        EXPECT_EQ(m.dst.height, c.dst.height);
    }
}

TEST(StreamPixels, BothLayoutsComeOutAsBgrxRowByRow) {
    // two rows of two pixels, with padding at the end of each source row
    const std::array<uint8_t, 24> src = {1,  2,  3,  4,  5,  6,  7,  8,  99, 99, 99, 99,
                                         11, 12, 13, 14, 15, 16, 17, 18, 99, 99, 99, 99};
    // The filler differs from the expected bytes, so a byte the copy leaves unwritten shows up in
    // the comparison.
    std::vector<uint8_t> out(16, 0xee);
    // The source stride of 12 is 8 bytes of pixels and 4 of padding, while the target stride of 8
    // has none; a 99 in the result would mean that padding was read as pixels. In this layout the
    // fourth byte is carried over as it is.
    copyToBgrx(src.data(), 12, StreamLayout::Bgrx, out.data(), 8, 2, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}));
    // Red and blue change places and the fourth byte becomes 0: 1, 2, 3, 4 turns into 3, 2, 1, 0.
    copyToBgrx(src.data(), 12, StreamLayout::Rgbx, out.data(), 8, 2, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 0, 13, 12, 11, 0, 17, 16, 15, 0}));
}

// A stamp is believed only if it is positive, not later than the arrival and not far older than
// it; otherwise the result is -1. One microsecond past the arrival is already refused, 12 ms of
// age is accepted and 3 s is not.
TEST(StreamFrameTiming, AFrameIsPlacedByTheCompositorsStampOnTheSteadyClock) {
    const int64_t arrival = 5000000000; // steady microseconds
    const struct {
        const char *what;
        int64_t ptsNs, timeUs;
    } cases[] = {
        {"no stamp", 0, -1},
        {"a negative stamp", -5, -1},
        {"stamped 12 ms before it came", (arrival - 12000) * 1000, arrival - 12000},
        {"nanoseconds are cut to microseconds", (arrival - 12000) * 1000 + 999, arrival - 12000},
        {"stamped as it came", arrival * 1000, arrival},
        {"stamped after it came: another clock", (arrival + 1) * 1000, -1},
        {"the wall clock's time", int64_t(1765700000) * 1000000000, -1},
        {"stamped 3 s before it came", (arrival - 3000000) * 1000, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamFrameTimeUs(c.ptsNs, arrival), c.timeUs) << c.what;
}

// The refresh is 1000000 * den / num, cut to whole microseconds: 1001000000 / 60000 gives 16683. A
// zero in either place of the fraction, or a rate outside the plausible range, gives 0 for "not
// known".
TEST(StreamFrameTiming, AFrameIsSeenOneRefreshOfTheOutputAfterItsStamp) {
    const struct {
        const char *what;
        int num, den;
        int64_t us;
    } cases[] = {
        {"60 Hz", 60, 1, 16666},
        {"30 Hz (the portal's cap)", 30, 1, 33333},
        {"59.94 Hz", 60000, 1001, 16683},
        {"144 Hz", 144, 1, 6944},
        {"no rate named", 0, 1, 0},
        {"a broken fraction", 60, 0, 0},
        {"1000 Hz is no output", 1000, 1, 0},
        {"10 Hz is no output", 10, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamRefreshUs(c.num, c.den), c.us) << c.what;
}

// The result is an index into the times, or -1 when no frame fits. A time equal to the moment
// still counts, and an unknown time of -1 counts as before it, so an untimed frame is preferred to
// one that is too new.
TEST(StreamFrameTiming, ASlotTakesTheLatestFrameNotAfterItsMoment) {
    const int64_t m = 1000000; // the slot's moment
    const struct {
        const char *what;
        std::vector<int64_t> times; // oldest first, -1: unknown
        int picked;
    } cases[] = {
        {"no frames", {}, -1},
        {"one before", {m - 20000}, 0},
        {"one at the moment", {m}, 0},
        {"one just after: ahead of its sound", {m + 1}, -1},
        {"both before: the newer", {m - 40000, m - 5000}, 1},
        {"the newer after: the older", {m - 30000, m + 3000}, 0},
        {"three, the middle one", {m - 60000, m - 30000, m + 3000}, 1},
        {"no times: the newest", {-1, -1}, 1},
        {"an untimed one before a newer", {-1, m + 3000}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pickStreamFrame(c.times.data(), int(c.times.size()), m), c.picked) << c.what;
}

// A compositor at 30 Hz whose frames arrive 9 ms after their stamp, recorded at 30 fps with
// the slots' moments 10 ms after the frames' stamps: each slot waits long enough for the
// frame of its moment, and takes that one, never the next.
TEST(StreamFrameTiming, EachSlotShowsTheFrameOfItsMoment) {
    const int64_t period = 33333, delay = 9000, phase = 10000;
    const int64_t wait = streamFrameWaitUs(delay, period);
    // Here a frame arrives 1 ms before its slot's moment, so delay - phase is -1000.
    EXPECT_GE(wait, delay - phase);
    std::vector<int64_t> arrived;
    for (int slot = 1; slot < 60; ++slot) {
        const int64_t moment = slot * period + phase;
        arrived.clear();
        // Frames run two past the last slot, 59, so a wait that is too long would let a later
        // frame in. They are added from 0 without gaps, which makes a frame's index equal its
        // number and lets the pick be compared with the slot.
        for (int f = 0; f < 62; ++f)
            if (f * period + delay <= moment + wait)
                arrived.push_back(f * period);
        EXPECT_EQ(pickStreamFrame(arrived.data(), int(arrived.size()), moment), slot)
            << "slot " << slot;
    }
}

// Waiting pays only if the newest stamp is before the moment and that stamp plus the gap is not
// after it: m - 20000 + 33333 lies past m, while m - 33333 + 33333 just reaches it. A gap of 0
// means unknown and does not prevent the wait.
TEST(StreamFrameTiming, AGrabWaitsOnlyWhenTheCompositorCanHaveMadeAFrameOfItsMoment) {
    const int64_t m = 1000000;
    const struct {
        const char *what;
        int64_t newestUs, gapUs;
        bool mayCome;
    } cases[] = {
        {"frames without time", -1, 0, false},
        {"the newest shows the moment", m, 33333, false},
        {"the newest is newer than the moment", m + 5000, 33333, false},
        {"the next cannot be stamped yet", m - 20000, 33333, false},
        {"the next may be stamped by now", m - 33333, 33333, true},
        {"a still screen's last frame, long ago", m - 900000, 33333, true},
        {"the pace not known yet", m - 1000, 0, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamFrameMayCome(c.newestUs, c.gapUs, m), c.mayCome) << c.what;
}

// The expected value is the middle gap by size, so outliers don't shift it. With two slots skipped
// over, the sorted gaps are 33333, 33333, 33333, 66666, 99999 and the result stays 33333, where a
// mean would give about 53333.
TEST(StreamFrameTiming, TheSlotIsTheUsualGapBetweenTheStreamThreadsQuestions) {
    const struct {
        const char *what;
        std::vector<int64_t> gaps;
        int64_t slotUs;
    } cases[] = {
        {"none yet", {}, 0},
        {"one", {33400}, 33400},
        {"on time", {33300, 33400, 33333}, 33333},
        {"a late wake-up and the one after it", {33333, 33333, 45000, 21666, 33333}, 33333},
        {"skipped slots", {33333, 66666, 33333, 99999, 33333}, 33333},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamSlotUs(c.gaps.data(), int(c.gaps.size())), c.slotUs) << c.what;
}

// The wait is the delay plus 3000, limited to half the slot and to 25000: 20000 + 3000 is cut to
// 33333 / 2 = 16666. A delay of -1 counts as none, and a slot of 0 sets no limit, since half of it
// would forbid waiting altogether.
TEST(StreamFrameTiming, AGrabWaitsForTheUsualDelayWithinHalfItsSlot) {
    const struct {
        int64_t delayUs, slotUs, waitUs;
    } cases[] = {
        {5000, 33333, 8000},   // the delay and a little room
        {20000, 33333, 16666}, // no more than half the slot
        {-1, 0, 3000},         // nothing known yet
        {0, 1000000, 3000},
        {100000, 0, 25000}, // never long
        {100000, 1000000, 25000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamFrameWaitUs(c.delayUs, c.slotUs), c.waitUs)
            << c.delayUs << " us late, slots of " << c.slotUs << " us";
}
