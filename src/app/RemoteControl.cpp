/*
 * Carries out a command sent by another process by triggering the main window's own action, then
 * answers with what came of it. A name is checked at once, but the work waits for the event loop.
 * There the current state is gathered into a view, a decision is taken from it, and one step runs.
 * A trigger returns no result, so success is mostly judged by reading the controller's state
 * afterwards.
 */
#include "RemoteControl.h"

#include "MostRecentFile.h"
#include "RecordingController.h"
#include "TCountDownForm.h"
#include "TVideoForm.h"

#include <QAction>
#include <QDir>
#include <QTimer>

RemoteControl::RemoteControl(TForm1 &form, RecordingController &controller, TVideoForm &tools,
                             QObject *parent)
    : QObject(parent), m_form(form), m_controller(controller), m_tools(tools) {}

void RemoteControl::perform(const QString &name, const SingleInstance::Reply &reply) {
    const std::optional<RemoteCommand> command = remoteCommandNamed(name);
    if (!command) {
        reply(false, QStringLiteral("unknown command \"%1\"").arg(name));
        return;
    }
    // The command and the reply are captured by copy because the references passed in may be gone
    // by then. With this object as context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, command, reply] { run(*command, reply); });
}

RecorderView RemoteControl::view() const {
    RecorderView v;
    v.recorderMode = m_tools.inRecorderMode();
    v.countdown = m_controller.countdown() != nullptr && m_controller.countdown()->isVisible();
    v.recording = m_controller.isRecordingInProgress();
    v.recordEnabled = m_form.commands().record->isEnabled();
    return v;
}

void RemoteControl::run(RemoteCommand command, const SingleInstance::Reply &reply) {
    const TForm1::Commands &c = m_form.commands();
    // The view is taken here rather than in perform(), so the decision rests on the state when the
    // command runs, not when it arrived.
    const RemoteDecision decision = decideRemoteCommand(command, view());
    switch (decision.step) {
    case RemoteStep::Refuse:
        reply(false, decision.reason);
        return;
    case RemoteStep::Record:
        // Returns after the countdown, with the recording running or refused (the user has
        // been told why in the program's own message).
        c.record->trigger();
        if (m_controller.isRecordingInProgress())
            reply(true, QStringLiteral("recording to %1")
                            .arg(QDir::toNativeSeparators(m_controller.recordingFile())));
        else
            reply(false, QStringLiteral("the recording did not start"));
        return;
    case RemoteStep::PauseResume:
        c.pause->trigger();
        reply(true, m_controller.isPaused() ? QStringLiteral("paused") : QStringLiteral("resumed"));
        return;
    case RemoteStep::Stop: {
        // Read before the stop, so the answer names the file that was being recorded.
        const QString file = m_controller.recordingFile();
        c.stop->trigger();
        if (m_controller.isRecordingInProgress())
            reply(false, QStringLiteral("the recording did not stop"));
        else
            reply(true, QStringLiteral("stopped; saved %1").arg(QDir::toNativeSeparators(file)));
        return;
    }
    case RemoteStep::CancelCountdown:
        if (TCountDownForm *countdown = m_controller.countdown())
            countdown->Cancel();
        reply(true, QStringLiteral("countdown cancelled; nothing was recorded"));
        return;
    case RemoteStep::Snapshot: {
        const MostRecentFile &recent = m_controller.mostRecentFile();
        // A copy of the old name, to compare after the trigger. An unchanged name, or a new one
        // that is a video's, counts as no snapshot.
        const QString before = recent.name();
        c.snapshot->trigger();
        if (recent.name() != before && !MostRecentFile::isVideoName(recent.name()))
            reply(true, QStringLiteral("snapshot saved to %1")
                            .arg(QDir::toNativeSeparators(recent.filePath(m_form.projectDir()))));
        else
            reply(false, QStringLiteral("no snapshot was taken"));
        return;
    }
    }
}
