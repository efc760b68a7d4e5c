/*
 * Takes a recording from the command to the finished file and keeps the actions, tray, stop bar
 * and tools window in step with it. Record() checks the folder, runs the countdown, picks a file
 * name, sets up the engine and starts it; only then does it switch the commands over and start
 * m_clock. The running clock together with the disabled record action is what counts as "in
 * progress", and PauseResume(), Stop() and StopFor() do nothing without it. m_starting covers the
 * time before that, when CancelStart() can still call the start off. Engine signals for write
 * errors and lost sound come in through the on... handlers.
 */
#include "RecordingController.h"

#include "ConfigError.h"
#include "ConfigKeys.h"
#include "FileCreationCheck.h"
#include "FreeFileName.h"
#include "OpenFolder.h"
#include "OutputFormats.h"
#include "RecordingRules.h"
#include "SavedRecordingCheck.h"
#include "ScreenSettle.h"
#include "SnapshotTaker.h"
#include "TCountDownForm.h"
#include "TProjectDir.h"
#include "TStopRecordForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

namespace {
const QString Caption = QStringLiteral("Orvanta Capturo");
const QString CantRecord =
    QStringLiteral("Can't Recording Video File\n\nPlease use other Compressor on Output Settings.");
// Filled with the two-argument arg(), which replaces both places in one pass, so a folder name
// that contains "%2" is not mistaken for the place of the reason.
const QString CantWriteFolder =
    QStringLiteral("Can't write the recording into the save folder\n\n%1\n\n%2\n\nPlease choose "
                   "another save folder.");
} // namespace

RecordingController::RecordingController(const RecordingActions &actions, TVideoGrabber &engine,
                                         TProjectDir &dirs, TVideoForm &tools,
                                         TStopRecordForm &stopBar,
                                         std::function<void()> showMainWindow, QObject *parent)
    : QObject(parent), m_a(actions), m_engine(engine), m_dirs(dirs), m_tools(tools),
      m_stopBar(stopBar), m_showMainWindow(std::move(showMainWindow)),
      m_snapshots(new SnapshotTaker(dirs, tools, m_recent, this)) {
    m_steady.start();
    m_clock.setInterval(500);
    connect(&m_clock, &QTimer::timeout, this, &RecordingController::clockTick);
    // Evaluated when a sound is about to be played, not here: the hooks arrive later through
    // setHooks(). Without a playSound hook the flag in the configuration decides.
    m_snapshots->setPlaySound([this] {
        return m_hooks.playSound
                   ? m_hooks.playSound()
                   : readConfigFlag(ConfigKeys::PlaySound.section, ConfigKeys::PlaySound.key);
    });

    // Entries of m_a may be null, and a null one is simply not connected. The same holds for
    // forward(), setCaption() and setEnabled(), so a caller can leave out actions it does not
    // have.
    const auto on = [this](QAction *a, auto slot) {
        if (a)
            connect(a, &QAction::triggered, this, slot);
    };
    on(m_a.record, [this] { Record(); });
    on(m_a.pause, [this] { PauseResume(); });
    on(m_a.stop, [this] { Stop(); });
    on(m_a.snapshot, [this] { TakeSnapshot(); });
    // Menu and tray items perform a click on the hidden command; a disabled one refuses it.
    const auto forward = [this](QAction *item, QAction *command) {
        // An item that is its own command is left out, since trigger() would emit the signal that
        // calls it again without end. With the command as context, the connection goes away when
        // the command is deleted.
        if (item && command && item != command)
            connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    };
    forward(m_a.fileRecord, m_a.record);
    forward(m_a.filePause, m_a.pause);
    forward(m_a.fileStop, m_a.stop);
    forward(m_a.trayRecord, m_a.record);
    forward(m_a.trayPause, m_a.pause);
    forward(m_a.trayStop, m_a.stop);

    m_stopBar.setClockSource([this] { return m_status.clockText(); });
    m_stopBar.setSkippedSource([this] { return m_engine.FramesSkipped(); });
    // Goes through the action instead of calling Stop() directly, so a disabled Stop refuses the
    // click here as well.
    connect(&m_stopBar, &TStopRecordForm::StopClicked, this, [this] {
        if (m_a.stop)
            m_a.stop->trigger();
    });
    connect(&m_stopBar, &TStopRecordForm::PauseClicked, this, [this] {
        if (m_a.pause)
            m_a.pause->trigger();
    });
    m_tools.setCommands(m_a.record, m_a.snapshot);
    connect(&m_engine, &TVideoGrabber::OnRecordingError, this, &RecordingController::onEngineError);
    connect(&m_engine, &TVideoGrabber::OnAudioDeviceLost, this, &RecordingController::onSoundLost);
    connect(&m_engine, &TVideoGrabber::OnAudioDeviceRestored, this,
            &RecordingController::onSoundRestored);

    // Idle: Pause and Stop start disabled.
    for (QAction *a : {m_a.record, m_a.fileRecord, m_a.trayRecord, m_a.snapshot, m_a.options,
                       m_a.config, m_a.hotKey, m_a.schedule, m_a.hotKeyMenu, m_a.scheduleMenu})
        setEnabled(a, true);
    for (QAction *a :
         {m_a.pause, m_a.filePause, m_a.trayPause, m_a.stop, m_a.fileStop, m_a.trayStop})
        setEnabled(a, false);
    for (QAction *a : {m_a.pause, m_a.filePause, m_a.trayPause})
        setCaption(a, QStringLiteral("Pause"));
}

