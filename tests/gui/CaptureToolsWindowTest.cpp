// The Record Tools window on the test desktop, driven with xdotool and measured with xwininfo.
#include "CaptureGeometry.h"
#include "RecordingHarness.h"
#include "X11ScreenCopy.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Works the Record Tools window with real pointer and key input and reads the outcome back through
// xGeometry(). Moves and sizes take effect some time after the call that asks for them, so results
// are awaited with waitFor() before they are compared. The window is 6 pixels larger than the
// rectangle it captures, 3 on each side: 646 x 486 around 640 x 480.
class CaptureToolsWindow : public ::testing::Test {
protected:
    RecordingHarness h;
    // Bound to the harness's window, so the harness has to be declared, and thus built, before
    // this reference.
    TVideoForm &tools = *h.tools;

    unsigned long id() const { return tools.winId(); }
    QString field(const char *name) const {
        return tools.findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    QToolButton *button(const char *name) const {
        return tools.findChild<QToolButton *>(QLatin1String(name));
    }
    // Brings the window to a known state: the default size from ResetSize() with its top left
    // corner at the given point. The width is awaited before the move, so that the move meets a
    // window that is already up in its final size.
    void showAt(const QPoint &topLeft) {
        tools.ResetSize();
        tools.show();
        waitFor([&] { return xGeometry(id()).width() == 646; });
        xdo({"windowmove", QString::number(id()), QString::number(topLeft.x()),
             QString::number(topLeft.y())});
        waitFor([&] { return xGeometry(id()).topLeft() == topLeft; });
    }
    void clickWidget(QWidget *w) { clickAt(w->mapToGlobal(w->rect().center())); }
    void clickMenuItem(QMenu *menu, const QString &text) {
        // An ASSERT or FAIL in this helper leaves only the helper; the calling test goes on to its
        // next check.
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                clickAt(menu->mapToGlobal(menu->actionGeometry(a).center()));
                return;
            }
        FAIL() << "no menu item " << text.toStdString();
    }
};

TEST_F(CaptureToolsWindow, RecorderModeStartsCentred640x480AndEndsWhenClosed) {
    // A size other than the default, so the test can see that recorder mode sets its own.
    tools.resize(900, 700);
    QRect shown;
    QString w, hgt;
    // RunRecorderMode() returns only once the window is closed. What needs the open window is
    // therefore queued beforehand, runs in its event loop and leaves its findings in variables.
    QTimer::singleShot(0, &tools, [&] {
        // Centred on the 1920 x 1080 desktop: (1920 - 646) / 2 = 637 and (1080 - 486) / 2 = 297.
        // The captured rectangle starts 3 further in, at (640, 300).
        waitFor([&] { return xGeometry(id()) == QRect(637, 297, 646, 486); });
        shown = xGeometry(id());
        w = field("Edit1");
        hgt = field("Edit2");
        clickWidget(button("SpeedButton4")); // "X"
    });
    tools.RunRecorderMode();
    EXPECT_EQ(shown, QRect(637, 297, 646, 486));
    EXPECT_EQ(tools.CaptureRect(), QRect(640, 300, 640, 480));
    EXPECT_EQ(w, "640");
    EXPECT_EQ(hgt, "480");
    EXPECT_FALSE(tools.isVisible());
}

TEST_F(CaptureToolsWindow, WindowOf650x487CapturesTheInsideAndRecords644x480) {
    showAt({100, 50});
    xdo({"windowsize", QString::number(id()), "650", "487"});
    ASSERT_TRUE(waitFor([&] { return xGeometry(id()).size() == QSize(650, 487); }));
    // The fields show the inside: 650 - 6 = 644 and 487 - 6 = 481.
    ASSERT_TRUE(waitFor([&] { return field("Edit1") == "644" && field("Edit2") == "481"; }));
    EXPECT_EQ(tools.CaptureRect(), QRect(103, 53, 644, 481));
    // The odd height 481 is recorded as 480, while the even width 644 stays.
    EXPECT_EQ(CaptureGeometry::recordedFrameSize(tools.CaptureRect().size()), QSize(644, 480));
}

