#pragma once

#include "LinkOpener.h"
#include "TProjectDir.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class AudioSettingsPanel;
class OutlineAnimation;
class RecorderSettings;
class TSettingForm;
class VideoSettingsPanel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class ScheduleTimer;
class TVideoGrabber;

// The main window: a small launcher with a menu strip, a toolbar, a picture and the
// save-folder row. It owns the capture engine, the folders and the hidden command actions
// whose enabled state is the recording state; every other window reaches them through it.
// UI thread only.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Every command of the window. Features wire themselves to these actions; a command
    // whose feature is not there yet is disabled. objectName = the action's name.
    struct Commands {
        // Hidden command actions: never shown; their enabled state and captions are the
        // action state. Other windows, the tray, hot keys and the schedule call trigger().
        QAction *record = nullptr;   // "Record"
        QAction *pause = nullptr;    // "Pause" (caption becomes "Resume" while paused)
        QAction *stop = nullptr;     // "Stop"
        QAction *snapshot = nullptr; // "Snapshot"
        // Toolbar.
        QAction *recorder = nullptr; // "Recorder": recorder mode
        QAction *config = nullptr;   // "Config": settings dialog, sent behind first
        QAction *hotKey = nullptr;   // "Hot Key"
        QAction *schedule = nullptr; // "Schedule"
        QAction *mark = nullptr;     // "Mark": watermark dialog
        // "File" menu.
        QAction *start = nullptr; // "Start": recorder mode, like "Recorder"
        QAction *exit = nullptr;  // "Exit"
        // "Options" menu.
        QAction *options = nullptr;         // "Options...": settings dialog
        QAction *hotKeyOptions = nullptr;   // "Hot Key..."
        QAction *scheduleOptions = nullptr; // "Schedule..."
        QAction *waterMark = nullptr;       // "Water Mark..."
        // "Help" menu and the title menu.
        QAction *submitBug = nullptr;   // "Submit Question or Bug...": mail link
        QAction *homePage = nullptr;    // caption = the home page's address
        QAction *productPage = nullptr; // "Product Page" (also the menu strip's image)
        QAction *checkUpdate = nullptr; // "Check Update..."
        QAction *about = nullptr;       // "About..."
        // Save-folder row.
        QAction *browse = nullptr;     // choose the save folder
        QAction *openFolder = nullptr; // "Open Folder"
    };

    // Asks for a folder: (parent, title, start folder) -> the chosen folder, or "" when the
    // user cancelled.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;

    // Builds the window (not shown) with the data folder the settings files live in.
    explicit TForm1(const QString &dataDir, QWidget *parent = nullptr);
    ~TForm1() override;

    // The create event, in order: engine set-up, settle the save folder, watermark flag from
    // Mark.ini, show the save folder, frame rate 20, the settings lists and the recorder
    // settings of config.ini, cropping off, the splash, fit; then the settings dialog loads the
    // general options. A settings error (a value that is not an integer, a file that cannot be
    // written) is shown in a message box and skips the remaining steps; the window goes on as
    // far as it was set up.
    void FormCreate();

    // Show Window: unless the window is already showing, an outline travels from the
    // bottom-right corner of the screen to the window's place and the window shows (a
    // minimised window is restored at once).
    void showWindow();
    // The show-window message of a second start: Show Window, then raise and activate.
    void showWindowMessage();
    // Raises the window and gives it the input focus.
    void bringToForeground();

    // The settings dialog and the video and audio panels it holds from the window's first
    // showing on; the recorder settings of config.ini they load and save.
    TSettingForm &settingForm() const { return *m_settingForm; }
    VideoSettingsPanel &videoPanel() const { return *m_videoPanel; }
    AudioSettingsPanel &audioPanel() const { return *m_audioPanel; }
    RecorderSettings &recorderSettings() const { return *m_recorderSettings; }
    // Shows the settings dialog modally (the "Config" and "Options..." commands).
    void showSettings();

    const Commands &commands() const { return m_commands; }
    TVideoGrabber &videoGrabber() { return *m_engine; }
    TProjectDir &projectDir() { return m_dirs; }
    // The schedule dialog and its 500 ms timer.
    ScheduleTimer &schedule() const { return *m_schedule; }
    bool watermarkEnabled() const { return m_watermarkEnabled; }
    void setWatermarkEnabled(bool on) { m_watermarkEnabled = on; }

    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *optionsMenu() const { return m_optionsMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QMenu *titleMenu() const { return m_titleMenu; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLineEdit *saveFolderEdit() const { return m_saveFolderEdit; }

    // Shows a folder in the save-folder row, with a trailing '/'.
    void showSaveFolder(const QString &folder);
    // Choose the save folder: ask for a folder; unless cancelled, make it the save folder,
    // write it to VideoDir, show it and announce saveFolderChosen.
    void chooseSaveFolder();
    // Lets the window size itself to its visible panels (client width 522, fixed size).
    void fitToPanels();

    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void setLinkOpener(LinkOpener opener) { m_links = std::move(opener); }
    // Decides what closing the window does: true ends the program, false keeps it running
    // (hidden in the tray, or the close was cancelled). Without one, a close ends it.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }
    const LinkOpener &linkOpener() const { return m_links; }
    OutlineAnimation *showWindowOutline() const { return m_outline; }

signals:
    // The user chose a new save folder (the most recent file is to be forgotten).
    void saveFolderChosen(const QString &saveFolder);
    // The window was closed for good (not hidden): the program ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createCommands();
    void createSettings();
    void createMenus();
    void createToolBar();
    QWidget *createCentralArea();
    void connectCommands();
    void centreOnScreen();
    void showAbout(bool selfClosing);

    TProjectDir m_dirs;
    std::unique_ptr<TVideoGrabber> m_engine;
    Commands m_commands;
    LinkOpener m_links;
    FolderChooser m_chooseFolder;
    std::function<bool()> m_closeHandler;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_titleMenu = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_saveFolderEdit = nullptr;
    OutlineAnimation *m_outline = nullptr;
    ScheduleTimer *m_schedule = nullptr;
    bool m_foregroundAfterOutline = false;
    QWidget *m_countDown = nullptr; // the countdown window while one is up
    VideoSettingsPanel *m_videoPanel = nullptr;
    AudioSettingsPanel *m_audioPanel = nullptr;
    RecorderSettings *m_recorderSettings = nullptr;
    TSettingForm *m_settingForm = nullptr;
    bool m_panelsMoved = false;
    bool m_watermarkEnabled = false;
    bool m_created = false;
};
