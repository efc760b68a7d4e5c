#pragma once

#include "DialogPlacer.h"
#include "MostRecentFile.h"
#include "RecordingStatus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string_view>

class QAction;
class SnapshotTaker;
class TCountDownForm;
class TProjectDir;
class TStopRecordForm;
class TVideoForm;
class TVideoGrabber;

// The commands the controller drives. Their enabled state and captions are the recording's
// action states. Record, Pause, Stop and Snapshot are the main window's hidden command
// buttons: every source (Record Tools window, stop bar, menus, tray, hot keys, schedule)
// triggers them. Menu and tray items trigger the hidden commands. Null pointers are allowed
// for commands that do not exist (yet): the tray items come later.
struct RecordingActions {
    QAction *record = nullptr;
    QAction *pause = nullptr;
    QAction *stop = nullptr;
    QAction *snapshot = nullptr;
    QAction *fileRecord = nullptr; // "File" menu
    QAction *filePause = nullptr;
    QAction *fileStop = nullptr;
    QAction *options = nullptr;      // "Options..." menu item
    QAction *config = nullptr;       // toolbar "Config"
    QAction *hotKey = nullptr;       // toolbar "Hot Key"
    QAction *schedule = nullptr;     // toolbar "Schedule"
    QAction *hotKeyMenu = nullptr;   // "Hot Key..." menu item
    QAction *scheduleMenu = nullptr; // "Schedule..." menu item
    QAction *mark = nullptr;         // toolbar "Mark"
    QAction *waterMark = nullptr;    // "Water Mark..." menu item
    QAction *trayRecord = nullptr;
    QAction *trayPause = nullptr;
    QAction *trayStop = nullptr;
};

// What a recording takes from other parts of the program, asked at the moment it is needed.
// Every member may be left empty; the default is given beside it.
struct RecordingHooks {
    std::function<int()> outputFormat;      // index into outputFormatNames(); default 0
    std::function<bool()> captureCursor;    // default: config.ini CaptureCursor
    std::function<bool()> playSound;        // default: config.ini PlaySound
    std::function<bool()> watermarkEnabled; // default false
    // Draws the watermark for a capture of `size` into the PNG at `path`; true when written.
    // False ends Record before the recording starts (the hook has told the user why): a
    // recording never starts without the watermark it was meant to carry.
    std::function<bool(const QString &path, const QSize &size)> composeWatermark;
    std::function<bool()> showSaveMessage; // default: config.ini ShowSaveMessage
    std::function<void(const QString &file)> showCompletionNotice; // default: nothing
    std::function<void()> stopScheduleTick;                        // default: nothing
    // Opens a folder or file with the desktop (the program's link opener); default: the
    // toolkit's desktop services. Also handed to the Record Tools window's snapshot link.
    std::function<bool(const QString &)> openLink;
    // Readies the screen for a recording with the pointer drawn or not (a Wayland desktop's
    // screen-sharing session); false ends Record before the recording starts (the hook has
    // told the user why). Default: nothing to ready.
    std::function<bool(bool withPointer)> prepareScreen;
};

// Record, Pause/Resume and Stop: the recording state, the file name and clip counter, the
// capture engine's set-up and the clock. Also owns the most recent file, the Snapshot
// command and "Open Folder". UI thread only.
class RecordingController : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Recording, Paused };

    RecordingController(const RecordingActions &actions, TVideoGrabber &engine, TProjectDir &dirs,
                        TVideoForm &tools, TStopRecordForm &stopBar,
                        std::function<void()> showMainWindow, QObject *parent = nullptr);
    ~RecordingController() override;

    void setHooks(RecordingHooks hooks);

    // The operations; the actions' triggered signals call them.
    void Record();
    void PauseResume();
    void Stop();
    // Stop for a reason from outside the program (the desktop stopped sharing the screen):
    // the file is finished as with Stop, and the completion notice shows `reason`.
    void StopFor(const QString &reason);
    // The reason of the Stop under way, for the completion notice; empty for a plain Stop.
    const QString &stopReason() const { return m_stopReason; }
    QString TakeSnapshot();
    void OpenFolder();
    // The user chose another save folder.
    void ClearMostRecentFile() { m_recent.ClearMostRecentFile(); }

    State state() const;
    bool isPaused() const { return m_status.paused(); }
    // A recording is in progress: Record disabled and the clock running.
    bool isRecordingInProgress() const;
    // A Record is counting down or setting up the recording.
    bool isStarting() const { return m_starting; }
    const QString &recordingFile() const { return m_recordingFile; }
    int clipCounter() const { return m_clipCounter; }
    const MostRecentFile &mostRecentFile() const { return m_recent; }
    SnapshotTaker &snapshots() const { return *m_snapshots; }
    // The countdown window while it is up (the Stop hot key cancels it), else null.
    TCountDownForm *countdown() const { return m_countdown; }
    // The program is ending: a Record on its way (countdown up, or between the countdown and
    // the engine's start) gives up without starting the engine.
    void CancelStart();

    // What the last recording's sound went through, for the completion notice: empty when the
    // sound was recorded throughout.
    QString soundNote() const;

    // The clock: text for the stop bar, application title and tray icon index.
    QString clockText() const { return m_status.clockText(); }
    QString applicationTitle() const { return m_title; }
    int trayIconIndex() const { return m_trayIcon; }

signals:
    // "00:00:00", "00:00:05 Recording", "00:00:05 Paused", "Orvanta Capturo - Stop"
    void applicationTitleChanged(const QString &title);
    void trayIconIndexChanged(int index);
    // The video and audio settings panels lock while a recording runs.
    void settingsLocked(bool locked);
    void recordingStarted(const QString &file);
    void recordingStopped(const QString &file);

private:
    bool setupEngine();
    void clockTick();
    void publish();
    void setCaption(QAction *a, const QString &text);
    void setEnabled(QAction *a, bool on);
    void onEngineError(const QString &fileName, const QString &reason);
    void onSoundLost(const QString &reason);
    void onSoundRestored(const QString &message);
    bool readConfigFlag(std::string_view section, std::string_view key) const;
    int64_t nowMs() const { return m_steady.elapsed(); }

    RecordingActions m_a;
    TVideoGrabber &m_engine;
    TProjectDir &m_dirs;
    TVideoForm &m_tools;
    TStopRecordForm &m_stopBar;
    std::function<void()> m_showMainWindow;
    RecordingHooks m_hooks;
    MostRecentFile m_recent;
    SnapshotTaker *m_snapshots;
    DialogPlacer m_dialogs; // keeps dialogs out of the area while recording
    TCountDownForm *m_countdown = nullptr;
    QTimer m_clock;
    QElapsedTimer m_steady;
    RecordingStatus m_status;
    QString m_recordingFile;
    QString m_title;
    int m_trayIcon = 4;
    int m_clipCounter = 1;
    bool m_starting = false;
    bool m_startCancelled = false;
    QString m_stopReason;
    QString m_soundLost;      // the sound is lost now: why
    QString m_soundLostFirst; // the first loss of this recording: why
    bool m_soundCameBack = false;
};
