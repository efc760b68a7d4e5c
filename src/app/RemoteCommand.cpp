/*
 * Translates between command words and enum values, and turns a command plus the recorder's state
 * into one step or a refusal with its reason. The decision only reads its arguments and keeps
 * nothing between calls; carrying out the step is left to the caller.
 */
#include "RemoteCommand.h"

#include <array>

namespace {

// Indexed by enum value, so the order must match RemoteCommand: Stop is 2 and gives "stop".
constexpr std::array<const char *, 5> Names{"record", "pause", "stop", "snapshot", "toggle"};

RemoteDecision refuse(const char *reason) {
    return {RemoteStep::Refuse, QString::fromLatin1(reason)};
}

const char NotInRecorderMode[] =
    "not in recorder mode (click \"Recorder\" in the main window first)";
const char NothingRecording[] = "nothing is recording";

} // namespace

QString remoteCommandName(RemoteCommand command) {
    return QString::fromLatin1(Names.at(static_cast<size_t>(command)));
}

// The match is exact and case-sensitive: "Stop" or an empty word gives nullopt.
std::optional<RemoteCommand> remoteCommandNamed(const QString &name) {
    for (size_t i = 0; i < Names.size(); ++i)
        if (name == QLatin1String(Names[i]))
            return static_cast<RemoteCommand>(i);
    return std::nullopt;
}

RemoteDecision decideRemoteCommand(RemoteCommand command, const RecorderView &view) {
    switch (command) {
    case RemoteCommand::Toggle:
        // Decided again as Stop or Record, so Toggle gets their refusals too: idle outside
        // recorder mode, it returns NotInRecorderMode.
        if (view.countdown || view.recording)
            return decideRemoteCommand(RemoteCommand::Stop, view);
        return decideRemoteCommand(RemoteCommand::Record, view);
    case RemoteCommand::Record:
        // The first failing test gives the reason, so a running recording is named before a
        // disabled Record.
        if (view.recording)
            return refuse("a recording is already running");
        if (view.countdown)
            return refuse("a recording is already starting");
        if (!view.recorderMode)
            return refuse(NotInRecorderMode);
        if (!view.recordEnabled)
            return refuse("Record is not available at the moment");
        return {RemoteStep::Record, {}};
    case RemoteCommand::Pause:
        if (view.recording)
            return {RemoteStep::PauseResume, {}};
        if (view.countdown)
            return refuse("the recording has not started yet");
        return refuse(view.recorderMode ? NothingRecording : NotInRecorderMode);
    case RemoteCommand::Stop:
        if (view.countdown)
            return {RemoteStep::CancelCountdown, {}};
        if (view.recording)
            return {RemoteStep::Stop, {}};
        return refuse(view.recorderMode ? NothingRecording : NotInRecorderMode);
    case RemoteCommand::Snapshot:
        if (!view.recorderMode && !view.recording)
            return refuse(NotInRecorderMode);
        return {RemoteStep::Snapshot, {}};
    }
    // Reached only by a value outside the enum.
    return refuse("unknown command");
}