TEST_F(CaptureToolsWindow, SizeFieldsWithEnterApplyAndHoldTheMinimum) {
    showAt({200, 100});
    // The cases run in order on one window, and the last value is where its corner must be
    // afterwards. 100 x 100 is below the minimum, so the window stops at 325 x 134 and the fields
    // change to 319 x 128. 5000 x 5000 ends at the whole desktop, with the 3 pixel frame just
    // outside it at (-3, -3), and the case after it keeps that corner.
    struct Case {
        const char *w, *h;
        QSize window;
        const char *fieldW, *fieldH;
        QPoint at;
    } cases[] = {{"100", "100", {325, 134}, "319", "128", {200, 100}},
                 {"800", "600", {806, 606}, "800", "600", {200, 100}},
                 // larger than the desktop: held to it, the toolbar stays on the screen
                 {"5000", "5000", {1926, 1086}, "1920", "1080", {-3, -3}},
                 {"800", "600", {806, 606}, "800", "600", {-3, -3}}};
    for (const Case &c : cases) {
        for (auto [name, value] : {std::pair{"Edit1", c.w}, std::pair{"Edit2", c.h}}) {
            clickWidget(tools.findChild<QLineEdit *>(QLatin1String(name)));
            // Selects the old text, so that typing replaces it instead of adding to it.
            xdo({"key", "ctrl+a"});
            xdo({"type", QLatin1String(value)});
        }
        // Enter goes to Edit2, the field clicked last, and has to apply both values.
        xdo({"key", "Return"});
        EXPECT_TRUE(waitFor([&] { return xGeometry(id()).size() == c.window; })) << c.w;
        EXPECT_EQ(xGeometry(id()).topLeft(), c.at); // the window keeps its place on the desktop
        // The "X" that closes the window has to stay wholly on the desktop, even when the window
        // itself is 1926 x 1086.
        EXPECT_TRUE(QRect(0, 0, 1920, 1080)
                        .contains(QRect(button("SpeedButton4")->mapToGlobal(QPoint(0, 0)),
                                        button("SpeedButton4")->size())));
        EXPECT_TRUE(waitFor([&] {
            return field("Edit1") == c.fieldW && field("Edit2") == c.fieldH;
        })) << field("Edit1").toStdString()
            << " x " << field("Edit2").toStdString();
    }
}

TEST_F(CaptureToolsWindow, SizeMenuCaptionsSizeTheRectangle) {
    showAt({10, 10});
    // The blank at the end belongs to the caption: clickMenuItem() compares whole texts.
    for (const char *caption : {"1366 x 768 ", "320 x 240 "}) {
        clickWidget(button("SpeedButton1"));
        clickMenuItem(tools.sizeMenu(), QLatin1String(caption));
        const QSize want = CaptureGeometry::parseSizeCaption(QLatin1String(caption));
        EXPECT_TRUE(waitFor([&] { return xGeometry(id()).size() == want + QSize(6, 6); }))
            << caption;
        // The window stands at (10, 10), so the captured rectangle starts 3 pixels in, at (13,
        // 13).
        EXPECT_EQ(tools.CaptureRect(), QRect(QPoint(13, 13), want));
        EXPECT_EQ(field("Edit1"), QString::number(want.width()));
    }
    // The last item sizes to the primary display.
    EXPECT_EQ(tools.sizeMenu()->actions().last()->text(), "1920 x 1080 - Full Screen");
}

TEST_F(CaptureToolsWindow, FitToListsVisibleWindowsAndFitsExactlyToTheFrame) {
    // One window that has to be listed and two that must not be: one with the main window's title
    // and one that is minimised.
    QWidget target, mainLike, minimised;
    target.setWindowTitle("Capturo fit target");
    target.setGeometry(300, 200, 500, 300);
    mainLike.setWindowTitle("Orvanta Capturo");
    mainLike.setGeometry(900, 200, 300, 200);
    minimised.setWindowTitle("Capturo minimised window");
    minimised.setGeometry(900, 500, 300, 200);
    for (QWidget *w : {&target, &mainLike, &minimised})
        w->show();
    // A frame wider than the 500 of the client area shows that the window manager has added its
    // border; read earlier, the frame could still lack it.
    ASSERT_TRUE(waitFor([&] { return xFrameGeometry(target.winId()).width() > 500; }));
    minimised.showMinimized();
    pump(500);
    showAt({50, 50});
    const QRect frame = xFrameGeometry(target.winId());

    clickWidget(button("ToolButton2"));
    QStringList titles;
    for (QAction *a : tools.fitToMenu()->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains("Capturo fit target"));
    EXPECT_FALSE(titles.contains("Orvanta Capturo"));
    EXPECT_FALSE(titles.contains("Capturo minimised window"));
    EXPECT_EQ(titles.last(), "Full Screen");
    clickMenuItem(tools.fitToMenu(), "Capturo fit target");
    // The window reaches 3 pixels beyond the target on every side, so its own frame lies around
    // the target and the captured inside equals the target's frame.
    EXPECT_TRUE(waitFor([&] { return xGeometry(id()) == frame.adjusted(-3, -3, 3, 3); }))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
    EXPECT_EQ(tools.CaptureRect(), frame);

    clickWidget(button("ToolButton2"));
    clickMenuItem(tools.fitToMenu(), "Full Screen");
    EXPECT_TRUE(waitFor([&] { return tools.CaptureRect() == QRect(0, 0, 1920, 1080); }));
}

TEST_F(CaptureToolsWindow, DraggingACornerInwardStopsAtTheMinimumAndTheFieldsFollow) {
    showAt({400, 300});
    const QRect start = xGeometry(id());
    const QPoint corner = start.bottomRight() - QPoint(3, 3);
    xdo({"mousemove", QString::number(corner.x()), QString::number(corner.y())});
    xdo({"mousedown", "1"});
    // Four moves of 150 x 120 add up to 600 x 480. From 646 x 486 that would leave 46 x 6, far
    // below the minimum of 325 x 134 where the window has to stop.
    for (int step = 1; step <= 4; ++step)
        xdo({"mousemove", QString::number(corner.x() - step * 150),
             QString::number(corner.y() - step * 120)});
    xdo({"mouseup", "1"});
    EXPECT_TRUE(waitFor([&] { return xGeometry(id()).size() == QSize(325, 134); }));
    // Only the dragged corner may give way; going past the minimum must not push the window along.
    EXPECT_EQ(xGeometry(id()).topLeft(), start.topLeft());
    EXPECT_TRUE(waitFor([&] { return field("Edit1") == "319" && field("Edit2") == "128"; }));
}