RecordingController::~RecordingController() = default;

void RecordingController::setHooks(RecordingHooks hooks) {
    m_hooks = std::move(hooks);
    m_tools.setLinkOpener(m_hooks.openLink);
}

void RecordingController::setCaption(QAction *a, const QString &text) {
    if (a)
        a->setText(text);
}

void RecordingController::setEnabled(QAction *a, bool on) {
    if (a)
        a->setEnabled(on);
}

bool RecordingController::readConfigFlag(std::string_view section, std::string_view key) const {
    try {
        // A value that cannot be read counts as off and is only logged, so a damaged configuration
        // does not interrupt starting or stopping a recording.
        return m_dirs.configIni().readBool(section, key);
    } catch (const ConfigError &e) {
        qWarning("capturo: %s", qPrintable(e.message()));
        return false;
    }
}

// The countdown still counts as Idle, because the clock is started only after the engine runs.
RecordingController::State RecordingController::state() const {
    if (!isRecordingInProgress())
        return State::Idle;
    return m_status.paused() ? State::Paused : State::Recording;
}

bool RecordingController::isRecordingInProgress() const {
    // Both conditions are needed. Record() starts the clock a few lines before it disables the
    // record action, and the state changes only when both are done. Without a record action the
    // clock alone decides.
    return m_clock.isActive() && !(m_a.record && m_a.record->isEnabled());
}

void RecordingController::publish() {
    // Called on every clock tick, so a signal goes out only when its value differs from the last
    // one sent. The new value is stored before the emit, so a slot that leads back here does not
    // send it twice.
    if (m_status.title() != m_title) {
        m_title = m_status.title();
        emit applicationTitleChanged(m_title);
    }
    if (m_status.trayIcon() != m_trayIcon) {
        m_trayIcon = m_status.trayIcon();
        emit trayIconIndexChanged(m_trayIcon);
    }
}

void RecordingController::clockTick() {
    // Passes the current time instead of counting ticks, since a timer tick can come late when the
    // thread is busy.
    m_status.tick(nowMs());
    publish();
}

