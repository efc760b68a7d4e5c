/*
 * Checks the fade rule of the splash and About box at two levels: first AboutFader alone, ticked
 * by hand, then the real TAboutForm with its own timers. The rule tests call shown(), tick
 * whichever timers run and compare the opacities with FadeIn and FadeOut. The window tests collect
 * the same values from opacityChanged while exec() runs the dialog. The flag given to both
 * constructors picks the splash, which holds and then closes by itself, or the About box, which
 * waits for a left press.
 */
#include "AboutFader.h"
#include "TAboutForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Opacities = std::vector<int>;
// Steps of 64 held at the top: 64, 128, 192, then 256 becomes 255.
const Opacities FadeIn{64, 128, 192, 255};
// Counted down from 255 by 64: 191, 127, 63, then -1 becomes 0.
const Opacities FadeOut{191, 127, 63, 0};

// The first list is taken by value, so appending to it leaves the shared constants unchanged.
Opacities concat(Opacities a, const Opacities &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Ticks a timer of the rule until it stops, collecting the opacities it sets.
Opacities runOut(AboutFader &fader, AboutFader::Timer timer) {
    Opacities seen;
    // The limit of 100 ticks ends the loop for a timer that never stops; the caller then gets far
    // more than the four values it expects and fails instead of hanging.
    for (int guard = 0; fader.isRunning(timer) && guard < 100; ++guard) {
        fader.tick(timer);
        seen.push_back(fader.opacity());
    }
    return seen;
}

TEST(AppAboutFader, SplashFadesInHoldsTwentyTicksAndFadesOutWhileClicksDoNothing) {
    AboutFader fader(true);
    fader.shown();
    EXPECT_EQ(runOut(fader, AboutFader::FadeIn), FadeIn);
    int holdTicks = 0;
    while (fader.isRunning(AboutFader::Hold)) {
        // Pressed before every hold tick, so a press that started the fade-out would show in the
        // very next check.
        fader.leftPress();
        EXPECT_FALSE(fader.isRunning(AboutFader::FadeOut));
        fader.tick(AboutFader::Hold);
        ++holdTicks;
    }
    EXPECT_EQ(holdTicks, 20);
    EXPECT_EQ(runOut(fader, AboutFader::FadeOut), FadeOut);
    EXPECT_TRUE(fader.isClosed());
}

TEST(AppAboutFader, AboutStaysUntilALeftPressThenFadesOut) {
    AboutFader fader(false);
    fader.shown();
    EXPECT_EQ(runOut(fader, AboutFader::FadeIn), FadeIn);
    EXPECT_FALSE(fader.isRunning(AboutFader::Hold));
    EXPECT_FALSE(fader.isRunning(AboutFader::FadeOut));
    fader.leftPress();
    EXPECT_EQ(runOut(fader, AboutFader::FadeOut), FadeOut);
    EXPECT_TRUE(fader.isClosed());
}

TEST(AppAboutFader, LeftPressDuringFadeInRunsBothUntilTheFadeOutCloses) {
    AboutFader fader(false);
    fader.shown();
    fader.tick(AboutFader::FadeIn);
    fader.leftPress();
    EXPECT_TRUE(fader.isRunning(AboutFader::FadeIn));
    EXPECT_TRUE(fader.isRunning(AboutFader::FadeOut));
    // Both 50 ms timers: the fade-in (started first) ticks first in each round.
    Opacities seen;
    while (!fader.isClosed()) {
        for (auto timer : {AboutFader::FadeIn, AboutFader::FadeOut}) {
            if (fader.isRunning(timer)) {
                fader.tick(timer);
                seen.push_back(fader.opacity());
            }
        }
    }
    // Each fade counts on its own and the latest tick sets the opacity: the fade-in adds 128, 192,
    // 255 and the fade-out 191, 127, 63, 0, taken in turn. The fade-in stops at 255, so the last
    // round holds only the 0.
    EXPECT_EQ(seen, Opacities({128, 191, 192, 127, 255, 63, 0}));
    EXPECT_FALSE(fader.isRunning(AboutFader::FadeIn));
}

TEST(AppAboutFader, HiddenCloseButtonStartsTheFadeOutEvenOnTheSplash) {
    AboutFader fader(true);
    fader.shown();
    runOut(fader, AboutFader::FadeIn);
    // The splash ignores leftPress() during its hold, but closePressed() starts the fade-out there
    // too.
    fader.closePressed();
    EXPECT_EQ(runOut(fader, AboutFader::FadeOut), FadeOut);
}

// Delivers the press to the widget within this call, without the window system. The point (200,
// 150) lies inside the 400 x 280 window.
void press(QWidget *w, Qt::MouseButton button) {
    const QPointF at(200, 150);
    QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(AppAboutBox, WindowLayout) {
    TAboutForm about(nullptr, false);
    EXPECT_EQ(about.size(), QSize(400, 280));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(about.versionLabel()->geometry(), QRect(344, 20, 54, 16));
    EXPECT_EQ(about.versionLabel()->text(), "1.0.1");
    EXPECT_EQ(about.versionLabel()->alignment(), Qt::AlignCenter);
    auto *close = about.findChild<QPushButton *>("CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    // Not !isVisible(): the form has not been shown, so that would hold for a button nobody had
    // hidden as well.
    EXPECT_TRUE(close->isHidden());
}

// The real windows with their real timers; timing bounds are loose on purpose.
TEST(AppAboutBox, SplashClosesByItselfAfterAboutTwoSecondsAndIgnoresClicks) {
    TAboutForm splash(nullptr, true);
    Opacities seen;
    QObject::connect(&splash, &TAboutForm::opacityChanged, [&](int o) { seen.push_back(o); });
    // By 700 ms the fade-in, four ticks of 50 ms, should be over and the hold running, so the left
    // click falls where an About box would start to close.
    QTimer::singleShot(700, &splash, [&] {
        press(&splash, Qt::LeftButton);
        press(&splash, Qt::RightButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // done(-1) ends exec() after 20 seconds, so a splash that stays open fails the check on the
    // result instead of blocking the run.
    QObject::connect(&guard, &QTimer::timeout, &splash, [&] { splash.done(-1); });
    guard.start(20000);
    QElapsedTimer clock;
    clock.start();
    const int result = splash.exec();
    EXPECT_NE(result, -1) << "the splash did not close by itself";
    EXPECT_EQ(seen, concat(FadeIn, FadeOut));
    // Four fade steps, twenty hold ticks and four fade steps cannot end sooner.
    EXPECT_GE(clock.elapsed(), 2300);
}

TEST(AppAboutBox, AboutStaysThroughARightClickAndFadesOutOnALeftClick) {
    TAboutForm about(nullptr, false);
    Opacities seen;
    Opacities beforeLeftClick;
    QObject::connect(&about, &TAboutForm::opacityChanged, [&](int o) { seen.push_back(o); });
    QTimer::singleShot(600, &about, [&] { press(&about, Qt::RightButton); });
    // Later than the 2300 ms a splash takes at least, so a box still visible here has no hold that
    // closes it.
    QTimer::singleShot(3000, &about, [&] {
        // Copied before the press, to show that the right click at 600 ms set no further opacity.
        beforeLeftClick = seen;
        EXPECT_TRUE(about.isVisible());
        press(&about, Qt::LeftButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &about, [&] { about.done(-1); });
    guard.start(20000);
    EXPECT_NE(about.exec(), -1) << "the About box did not close after the left click";
    EXPECT_EQ(beforeLeftClick, FadeIn);
    EXPECT_EQ(seen, concat(FadeIn, FadeOut));
}

} // namespace
