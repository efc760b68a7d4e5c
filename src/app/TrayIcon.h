#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The program's permanent handle: the tray icon with its menu ("Record", "Pause", "Stop",
// "Show Window", "Open Folder", "Exit"). The menu pops up at the pointer on a left and on a
// right press. Its actions are plain QActions: whoever owns the commands connects them.
// UI thread only.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    QAction *recordAction() const { return m_record; }
    QAction *pauseAction() const { return m_pause; }
    QAction *stopAction() const { return m_stop; }
    QAction *showWindowAction() const { return m_showWindow; }
    QAction *openFolderAction() const { return m_openFolder; }
    QAction *exitAction() const { return m_exit; }
    QMenu *menu() const { return m_menu; }

    // Index into the five tray pictures: 0 recording, 2/3 paused, 4 idle.
    void setIconIndex(int index);
    int iconIndex() const { return m_iconIndex; }
    // "Pause" reads "Resume" (with its image) while paused.
    void setPausedCaption(bool paused);
    // The Record Tools window shows the recording items, the main window "Show Window".
    void showRecorderItems(bool recorder);

    void show();
    // Whether a tray host took the icon; without one the program must stay reachable.
    bool isAvailable() const;

signals:
    void iconIndexChanged(int index);

private:
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_record = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_showWindow = nullptr;
    QAction *m_openFolder = nullptr;
    QAction *m_exit = nullptr;
    int m_iconIndex = 4;
    bool m_resumeLook = false;
};