// Until StartRecording() has succeeded no action is enabled or disabled, so the early returns have
// no command states to undo. The countdown and the message boxes run their own event loops, so
// other commands can arrive in the middle of this method.
void RecordingController::Record() {
    // A second Record while the countdown of the first is up, or while recording, is ignored.
    if (m_starting || isRecordingInProgress())
        return;
    m_starting = true;
    m_startCancelled = false;
    // Clears m_starting on every way out, the many early returns included. If it stayed set, each
    // later Record() would be ignored.
    const struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_starting};

    // A save folder that cannot take the file is named now, with the system's reason, not
    // after the user waited through the countdown.
    try {
        m_dirs.settleSaveDir();
    } catch (const ConfigError &e) {
        QMessageBox::critical(nullptr, Caption, e.message());
        return;
    }
    if (const QString problem = folderWriteProblem(m_dirs.saveDir()); !problem.isEmpty()) {
        QMessageBox::critical(
            m_tools.isVisible() ? &m_tools : nullptr, Caption,
            CantWriteFolder.arg(QDir::toNativeSeparators(m_dirs.saveDir()), problem));
        return;
    }

    // The sound source opens during the countdown, so it runs when the picture starts; a
    // Record that ends before the engine starts closes it again.
    const struct SoundGuard {
        // Declared after the guard above and so destroyed before it: the prepared sound is dropped
        // while m_starting still keeps a second Record() out. The destructor also runs after a
        // successful start, when the engine is already recording.
        TVideoGrabber &engine;
        ~SoundGuard() { engine.DiscardPreparedAudio(); }
    } soundGuard{m_engine};
    m_engine.PrepareAudioRecording();

    // 1. Countdown.
    {
        auto *countdown = new TCountDownForm(m_tools.windowRect());
        countdown->SetHint(m_a.stop ? m_a.stop->toolTip() : QString());
        // Set only while exec() runs, so that CancelStart() can close the dialog, and cleared
        // before the delete so that it never points to a dead one.
        m_countdown = countdown;
        const int result = countdown->exec();
        m_countdown = nullptr;
        ScreenSettle::hideAndWait(countdown);
        delete countdown;
        // The flag is tested next to the result so that CancelStart() ends the start whatever code
        // the dialog returns.
        if (result == TCountDownForm::ResultNo || m_startCancelled)
            return;
    }
    // 2-4. Save folder and file name.
    try {
        // Settled a second time because the folder can disappear while the countdown runs.
        m_dirs.settleSaveDir();
    } catch (const ConfigError &e) {
        QMessageBox::critical(nullptr, Caption, e.message());
        return;
    }
    const int format = m_hooks.outputFormat ? m_hooks.outputFormat() : 0;
    // Format 2 gives ".mp4"; an index outside the list, such as 9, is held to 0 and gives ".avi".
    // Without the outputFormat hook it is 0 as well.
    const QString extension = outputExtensionFor(format);
    const FreeFileName name =
        findFreeFileName(m_dirs.saveDir(), QStringLiteral("Videoclip"), extension, m_clipCounter);
    // A folder that cannot take the file is named with the system's reason; the compressor
    // message would send the user to the wrong setting. A refused start keeps the clip number.
    if (const QString problem = fileCreationProblem(name.path); !problem.isEmpty()) {
        QMessageBox::critical(
            m_tools.isVisible() ? &m_tools : nullptr, Caption,
            CantWriteFolder.arg(QDir::toNativeSeparators(m_dirs.saveDir()), problem));
        return;
    }
    // Remembered so that a failed set-up or a refused start can put the number back. If the
    // counter was 4 and the free name took 5, a failure returns it to 4 and the next attempt
    // searches from there again.
    const int counterBefore = m_clipCounter;
    m_clipCounter = name.counter;
    m_recordingFile = name.path;

    // 5. Engine set-up.
    if (!setupEngine()) {
        m_clipCounter = counterBefore;
        return;
    }

    // 6. Start. Our own windows must be off the screen before the first frame is grabbed.
    const bool toolsWereShown = m_tools.isVisible();
    m_tools.HideForRecording();
    // Hiding the window handles events: the program may have been told to end meanwhile.
    if (m_startCancelled) {
        if (toolsWereShown)
            m_tools.show();
        return;
    }
    // Cleared before StartRecording(), not after it: a source that fails while the engine starts
    // reports through onSoundLost() during that call, and its reason must survive until the stop
    // bar is shown.
    m_soundLost.clear();
    m_soundLostFirst.clear();
    m_soundCameBack = false;
    if (!m_engine.StartRecording()) {
        if (toolsWereShown)
            m_tools.show();
        m_clipCounter = counterBefore;
        QMessageBox::critical(toolsWereShown ? &m_tools : nullptr, Caption, CantRecord);
        return;
    }

    // 7. Recording.
    m_status.start(nowMs());
    setEnabled(m_a.options, false);
    setEnabled(m_a.stop, true);
    setEnabled(m_a.fileRecord, false);
    setEnabled(m_a.fileStop, true);
    for (QAction *a : {m_a.config, m_a.hotKey, m_a.schedule, m_a.mark, m_a.waterMark})
        setEnabled(a, false);
    m_recent.SetMostRecentFile(m_recordingFile);
    m_tools.BeginRecording();
    m_dialogs.keepOutside([this] { return m_tools.geometry(); });
    m_stopBar.ShowUnder(m_tools.geometry());
    m_stopBar.SetSoundProblem(m_soundLost); // a source that failed at the start
    setEnabled(m_a.trayRecord, false);
    setEnabled(m_a.trayPause, true);
    setCaption(m_a.trayPause, QStringLiteral("Pause"));
    setEnabled(m_a.trayStop, true);
    setEnabled(m_a.scheduleMenu, false);
    setEnabled(m_a.hotKeyMenu, false);
    setCaption(m_a.filePause, QStringLiteral("Pause"));
    setEnabled(m_a.filePause, true);
    m_clock.start();
    setEnabled(m_a.pause, true);
    setCaption(m_a.pause, QStringLiteral("Pause"));
    // Together with the clock started above, this is the step that makes isRecordingInProgress()
    // true.
    setEnabled(m_a.record, false);
    setEnabled(m_a.snapshot, true);
    publish();
    // The signals come last, so a slot that asks state() already gets Recording and finds the
    // commands switched over.
    emit settingsLocked(true);
    emit recordingStarted(m_recordingFile);
}

