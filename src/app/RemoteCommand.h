#pragma once

#include <QString>
#include <optional>

// The commands another process (a desktop shortcut running `orvanta-capturo --toggle`) hands
// to the running copy, and the rules that decide what each does in the recorder's present
// state. Plain functions: no windows, no sockets.
enum class RemoteCommand { Record, Pause, Stop, Snapshot, Toggle };

// "record", "pause", "stop", "snapshot", "toggle": the option's name without its dashes and
// the word sent to the running copy.
QString remoteCommandName(RemoteCommand command);
std::optional<RemoteCommand> remoteCommandNamed(const QString &name);

// What the running copy is doing when the command arrives.
struct RecorderView {
    bool recorderMode = false;  // the Record Tools window is up
    bool countdown = false;     // Record's 3-2-1 countdown is showing
    bool recording = false;     // recording or paused
    bool recordEnabled = false; // the Record command accepts a click
};

enum class RemoteStep { Refuse, Record, PauseResume, Stop, CancelCountdown, Snapshot };

struct RemoteDecision {
    RemoteStep step = RemoteStep::Refuse;
    QString reason; // one line, for Refuse
};

// Record needs recorder mode and nothing recording or counting down; Pause and Stop need a
// recording (Stop during the countdown cancels it, as the Stop hot key does); Snapshot needs
// recorder mode; Toggle is Stop while a recording runs or counts down, else Record.
RemoteDecision decideRemoteCommand(RemoteCommand command, const RecorderView &view);