TEST_F(CaptureToolsWindow, DraggingTheTitleStripMovesTheWindow) {
    showAt({400, 300});
    QWidget *strip = tools.findChild<QWidget *>("Label5");
    const QPoint from = strip->mapToGlobal(QPoint(5, strip->height() / 2));
    xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
    xdo({"mousedown", "1"});
    xdo({"mousemove", QString::number(from.x() + 60), QString::number(from.y() + 40)});
    xdo({"mousemove", QString::number(from.x() + 120), QString::number(from.y() + 80)});
    xdo({"mouseup", "1"});
    // The second move ends 120 right and 80 down of the press, so (400, 300) becomes (520, 380).
    EXPECT_TRUE(waitFor([&] { return xGeometry(id()).topLeft() == QPoint(520, 380); }))
        << xGeometry(id()).x() << "," << xGeometry(id()).y();
    EXPECT_EQ(xGeometry(id()).size(), QSize(646, 486));
}

TEST_F(CaptureToolsWindow, SizeLockKeepsOnlyTheTopLeftCornerSquareAndFreezesTheFields) {
    // A plain blue window behind the tools gives a known colour, so a part cut out of the frame
    // shows as exactly that blue.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setGeometry(0, 0, 1200, 900);
    QPalette p = backdrop.palette();
    p.setColor(QPalette::Window, QColor(0, 0, 255));
    backdrop.setPalette(p);
    backdrop.setAutoFillBackground(true);
    backdrop.show();
    ASSERT_TRUE(waitFor([&] { return xGeometry(backdrop.winId()) == QRect(0, 0, 1200, 900); }));
    // Shown after the backdrop, so that it lies above it.
    showAt({100, 100});
    const QRect win = xGeometry(id());
    // Inside the frame, within the corner squares (8 pixels in from each corner).
    const QPoint topLeft = win.topLeft() + QPoint(8, 8);
    const QPoint others[] = {QPoint(win.right() - 8, win.top() + 8),
                             QPoint(win.left() + 8, win.bottom() - 8),
                             QPoint(win.right() - 8, win.bottom() - 8)};
    // What the screen shows there: the frame's own pixels, or the blue desktop through it.
    const auto showsDesktop = [](const QPoint &pt) {
        // Read from the screen and not from the widget, because a hole in the window can be seen
        // only there.
        return copyScreenBlock(QRect(pt, QSize(1, 1))).pixelColor(0, 0) == QColor(0, 0, 255);
    };
    // Taken before the lock as well, so blue found later is an effect of the lock and not of a
    // badly chosen point.
    EXPECT_FALSE(showsDesktop(topLeft));
    for (const QPoint &pt : others)
        EXPECT_FALSE(showsDesktop(pt));
    auto *lock = button("SpeedButton3");
    clickWidget(lock);
    ASSERT_TRUE(waitFor([&] { return lock->isChecked(); }));
    // The button's state can change before the screen has been redrawn, so the pixels get another
    // 300 ms.
    pump(300);
    // The lock closes both ways to a new size: typing in the fields and the size menu.
    EXPECT_TRUE(tools.findChild<QLineEdit *>("Edit1")->isReadOnly());
    EXPECT_FALSE(button("SpeedButton1")->isEnabled());
    EXPECT_FALSE(showsDesktop(topLeft));
    for (const QPoint &pt : others)
        EXPECT_TRUE(showsDesktop(pt));
    // A second click has to undo all of it: the corners are solid again and the fields can be
    // edited.
    clickWidget(lock);
    ASSERT_TRUE(waitFor([&] { return !lock->isChecked(); }));
    pump(300);
    for (const QPoint &pt : others)
        EXPECT_FALSE(showsDesktop(pt));
    EXPECT_FALSE(tools.findChild<QLineEdit *>("Edit1")->isReadOnly());
}

TEST_F(CaptureToolsWindow, RecordAudioBoxTellsTheMainWindowsSwitch) {
    QList<bool> told;
    QObject::connect(&tools, &TVideoForm::recordAudioClicked, [&](bool on) { told << on; });
    // Set with the connection already in place: a signal from the setter would put a false into
    // the list and break the comparison below.
    tools.setRecordAudio(false);
    showAt({100, 100});
    clickWidget(tools.findChild<QWidget *>("AudioCaptureButton"));
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QList<bool>{true});
    EXPECT_TRUE(tools.recordAudio());
    tools.setRecordAudio(false); // the main window's switch changed: no echo back
    // Gives a signal that arrives late the time to show up before the count is checked.
    pump(100);
    EXPECT_EQ(told.size(), 1);
}

} // namespace