void RecordingController::CancelStart() {
    if (!m_starting)
        return;
    // The flag is set even when no countdown is open. Record() looks at it after the countdown and
    // again after hiding the tools window, so a cancel that arrives during the engine set-up is
    // still noticed before the engine starts.
    m_startCancelled = true;
    if (m_countdown)
        m_countdown->Cancel();
}

bool RecordingController::setupEngine() {
    // Runs for every recording and sets each option anew, because the engine object lives on
    // between recordings and would otherwise keep the choices of the last one.
    m_tools.ApplyCaptureToEngine();
    m_engine.SetRecordingCanPause(true);
    m_engine.SetCompressionMode(cm_CompressOnTheFly);
    m_engine.SetCompressionType(ct_AudioVideo);
    m_engine.SetRecordingFileName(m_recordingFile);
    // The selector picks the overlay that the calls after it work on, so it has to come before
    // each of them. Both overlays are switched off first; otherwise the watermark of an earlier
    // recording would stay when it is turned off now.
    m_engine.SetImageOverlaySelector(0);
    m_engine.SetImageOverlayEnabled(false);
    m_engine.SetImageOverlaySelector(1);
    m_engine.SetImageOverlayEnabled(false);
    if (m_hooks.watermarkEnabled && m_hooks.watermarkEnabled() && m_hooks.composeWatermark) {
        const QString png = m_dirs.dataFile(SettingsFiles::WatermarkImage);
        // The image is composed at the full size of the captured area, which is why it can be
        // placed at 0, 0 below. A false result ends Record() before any window is hidden.
        if (!m_hooks.composeWatermark(png, m_tools.CaptureRect().size()))
            return false;
        m_engine.SetImageOverlaySelector(1);
        m_engine.SetImageOverlay_UseTransparentColor(true);
        m_engine.SetImageOverlay_Transparent(true);
        m_engine.SetImageOverlay_AlphaBlendValue(0);
        m_engine.SetImageOverlay_TransparentColorValue(0xFFFFFF);
        m_engine.SetImageOverlay_AlphaBlend(true);
        m_engine.SetImageOverlayFromImageFile(png);
        m_engine.SetImageOverlay_LeftLocation(0);
        m_engine.SetImageOverlay_TopLocation(0);
        m_engine.SetImageOverlay_Width(-1);
        m_engine.SetImageOverlay_Height(-1);
        // Switched on last, when the image, its blending and its position are all set.
        m_engine.SetImageOverlayEnabled(true);
    }
    m_engine.SetHoldRecording(false);
    const bool cursor = m_hooks.captureCursor ? m_hooks.captureCursor()
                                              : readConfigFlag(ConfigKeys::CaptureCursor.section,
                                                               ConfigKeys::CaptureCursor.key);
    m_engine.SetScreenRecordingWithCursor(cursor);
    // A missing hook counts as success. The hook gets the same pointer choice as the engine, and
    // its false makes Record() give up.
    return !m_hooks.prepareScreen || m_hooks.prepareScreen(cursor);
}

