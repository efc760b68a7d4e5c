// The Record Tools window's size menu and fit-to menu.
#include "TVideoForm.h"

#include "CaptureGeometry.h"
#include "ConfigError.h"
#include "RecordToolsPanel.h"
#include "X11WindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

namespace {
// Serves as the menu caption and as the title by which FitTo() knows the primary screen; a window
// with this very title gives way to it.
const QString FullScreen = QStringLiteral("Full Screen");
// The main window, left out of the fit-to menu by its title.
const QString MainWindowTitle = QStringLiteral("orvanta capturo");

QRect primaryScreenRect() {
    QScreen *s = QGuiApplication::primaryScreen();
    // The empty rectangle makes FitTo() return false when there is no screen.
    return s ? s->geometry() : QRect();
}
} // namespace

void TVideoForm::buildSizeMenu() {
    m_sizeMenu->setObjectName(QStringLiteral("SizeMenu"));
    // The caption is also the data: a chosen entry passes its own text to ApplySizeCaption(),
    // which reads 1280 by 720 from "1280 x 720 - HD".
    const auto add = [this](QMenu *menu, const QString &caption) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, caption] { ApplySizeCaption(caption); });
    };
    for (const char *c : {"320 x 240 ", "640 x 480 ", "800 x 600 ", "1024 x 768 ", "1366 x 768 "})
        add(m_sizeMenu, QString::fromLatin1(c));
    m_sizeMenu->addSeparator();
    for (const char *c :
         {"480 x 320 - iPhone", "640 x 360 - YouTube", "720 x 480 - 480P", "1280 x 720 - HD"})
        add(m_sizeMenu, QString::fromLatin1(c));
    QMenu *fourThree = m_sizeMenu->addMenu(QStringLiteral("4 : 3"));
    for (const char *c : {"320 x 240 ", "640 x 480 ", "800 x 600 ", "1024 x 768 ", "1280 x 1024 ",
                          "1600 x 1200 ", "1920 x 1440 "})
        add(fourThree, QString::fromLatin1(c));
    QMenu *wide = m_sizeMenu->addMenu(QStringLiteral("16 : 9 - YouTube"));
    for (const char *c : {"426 x 240 - 240p", "640 x 360 - 360p", "854 x 480 - 480p",
                          "1280 x 720 - 720p", "1920 x 1080 - 1080p"})
        add(wide, QString::fromLatin1(c));
    m_sizeMenu->addSeparator();
    // Read once, when the constructor builds the menu; a later change of resolution does not alter
    // this caption.
    const QRect screen = primaryScreenRect();
    add(m_sizeMenu,
        QStringLiteral("%1 x %2 - Full Screen").arg(screen.width()).arg(screen.height()));
}

void TVideoForm::ApplySizeCaption(const QString &caption) {
    QSize s;
    try {
        s = CaptureGeometry::parseSizeCaption(caption);
    } catch (const ConfigError &e) {
        QMessageBox::critical(this, QStringLiteral("Orvanta Capturo"), e.message());
        return;
    }
    // Shows the chosen size at once; SetCaptureSize() then replaces it with the size reached.
    writeSizeFields(s.width(), s.height());
    SetCaptureSize(s.width(), s.height());
}

void TVideoForm::BuildFitToMenu() {
    // Deletes the old entries, and their connections with them.
    m_fitToMenu->clear();
    m_fitToMenu->setObjectName(QStringLiteral("FitToMenu"));
    const uint32_t self = uint32_t(internalWinId());
    for (const DesktopWindow &w : X11WindowList::topLevelWindows()) {
        if (w.id == self || !w.viewable || w.minimised)
            continue;
        const QRect &r = w.frame;
        // QRect::right() is the last pixel inside, so a 200 pixel wide frame at x = -200 has
        // right() = -1; adding 1 gives 0, and the window is skipped as lying wholly off to the
        // left.
        if (r.isEmpty() || r.right() + 1 <= 0 || r.bottom() + 1 <= 0)
            continue;
        // FitTo() cuts titles to the same length before comparing, so the two limits must stay
        // equal.
        const QString title = w.title.left(255);
        if (title.isEmpty() || title.toLower() == MainWindowTitle)
            continue;
        QAction *a = m_fitToMenu->addAction(title);
        // Keeps the title, not the window id: of several windows with one title, FitTo() takes the
        // first listed.
        connect(a, &QAction::triggered, this, [this, title] { FitTo(title); });
    }
    m_fitToMenu->addSeparator();
    QAction *full = m_fitToMenu->addAction(FullScreen);
    connect(full, &QAction::triggered, this, [this] { FitTo(FullScreen); });
}

bool TVideoForm::FitTo(const QString &title) {
    QRect target;
    if (title == FullScreen) {
        target = primaryScreenRect();
    } else {
        const uint32_t self = uint32_t(internalWinId());
        for (const DesktopWindow &w : X11WindowList::topLevelWindows()) {
            if (w.id == self || w.title.left(255) != title)
                continue;
            X11WindowList::restoreAndActivate(w.id);
            // A restored window comes back at its old place; read it once it is there.
            QElapsedTimer t;
            t.start();
            while (!X11WindowList::windowInfo(w.id).viewable && t.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Asked anew, because w still holds the frame from before the window was restored.
            target = X11WindowList::windowInfo(w.id).frame;
            break;
        }
    }
    if (target.isEmpty())
        return false;
    // Adding 1 turns the last pixel into the exclusive edge: a screen 1920 wide has right() = 1919
    // and passes 1920.
    FitCaptureToRect(target.left(), target.top(), target.right() + 1, target.bottom() + 1);
    raise();
    activateWindow();
    // A move without a change of size brings no resize event, so the crop offset is refreshed
    // here.
    RefreshCaptureArea();
    return true;
}
