/*
 * Checks the arithmetic that ties the tools window to the screen area it captures, in both
 * directions. Most tests run tables of plain rectangles and sizes through free functions, so no
 * window is opened and no test depends on another. The window is the capture area plus 3 pixels on
 * each side, and the same 6 pixels per dimension come back in the minimum sizes and the window
 * shape. Captions are parsed to a size, and bad ones raise ConfigError.
 */
#include "CaptureGeometry.h"
#include "ConfigError.h"

#include <QRegion>
#include <gtest/gtest.h>

using namespace CaptureGeometry;

TEST(CaptureGeometry, RectangleIsTheWindowInsideItsThreePixelBorder) {
    struct Case {
        QRect window, capture;
    } cases[] = {
        {{100, 50, 646, 486}, {103, 53, 640, 480}},
        {{0, 0, 650, 487}, {3, 3, 644, 481}},
        {{-11, -11, 1942, 1062}, {-8, -8, 1936, 1056}},
    };
    // The two conversions must be exact inverses: 646 - 6 = 640 one way and 640 + 6 = 646 back. A
    // mismatch would make the window creep whenever its position is derived from the capture.
    for (const Case &c : cases) {
        EXPECT_EQ(captureRectFromWindow(c.window), c.capture);
        EXPECT_EQ(windowRectForCapture(c.capture), c.window);
    }
}

// The remainder is dropped and not rounded to the nearest multiple: 767 becomes 764 although 768
// is closer. A recorded frame therefore stays within the captured area.
TEST(CaptureGeometry, RecordedSizeRoundsEachSideDownToAMultipleOfFour) {
    EXPECT_EQ(recordedFrameSize({644, 481}), QSize(644, 480));
    EXPECT_EQ(recordedFrameSize({640, 480}), QSize(640, 480));
    EXPECT_EQ(recordedFrameSize({319, 128}), QSize(316, 128));
    EXPECT_EQ(recordedFrameSize({1366, 767}), QSize(1364, 764));
}

// Width and height are raised to the minimum separately, then the border is added. For -50 x 900
// the width becomes 319 + 6 = 325, while the height is kept at 900 + 6 = 906.
TEST(CaptureGeometry, AskedSizesBelowTheMinimumGiveTheMinimum) {
    struct Case {
        int w, h;
        QSize window;
    } cases[] = {
        {100, 100, {325, 134}}, {319, 128, {325, 134}}, {320, 240, {326, 246}},
        {0, 0, {325, 134}},     {-50, 900, {325, 906}}, {1366, 768, {1372, 774}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowSizeForCapture(c.w, c.h), c.window) << c.w << "x" << c.h;
    // Absurd sizes do not overflow.
    EXPECT_GT(windowSizeForCapture(INT_MAX, INT_MAX).width(), 0);
    // The minimum is a capture size, not a recorded one: 319 is no multiple of four, so such a
    // capture is recorded 316 wide.
    EXPECT_EQ(MinimumCaptureSize, QSize(319, 128));
}

// Text after the blank that ends the height is ignored, so a device name or a second number such
// as 1080p does not change the size.
TEST(CaptureGeometry, SizeCaptionsGiveWidthAndHeight) {
    struct Case {
        const char *caption;
        QSize size;
    } cases[] = {
        {"1366 x 768 ", {1366, 768}},
        {"480 x 320 - iPhone", {480, 320}},
        {"1920 x 1080 - 1080p", {1920, 1080}},
        {"320 x 240 ", {320, 240}},
        {"1920 x 1080 - Full Screen", {1920, 1080}},
        {"640 x 480", {640, 0}}, // no blank after the height: the height stays 0
        {"", {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSizeCaption(QString::fromLatin1(c.caption)), c.size) << c.caption;
}

TEST(CaptureGeometry, CaptionWithoutANumberIsAConversionError) {
    // Caught by hand because the message matters too: it quotes just the token that failed, here
    // the x standing where the width belongs.
    try {
        parseSizeCaption(QStringLiteral("x : 3 "));
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x' is not a valid integer value"));
    }
    EXPECT_THROW(parseSizeCaption(QStringLiteral("abc x 10 ")), ConfigError);
}

// The last argument adds the three other corner handles; the top-left one is there either way. The
// ring covers x 0 to 2, so x = 3 is already the first captured column and must be outside the
// shape.
TEST(CaptureGeometry, ShapeIsRingPanelAndCornerHandles) {
    const QSize win(646, 486);
    const QRect panel(172, 12, 301, 110);
    const QRegion open = toolsWindowShape(win, panel, true);
    const QRegion locked = toolsWindowShape(win, panel, false);
    for (const QRegion &r : {open, locked}) {
        EXPECT_TRUE(r.contains(QPoint(0, 300)));    // left border
        EXPECT_TRUE(r.contains(QPoint(645, 300)));  // right border
        EXPECT_TRUE(r.contains(QPoint(300, 485)));  // bottom border
        EXPECT_TRUE(r.contains(QPoint(200, 50)));   // toolbar
        EXPECT_TRUE(r.contains(QPoint(10, 10)));    // top-left handle, always
        EXPECT_FALSE(r.contains(QPoint(300, 300))); // the capture area lets the desktop through
        EXPECT_FALSE(r.contains(QPoint(3, 300)));
    }
    EXPECT_TRUE(open.contains(QPoint(640, 480)));
    EXPECT_TRUE(open.contains(QPoint(640, 10)));
    EXPECT_TRUE(open.contains(QPoint(10, 480)));
    EXPECT_FALSE(locked.contains(QPoint(640, 480)));
    EXPECT_FALSE(locked.contains(QPoint(640, 10)));
    EXPECT_FALSE(locked.contains(QPoint(10, 480)));
}

// The difference is halved, not the two sizes: (1920 - 647) / 2 gives 636, whereas 960 - 323 would
// give 637.
TEST(CaptureGeometry, CentringUsesIntegerHalves) {
    EXPECT_EQ(centredTopLeft({646, 486}, {0, 0, 1920, 1080}), QPoint(637, 297));
    EXPECT_EQ(centredTopLeft({647, 487}, {0, 0, 1920, 1080}), QPoint(636, 296));
}

// The size is cut to the desktop first and the position is moved afterwards. At x = 3500 a 640
// wide capture would end at 4140, so it moves to 3840 - 640 = 3200 and keeps its size.
TEST(CaptureGeometry, CaptureIsHeldToTheDesktop) {
    const QRect desktop(0, 0, 3840, 1080);
    struct Case {
        QRect capture;
        QRect held;
    } cases[] = {
        {{100, 100, 640, 480}, {100, 100, 640, 480}},
        {{100, 100, 5000, 480}, {0, 100, 3840, 480}},   // wider than the desktop
        {{637, 297, 5000, 5000}, {0, 0, 3840, 1080}},   // larger both ways
        {{3500, 900, 640, 480}, {3200, 600, 640, 480}}, // past the right and bottom edges
        {{-200, -50, 640, 480}, {0, 0, 640, 480}},      // past the left and top edges
        {{0, 0, 3840, 1080}, {0, 0, 3840, 1080}},       // the whole desktop
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaptureGeometry::keepCaptureOnDesktop(c.capture, desktop), c.held)
            << c.capture.x() << "," << c.capture.y() << " " << c.capture.width();
}
