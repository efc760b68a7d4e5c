/*
 * Builds the tray menu and the tray icon, then keeps picture, captions and item visibility in step
 * with what callers set. The constructor creates the menu and its actions first, because the tray
 * icon takes the finished menu as its context menu. Nothing appears in the tray until show() is
 * called.
 */
#include "TrayIcon.h"

#include "TrayArtwork.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject *parent) : QObject(parent) {
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    auto add = [this](const QString &caption, int image, const QString &name) {
        QAction *action = m_menu->addAction(TrayArtwork::menuImage(image), caption);
        action->setObjectName(name);
        return action;
    };
    m_record =
        add(QStringLiteral("Record"), TrayArtwork::RecordImage, QStringLiteral("TrayRecord"));
    m_pause = add(QStringLiteral("Pause"), TrayArtwork::PauseImage, QStringLiteral("TrayPause"));
    m_stop = add(QStringLiteral("Stop"), TrayArtwork::StopImage, QStringLiteral("TrayStop"));
    m_menu->addSeparator();
    m_showWindow = add(QStringLiteral("Show Window"), TrayArtwork::ShowWindowImage,
                       QStringLiteral("TrayShowWindow"));
    m_openFolder = add(QStringLiteral("Open Folder"), TrayArtwork::OpenFolderImage,
                       QStringLiteral("TrayOpenFolder"));
    m_menu->addSeparator();
    m_exit = add(QStringLiteral("Exit"), TrayArtwork::ExitImage, QStringLiteral("TrayExit"));
    m_pause->setEnabled(false);
    m_stop->setEnabled(false);
    showRecorderItems(false);
    // Whoever sets the item's caption, its image follows it: "Resume" shows the resume image.
    connect(m_pause, &QAction::changed, this, [this] {
        // The comparison is exact, so a caption with a mnemonic or other wording would count as
        // "Pause".
        const bool paused = m_pause->text() == QStringLiteral("Resume");
        if (paused == m_resumeLook)
            return;
        // The flag is updated before setIcon, because setIcon emits changed() again. The nested
        // call then finds paused equal to m_resumeLook and returns; otherwise the handler would
        // call itself without end.
        m_resumeLook = paused;
        m_pause->setIcon(
            TrayArtwork::menuImage(paused ? TrayArtwork::ResumeImage : TrayArtwork::PauseImage));
    });

    m_tray = new QSystemTrayIcon(TrayArtwork::trayIcon(m_iconIndex), this);
    m_tray->setToolTip(QStringLiteral("Click here to control\nOrvanta Capturo window"));
    m_tray->setContextMenu(m_menu);
    // A left press opens the same menu as a right one.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A right press opens the menu through setContextMenu and is reported as Context,
                // so it is left out here to avoid opening the menu twice.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    m_menu->popup(QCursor::pos());
            });
}

TrayIcon::~TrayIcon() {
    // The menu has no parent, since a QMenu accepts only a QWidget as one, and setContextMenu
    // takes no ownership. The tray icon is a child of this object and is deleted by QObject.
    delete m_menu;
}

void TrayIcon::setIconIndex(int index) {
    // Setting the current index neither repaints the five pixmaps nor emits the signal. As the
    // index starts at 4, a first call with 4 does nothing.
    if (index == m_iconIndex)
        return;
    m_iconIndex = index;
    m_tray->setIcon(TrayArtwork::trayIcon(index));
    emit iconIndexChanged(index);
}

void TrayIcon::setPausedCaption(bool paused) {
    // Changing the text emits changed(), and the handler connected in the constructor swaps the
    // image.
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

// Open Folder and Exit are not touched, so they stay visible in both modes.
void TrayIcon::showRecorderItems(bool recorder) {
    m_record->setVisible(recorder);
    m_pause->setVisible(recorder);
    m_stop->setVisible(recorder);
    m_showWindow->setVisible(!recorder);
}

void TrayIcon::show() {
    m_tray->show();
}

bool TrayIcon::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
