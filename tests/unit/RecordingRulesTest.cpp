/*
 * Checks the rules behind a running recording: the clock text, where the stop bar and the dialogs
 * may stand, the corner marks of the red frame, the title and tray icon, and the file extensions.
 * The layout and text rules take plain values and give plain values, so their tests are mostly
 * tables run through one function, and a new case is one more row. RecordingStatus is the part
 * with state: the tests hand it the time in milliseconds, so half a minute of pause passes without
 * waiting, and they read clock, title and icon between the steps.
 */
#include "RecordingRules.h"
#include "OutputFormats.h"
#include "RecordingStatus.h"

#include <QRegion>
#include <QStringList>
#include <gtest/gtest.h>

using namespace RecordingRules;

// The fraction of a second is cut, not rounded (999 ms is still 00:00:00), a negative time counts
// as zero, and the hours wrap after a day: 25 hours read 01:00:00.
TEST(RecordingRules, ClockTextIsHoursMinutesSecondsOfADay) {
    struct Case {
        int64_t ms;
        const char *text;
    } cases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {1000, "00:00:01"},
        {70'000, "00:01:10"},
        {3'599'000, "00:59:59"},
        {3'600'000, "01:00:00"},
        {25 * 3'600'000LL, "01:00:00"},
        {-5000, "00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clockText(c.ms), QString(c.text)) << c.ms;
}

// The bar is 32 pixels high and as wide as the tools rectangle. Under it comes first: 100 + 486 =
// 586. If that would pass the screen's bottom, the bar goes above: 594 - 32 = 562. With less than
// 32 pixels on both sides there is no bar.
TEST(RecordingRules, StopBarNeverCoversTheAreaNorLeavesTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    // Starts at x 1920, so that limits measured from 0 instead of from the screen's own left edge
    // would fail: a bar at x 2000 has to stay there.
    const QRect right(1920, 0, 1920, 1080); // a second monitor right of the first
    struct Case {
        QRect tools;
        QRect screen;
        std::optional<QRect> bar;
    } cases[] = {
        {{100, 100, 646, 486}, screen, QRect(100, 586, 646, 32)},
        // bottom on the screen's bottom: no room under it, so above it
        {{0, 594, 646, 486}, screen, QRect(0, 562, 646, 32)},
        {{0, 604, 646, 486}, screen, QRect(0, 572, 646, 32)},
        {{0, 0, 646, 1048}, screen, QRect(0, 1048, 646, 32)}, // exactly room under it
        {{0, 32, 646, 1048}, screen, QRect(0, 0, 646, 32)},   // exactly room above it
        // Full Screen (the window 3 pixels out on every side): no place at all
        {{-3, -3, 1926, 1086}, screen, std::nullopt},
        {{0, 10, 646, 1060}, screen, std::nullopt},
        // left of the screen or wider than it: kept inside, as wide as the screen at most
        {{-100, 100, 646, 486}, screen, QRect(0, 586, 646, 32)},
        {{1500, 100, 646, 486}, screen, QRect(1274, 586, 646, 32)},
        {{2000, 100, 646, 486}, right, QRect(2000, 586, 646, 32)},
        {{1917, -3, 1926, 1086}, right, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stopBarGeometry(c.tools, c.screen), c.bar) << c.tools.x() << "," << c.tools.y();
}

// The sides are tried in the order under, above, right, left. Under the first area, x is 100 +
// (640 - 400) / 2 = 220 and y is 100 + 480 = 580. Beside an area of full height the box is centred
// on it: (1080 - 150) / 2 = 465.
TEST(RecordingRules, DialogsGoOutsideTheRecordedAreaWhenTheScreenHasRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize box(400, 150);
    struct Case {
        QRect area;
        std::optional<QPoint> at;
    } cases[] = {
        {{100, 100, 640, 480}, QPoint(220, 580)},   // under, centred on the area
        {{100, 900, 640, 180}, QPoint(220, 750)},   // above
        {{0, 0, 1000, 1080}, QPoint(1000, 465)},    // right
        {{900, 0, 1020, 1080}, QPoint(500, 465)},   // left
        {{0, 0, 1920, 1080}, std::nullopt},         // Full Screen: no room
        {{-50, 1000, 400, 480}, QPoint(0, 850)},    // partly off the screen: above, on it
        {{2000, 100, 640, 480}, QPoint(1520, 580)}, // on another monitor: any place here
    };
    for (const Case &c : cases) {
        const auto at = placeOutside(box, c.area, screen);
        EXPECT_EQ(at, c.at) << c.area.x() << "," << c.area.y();
        if (at) {
            // Checked apart from the table, so a wrongly worked out row can't hide a box that
            // covers the area. Rectangles that only touch, as at y 580 under an area ending at
            // 579, do not intersect.
            const QRect placed(*at, box);
            EXPECT_TRUE(screen.contains(placed));
            EXPECT_FALSE(placed.intersects(c.area));
        }
    }
}

TEST(RecordingRules, RedFrameIsFourCornerMarksOnTheBorder) {
    const QRegion r = redFrameRegion(646, 486);
    // Each corner: 20 pixels along both edges, 3 pixels thick.
    for (QPoint p :
         {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(2, 2), QPoint(645, 0), QPoint(626, 2),
          QPoint(645, 19), QPoint(0, 485), QPoint(19, 483), QPoint(645, 485), QPoint(643, 466)})
        EXPECT_TRUE(r.contains(p)) << p.x() << "," << p.y();
    // The first pixels past each mark: 20 along an edge, and (3, 3) just inside the thickness.
    // From the right the mark covers 626 to 645, so 625 is already outside.
    for (QPoint p : {QPoint(20, 0), QPoint(0, 20), QPoint(300, 0), QPoint(0, 240), QPoint(3, 3),
                     QPoint(10, 10), QPoint(625, 0), QPoint(645, 20), QPoint(323, 243)})
        EXPECT_FALSE(r.contains(p)) << p.x() << "," << p.y();
    EXPECT_EQ(r.rectCount() > 0, true);
}

TEST(RecordingStatus, TicksGiveClockTitleAndBlinkingTrayIcon) {
    RecordingStatus s;
    s.start(0);
    EXPECT_EQ(s.title(), "00:00:00");
    EXPECT_EQ(s.trayIcon(), TrayRecording);
    s.tick(500);
    EXPECT_EQ(s.title(), "00:00:00 Recording");
    const int first = s.trayIcon();
    s.tick(1000);
    EXPECT_EQ(s.clockText(), "00:00:01");
    EXPECT_EQ(s.title(), "00:00:01 Recording");
    EXPECT_NE(s.trayIcon(), first);
    // Which of the two icons the first tick shows is left open; the next tick has to show the
    // other one.
    EXPECT_TRUE((first == TrayRecording && s.trayIcon() == TrayIdle) ||
                (first == TrayIdle && s.trayIcon() == TrayRecording));
    s.stop();
    EXPECT_EQ(s.title(), "Orvanta Capturo - Stop");
    EXPECT_EQ(s.trayIcon(), TrayIdle);
}

TEST(RecordingStatus, PauseFreezesTheClockAndResumeGoesOnFromIt) {
    RecordingStatus s;
    s.start(1'000);
    s.tick(11'000);
    s.pause(11'000); // paused at 00:00:10 for 30 seconds
    EXPECT_EQ(s.trayIcon(), TrayPausedA);
    QStringList titles;
    QList<int> icons;
    // Sixty ticks during the pause. The clock must stand still at every one, while the title and
    // the icon go on changing.
    for (int64_t t = 11'500; t <= 41'000; t += 500) {
        s.tick(t);
        EXPECT_EQ(s.clockText(), "00:00:10");
        titles << s.title();
        icons << s.trayIcon();
    }
    EXPECT_TRUE(titles.contains("00:00:10 Paused"));
    EXPECT_TRUE(titles.contains("00:00:10"));
    EXPECT_NE(titles[0], titles[1]);
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_TRUE(icons[0] == TrayPausedA || icons[0] == TrayPausedB);
    // Resuming alone does not bring back the recording icon; a paused one still shows until a
    // tick. At 42'000 the clock is 42 - 1 - 30 = 11 seconds, so the pause has been taken off.
    s.resume(41'000);
    EXPECT_EQ(s.trayIcon(), TrayPausedB);
    s.tick(42'000);
    EXPECT_EQ(s.clockText(), "00:00:11");
}

// The index follows the order of the names, so a new format needs its name and its extension at
// the same position. Indexes on both sides of the valid range, -1 and 4, fall back to .avi.
TEST(RecordingRules, EachOutputFormatGivesItsExtensionAndAnUnknownOneAvi) {
    EXPECT_EQ(outputFormatNames(), QStringList({"AVI File", "WMV File", "MP4 File", "MKV File"}));
    const char *extensions[] = {".avi", ".wmv", ".mp4", ".mkv"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(outputExtensionFor(i), extensions[i]) << i;
    EXPECT_EQ(outputExtensionFor(-1), ".avi");
    EXPECT_EQ(outputExtensionFor(4), ".avi");
}