void RecordingController::PauseResume() {
    if (!isRecordingInProgress())
        return;
    // m_status alone decides the direction; the captions only follow it. One command therefore
    // serves as both Pause and Resume, whichever menu, tray item or button it came from.
    if (!m_status.paused()) {
        for (QAction *a : {m_a.pause, m_a.trayPause, m_a.filePause})
            setCaption(a, QStringLiteral("Resume"));
        m_status.pause(nowMs());
        m_tools.PauseRecordingLook();
        m_stopBar.PausedLook();
        publish();
        m_engine.PauseRecording();
        return;
    }
    m_status.resume(nowMs());
    for (QAction *a : {m_a.pause, m_a.trayPause, m_a.filePause})
        setCaption(a, QStringLiteral("Pause"));
    m_tools.ResumeRecordingLook();
    m_stopBar.RecordingLook();
    publish();
    m_engine.ResumeRecording();
}

void RecordingController::Stop() {
    if (!isRecordingInProgress())
        return;
    if (m_hooks.stopScheduleTick)
        m_hooks.stopScheduleTick();
    // Stopping the clock makes isRecordingInProgress() false at once, so a second Stop() that
    // arrives while this one is still working, for instance from an engine error, returns at its
    // first test.
    m_clock.stop();
    // Released before the notices further down, which no longer need to stay out of the recorded
    // area.
    m_dialogs.release();
    m_tools.EndRecording();
    m_stopBar.HideBar();
    // A bar hidden in its paused look would come back pressed with "Resume" at the next Record.
    if (m_status.paused())
        m_stopBar.RecordingLook();
    setEnabled(m_a.scheduleMenu, true);
    setEnabled(m_a.hotKeyMenu, true);
    // Must come after the paused() test above, which needs the state the recording ended in.
    m_status.stop();
    for (QAction *a : {m_a.filePause, m_a.trayPause, m_a.pause})
        setCaption(a, QStringLiteral("Pause"));
    setEnabled(m_a.filePause, false);
    setEnabled(m_a.trayRecord, true);
    setEnabled(m_a.trayPause, false);
    setEnabled(m_a.trayStop, false);
    publish();
    setEnabled(m_a.pause, false);
    setEnabled(m_a.stop, false);
    for (QAction *a : {m_a.snapshot, m_a.record, m_a.options, m_a.fileRecord, m_a.config,
                       m_a.hotKey, m_a.schedule, m_a.mark, m_a.waterMark})
        setEnabled(a, true);
    setEnabled(m_a.fileStop, false);
    emit settingsLocked(false);
    // A file whose end could not be written is not "Save Completed": the engine's error
    // message tells what happened to it.
    const bool saved = m_engine.StopRecording();
    // Copied because m_recordingFile is cleared below, while the warning and the final signal
    // still need the path.
    const QString file = m_recordingFile;
    const bool notice =
        m_hooks.showSaveMessage
            ? m_hooks.showSaveMessage()
            : readConfigFlag(ConfigKeys::ShowSaveMessage.section, ConfigKeys::ShowSaveMessage.key);
    // A file that is gone (its folder removed meanwhile) or not whole is not "Save Completed":
    // the user is told what was lost and why. A recording that ended for an outside reason says
    // so even to a user who turned the notice off: the file is there, but shorter than meant.
    const QString lost = saved ? savedRecordingProblem(file) : QString();
    // Three outcomes. A lost file is dropped from the recent entry, so nothing goes on pointing to
    // it. A good file brings the notice if it is wanted or a stop reason is set. When
    // StopRecording() returned false, `lost` stays empty and neither branch runs.
    if (!lost.isEmpty())
        m_recent.ClearMostRecentFile();
    else if (saved && (notice || !m_stopReason.isEmpty()) && m_hooks.showCompletionNotice)
        m_hooks.showCompletionNotice(file);
    // Cleared only after the test above has used it, so the reason does not carry over to the next
    // recording.
    m_stopReason.clear();
    m_recordingFile.clear();
    m_tools.ApplyShape();
    m_tools.close();
    if (m_showMainWindow)
        m_showMainWindow();
    if (!lost.isEmpty()) {
        const QString text =
            QStringLiteral("The recording was not saved:\n\n%1\n\n%2").arg(file, lost);
        // Line breaks become spaces, so the whole message stays on one line of stderr.
        std::fprintf(stderr, "orvanta-capturo: %s\n",
                     qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        QMessageBox::warning(nullptr, Caption, text);
    }
    // Comes after the warning box was closed, and also when the file was lost; a slot cannot take
    // the signal as proof that the file exists.
    emit recordingStopped(file);
}

void RecordingController::StopFor(const QString &reason) {
    if (!isRecordingInProgress())
        return;
    // Set before Stop(), which reads it to show the completion notice even when the user turned
    // that notice off.
    m_stopReason = reason;
    Stop();
    m_stopReason.clear();
}

void RecordingController::onEngineError(const QString &fileName, const QString &reason) {
    // Worked out before Stop(), which clears m_recordingFile; afterwards an error without a file
    // name would leave the path in the message empty.
    const QString file = fileName.isEmpty() ? m_recordingFile : fileName;
    Stop();
    QMessageBox::warning(nullptr, Caption,
                         QStringLiteral("The recording was stopped because the file could not "
                                        "be written:\n\n%1\n\n%2\n\nWhat was recorded up to then "
                                        "is kept.")
                             .arg(file, reason));
}

void RecordingController::onSoundLost(const QString &reason) {
    // Also accepted while m_starting is set, because a source can fail inside StartRecording(),
    // before the clock runs.
    if (!isRecordingInProgress() && !m_starting)
        return;
    m_soundLost = reason;
    // The first reason is kept apart from the current one: onSoundRestored() empties m_soundLost
    // but not this, so soundNote() still knows that there was a gap.
    if (m_soundLostFirst.isEmpty())
        m_soundLostFirst = reason;
    m_stopBar.SetSoundProblem(reason);
    std::fprintf(stderr, "capturo: %s\n", qPrintable(reason));
}

void RecordingController::onSoundRestored(const QString &message) {
    if (!isRecordingInProgress())
        return;
    m_soundLost.clear();
    m_soundCameBack = true;
    m_stopBar.SetSoundProblem(QString());
    std::fprintf(stderr, "capturo: %s\n", qPrintable(message));
}

QString RecordingController::soundNote() const {
    // After a loss and a return, m_soundLost is empty but the first reason is not, which gives
    // "for a while". A second loss fills m_soundLost again and gives "from then on". Both stay as
    // they are after Stop() until the next start clears them, so the note can still be asked for
    // then.
    if (m_soundLostFirst.isEmpty())
        return {};
    return m_soundLost.isEmpty()
               ? QStringLiteral("The sound was lost for a while; that part is silent.")
               : QStringLiteral("The sound was lost; the recording is silent from then on.");
}

QString RecordingController::TakeSnapshot() {
    return m_snapshots->TakeSnapshot();
}

// The leading :: in the body reaches the free function; the plain name would find this method,
// which takes no arguments.
void RecordingController::OpenFolder() {
    ::OpenFolder(m_recent, m_dirs, m_hooks.openLink);
}
