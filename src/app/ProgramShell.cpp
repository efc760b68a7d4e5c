#include "ProgramShell.h"

#include "AudioSettingsPanel.h"
#include "CaptureGeometry.h"
#include "ConfigError.h"
#include "ConfigKeys.h"
#include "ErrorMessage.h"
#include "KeyboardHook.h"
#include "MarkIni.h"
#include "OpenFolder.h"
#include "RecorderSettings.h"
#include "RecordingController.h"
#include "RecordingRecovery.h"
#include "ScheduleTimer.h"
#include "SkippedFrames.h"
#include "TCloseAskForm.h"
#include "TForm1.h"
#include "TMarkForm.h"
#include "TOpenFileForm.h"
#include "TSettingForm.h"
#include "TStopRecordForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"
#include "TrayIcon.h"
#include "UnixSignalWatcher.h"
#include "VideoSettingsPanel.h"
#include "WatermarkRecording.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <csignal>
#include <cstdio>

ProgramShell::ProgramShell(TForm1 &form)
    : QObject(&form), m_form(form),
      m_tools(std::make_unique<TVideoForm>(form.videoGrabber(), form.projectDir())),
      m_stopBar(std::make_unique<TStopRecordForm>()) {
    // A new data folder gets a first Mark.ini in the watermark dialog's designed state, before
    // the main window reads its watermark flag from it.
    try {
        writeFirstMarkIni(form.projectDir().dataFile(SettingsFiles::Mark));
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(error.message()));
    }
    // The tray comes first: even when reading the settings fails later on, the program keeps
    // its handle.
    m_tray = new TrayIcon(this);
    m_tray->show();

    const TForm1::Commands &c = form.commands();
    RecordingActions actions;
    actions.record = c.record;
    actions.pause = c.pause;
    actions.stop = c.stop;
    actions.snapshot = c.snapshot;
    actions.hotKey = c.hotKey;
    actions.hotKeyMenu = c.hotKeyOptions;
    actions.schedule = c.schedule;
    actions.scheduleMenu = c.scheduleOptions;
    actions.trayRecord = m_tray->recordAction();
    actions.trayPause = m_tray->pauseAction();
    actions.trayStop = m_tray->stopAction();
    actions.options = c.options;
    actions.config = c.config;
    actions.mark = c.mark;
    actions.waterMark = c.waterMark;
    m_controller = new RecordingController(
        actions, form.videoGrabber(), form.projectDir(), *m_tools, *m_stopBar,
        [this] { m_form.showWindow(); }, this);
    RecordingHooks hooks;
    const TSettingForm &settings = form.settingForm();
    hooks.outputFormat = [&form] { return form.videoPanel().outputFormat(); };
    hooks.captureCursor = [&settings] { return settings.options().captureCursor; };
    hooks.playSound = [&settings] { return settings.options().playSound; };
    hooks.showSaveMessage = [&settings] { return settings.options().showSaveMessage; };
    hooks.showCompletionNotice = [this](const QString &file) { showNotice(file); };
    hooks.openLink = [this](const QString &text) { return m_form.linkOpener().open(text); };
    hooks.stopScheduleTick = [this] { m_form.schedule().StopTimer(); };
    hooks.watermarkEnabled = [this] { return m_form.watermarkEnabled(); };
    hooks.composeWatermark = [this](const QString &png, const QSize &size) {
        try {
            composeRecordingWatermark(m_form.projectDir().dataFile(SettingsFiles::Mark), png, size);
            return true;
        } catch (const ConfigError &error) {
            showErrorMessage(m_tools.get(), error.message());
            return false;
        }
    };
    wireWaylandCapture(hooks);
    m_controller->setHooks(std::move(hooks));
    m_tools->setCommands(c.record, c.snapshot);
    // Unfinished recordings are noted in the data folder, so the next start finds them.
    form.videoGrabber().SetRecoveryFolder(form.projectDir().dataDir());

    wireCommands();
    wireSettings();
    createHotKeys();
    wireSchedule();
    wireUpdateCheck();

    try {
        m_close.load(form.projectDir().configIni());
    } catch (const ConfigError &error) {
        showErrorMessage(&form, error.message());
    }
    form.setCloseHandler([this] { return handleClose(); });

    m_signals = new UnixSignalWatcher({SIGTERM, SIGINT, SIGHUP}, this);
    connect(m_signals, &UnixSignalWatcher::signalReceived, this, &ProgramShell::endOnSignal);
    // A session manager that ends the session: the recording is finished first.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        m_controller->CancelStart();
        if (m_controller->isRecordingInProgress())
            m_controller->Stop();
    });
}

