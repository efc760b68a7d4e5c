// Rules of screen capture on a Wayland desktop: which session is one, and where the capture
// area lies in a screen-sharing stream's pixels.
#include "SessionType.h"
#include "StreamPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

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
    for (const auto &c : cases)
        EXPECT_EQ(isWaylandSession(c.type, c.display), c.wayland)
            << (c.type ? c.type : "(unset)") << " / " << (c.display ? c.display : "(unset)");
}

TEST(StreamPixels, TheCaptureAreaMapsOntoTheStreamByItsPlaceAndSize) {
    const struct {
        const char *what;
        ScreenRect part, place;
        int streamW, streamH;
        ScreenRect area;
        int outW, outH;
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
    std::vector<uint8_t> out(16, 0xee);
    copyToBgrx(src.data(), 12, StreamLayout::Bgrx, out.data(), 8, 2, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}));
    copyToBgrx(src.data(), 12, StreamLayout::Rgbx, out.data(), 8, 2, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 0, 13, 12, 11, 0, 17, 16, 15, 0}));
}
