#pragma once

#include "CloseFlow.h"

#include <QObject>
#include <memory>

class KeyboardHook;
class QCloseEvent;
class RecordingController;
class TForm1;
class TKeyOptionForm;
class TStopRecordForm;
class TVideoForm;
class TrayIcon;
class UpdateCheck;
class UnixSignalWatcher;
class WaylandScreenCapture;
struct RecordingHooks;

// Joins the main window to the rest of the program: the Record Tools window and the stop bar,
// the recording controller, the tray icon, the close behaviour and the completion notice,
// and the signals that end the program (SIGTERM, SIGINT, SIGHUP) without losing a recording.
// Created right after the main window, before its create event runs. UI thread only.
class ProgramShell : public QObject {
    Q_OBJECT
public:
    explicit ProgramShell(TForm1 &form);
    ~ProgramShell() override;

    // Repairs recordings that a crash or kill left unfinished, and says so in one notice.
    // Called once the save folder is settled, before the first recording.
    void recoverUnfinishedRecordings();

    RecordingController &controller() const { return *m_controller; }
    TrayIcon &tray() const { return *m_tray; }
    TVideoForm &recordTools() const { return *m_tools; }
    const CloseFlow &closeFlow() const { return m_close; }

private:
    void wireCommands();
    void wireSettings();
    void saveRecorderSettings();
    void runRecorderMode();
    // The hot-key dialog and recorder mode's keyboard hook (ProgramShellHotKeys.cpp).
    void createHotKeys();
    // The schedule's dialog and commands (ProgramShellSchedule.cpp).
    void wireSchedule();
    void scheduledRecord();
    // "Check Update..." and the quiet check at start-up (ProgramShellUpdate.cpp).
    void wireUpdateCheck();
    // The main window's close event: hide in the tray, end the program, or stay.
    bool handleClose();
    void hideInTray();
    void endOnSignal(int signalNumber);
    void showNotice(const QString &file);
    // The screen of a Wayland desktop (ProgramShellWayland.cpp): nothing to do on X11.
    void wireWaylandCapture(RecordingHooks &hooks);
    bool beginScreenCapture();
    void endScreenCapture();

    TForm1 &m_form;
    std::unique_ptr<TVideoForm> m_tools;
    std::unique_ptr<TStopRecordForm> m_stopBar;
    RecordingController *m_controller = nullptr;
    TrayIcon *m_tray = nullptr;
    UnixSignalWatcher *m_signals = nullptr;
    TKeyOptionForm *m_keyOptions = nullptr;
    KeyboardHook *m_keyboardHook = nullptr;
    UpdateCheck *m_update = nullptr;
    WaylandScreenCapture *m_wayland = nullptr; // null outside a Wayland session
    CloseFlow m_close;
    // A scheduled Record waits for recorder mode to begin.
    bool m_scheduledRecordQueued = false;
};