ProgramShell::~ProgramShell() = default;

void ProgramShell::recoverUnfinishedRecordings() {
    QStringList folders{m_form.projectDir().dataDir()};
    if (!m_form.projectDir().saveDir().isEmpty())
        folders << m_form.projectDir().saveDir();
    const auto done = repairUnfinishedRecordings(folders);
    if (done.empty())
        return;
    const QString notice = recoveryNotice(done);
    std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(notice));
    QMessageBox::information(&m_form, QStringLiteral("Orvanta Capturo"), notice);
}

void ProgramShell::wireCommands() {
    const TForm1::Commands &c = m_form.commands();
    for (QAction *enter : {c.recorder, c.start}) {
        enter->setEnabled(true);
        connect(enter, &QAction::triggered, this, &ProgramShell::runRecorderMode);
    }
    // The controller answers the hidden commands itself and has the tray's Record, Pause and
    // Stop perform them (a disabled command refuses).
    c.openFolder->setEnabled(true);
    connect(c.openFolder, &QAction::triggered, m_controller, &RecordingController::OpenFolder);
    connect(&m_form, &TForm1::saveFolderChosen, m_controller,
            &RecordingController::ClearMostRecentFile);

    // The watermark dialog, created anew at each opening; the controller disables both
    // commands while a recording runs.
    for (QAction *mark : {c.mark, c.waterMark}) {
        mark->setEnabled(true);
        connect(mark, &QAction::triggered, this, [this] {
            TMarkForm dialog(
                m_form.projectDir().dataFile(SettingsFiles::Mark),
                [this](bool on) { m_form.setWatermarkEnabled(on); }, &m_form);
            // The preview shows the watermark on the area the next recording will have:
            // recorder mode begins with the default size.
            dialog.setCaptureArea(m_tools->inRecorderMode() ? m_tools->CaptureRect().size()
                                                            : CaptureGeometry::DefaultCaptureSize);
            dialog.exec();
        });
    }

    connect(m_tray->showWindowAction(), &QAction::triggered, this, [this] {
        m_form.showWindow();
        m_form.bringToForeground();
    });
    connect(m_tray->openFolderAction(), &QAction::triggered, m_controller,
            &RecordingController::OpenFolder);
    connect(m_tray->exitAction(), &QAction::triggered, c.exit, &QAction::trigger);
    // Exit ends the program without the Close dialog: it sets the close rules first.
    disconnect(c.exit, &QAction::triggered, &m_form, &QWidget::close);
    connect(c.exit, &QAction::triggered, this, [this] {
        m_close.exit();
        m_form.close();
    });
    connect(m_controller, &RecordingController::trayIconIndexChanged, m_tray,
            &TrayIcon::setIconIndex);
    connect(c.pause, &QAction::changed, m_tray,
            [this] { m_tray->setPausedCaption(m_controller->isPaused()); });
}

void ProgramShell::wireSettings() {
    // The panels lock while a recording runs.
    connect(m_controller, &RecordingController::settingsLocked, this, [this](bool locked) {
        m_form.videoPanel().setRecordingLock(locked);
        m_form.audioPanel().setRecordingLock(locked);
    });
    // The Record Tools window's "Record audio" box is the audio panel's "Recording Audio".
    connect(m_tools.get(), &TVideoForm::recordAudioClicked, this,
            [this](bool on) { m_form.audioPanel().setRecordingAudio(on); });
    // The Close dialog and the settings dialog share two options.
    TSettingForm &settings = m_form.settingForm();
    connect(&settings, &TSettingForm::optionsSaved, this, [this] {
        m_close.minitoTray = m_form.settingForm().options().minitoTray;
        m_close.notCloseAsk = m_form.settingForm().options().notCloseAsk;
        // The Video and Audio pages are kept as the General page is, so a crash or a kill
        // later on loses none of them.
        try {
            saveRecorderSettings();
        } catch (const ConfigError &error) {
            showErrorMessage(&m_form.settingForm(), error.message());
        }
    });
    connect(&settings, &TSettingForm::showing, this, [this] {
        m_form.settingForm().setCloseOptions(m_close.minitoTray, m_close.notCloseAsk);
    });
}

void ProgramShell::saveRecorderSettings() {
    // Settings that were never loaded (a bad value stopped the load) are not written over
    // what the user's file holds.
    if (m_form.recorderSettings().loaded())
        m_form.recorderSettings().save();
}

void ProgramShell::runRecorderMode() {
    if (m_tools->inRecorderMode())
        return;
    if (!beginScreenCapture())
        return;
    m_tools->setRecordAudio(m_form.audioPanel().recordingAudio());
    m_form.hide();
    m_keyboardHook->InstallKeyboardHook();
    m_tray->showRecorderItems(true);
    m_tools->RunRecorderMode();
    endScreenCapture();
    m_tray->showRecorderItems(false);
    m_keyboardHook->RemoveKeyboardHook();
    m_form.showWindow();
}

bool ProgramShell::handleClose() {
    CloseFlow::Hooks hooks;
    hooks.askClose = [this](bool minimizeToTray) -> std::optional<CloseFlow::CloseAnswer> {
        TCloseAskForm dialog(&m_form, minimizeToTray, m_tray->isAvailable());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return CloseFlow::CloseAnswer{dialog.minimizeToTrayChosen(), dialog.dontShowAgain()};
    };
    hooks.isRecording = [this] { return m_controller->isRecordingInProgress(); };
    hooks.confirmStopRecording = [this] {
        return QMessageBox::warning(
                   &m_form, QStringLiteral("Note"),
                   QStringLiteral("Recording video now.\n\nDo you want to Stop it?"),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    hooks.stopRecording = [this] { m_controller->Stop(); };
    hooks.scheduleShown = [this] { return m_form.schedule().pending(); };
    hooks.confirmStopSchedule = [this] {
        return QMessageBox::warning(
                   &m_form, QStringLiteral("Note"),
                   QStringLiteral("Schedule is running.\n\nDo you want to stop it and Exit now?"),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    hooks.stopScheduleTimer = [this] { m_form.schedule().StopTimer(); };
    hooks.saveRecorderSettings = [this] { saveRecorderSettings(); };

    CloseFlow::Outcome outcome = CloseFlow::Outcome::Cancel;
    try {
        outcome = m_close.onClose(m_form.projectDir().configIni(), hooks);
    } catch (const ConfigError &error) {
        showErrorMessage(&m_form, error.message());
        return false;
    }
    switch (outcome) {
    case CloseFlow::Outcome::EndProgram:
        return true;
    case CloseFlow::Outcome::HideInTray:
        hideInTray();
        return false;
    case CloseFlow::Outcome::Cancel:
        break;
    }
    return false;
}

void ProgramShell::hideInTray() {
    m_form.hide();
    m_tray->show();
    if (!m_tray->isAvailable())
        std::fprintf(stderr, "orvanta-capturo: no system tray on this desktop; the main window "
                             "is hidden - start orvanta-capturo again to show it\n");
}

void ProgramShell::endOnSignal(int signalNumber) {
    std::fprintf(stderr, "orvanta-capturo: signal %d, ending%s\n", signalNumber,
                 m_controller->isRecordingInProgress() ? " after finishing the recording" : "");
    // A countdown ends without starting the recording; open dialogs are closed unanswered.
    m_controller->CancelStart();
    if (m_controller->isRecordingInProgress())
        m_controller->Stop();
    // Ending with the session keeps the user's choices as a closed window does.
    try {
        saveRecorderSettings();
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "orvanta-capturo: %s\n", qPrintable(error.message()));
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    // Queued: before the main loop runs (during start-up) a direct exit would be lost.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ProgramShell::showNotice(const QString &file) {
    auto *notice = new TOpenFileForm(
        &m_form, file,
        {[this](const QString &path) { m_form.linkOpener().open(path); },
         [](const QString &path) { ::showFileInFolder(path, QFileInfo(path).absolutePath()); }});
    const TVideoGrabber &engine = m_form.videoGrabber();
    QStringList notes{
        m_controller->stopReason(),
        QString::fromStdString(skippedFramesText(engine.FramesSkipped(), engine.FramesRecorded(),
                                                 engine.FasterCompressor())),
        m_controller->soundNote()};
    notes.removeAll(QString());
    notice->setNote(notes.join(QLatin1Char('\n')));
    notice->show();
}
