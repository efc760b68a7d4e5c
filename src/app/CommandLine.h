#pragma once

#include "RemoteCommand.h"

#include <QString>
#include <QStringList>

// The program's options. Read before anything needs a display, so --help and --version work
// anywhere. Plain functions.
struct CommandLine {
    enum class Action { Run, Help, Version, Remote, Error };
    Action action = Action::Run;
    RemoteCommand command = RemoteCommand::Toggle; // for Remote
    QString error;                                 // for Error: one line, without the usage
    // The toolkit's own options (-platform xcb, -display :1, -session ID, ...), passed on.
    QStringList toolkitArguments;
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const QStringList &arguments);

// The --help text; ends with a newline.
QString usageText();
// "orvanta-capturo 1.0.1" and a newline.
QString versionText();

// Exit status of the program (also in the manual page).
namespace ExitStatus {
inline constexpr int Done = 0;
inline constexpr int Failed = 1; // refused by the running copy, or no display to run on
inline constexpr int Usage = 2;  // an option the program does not know
inline constexpr int NoCopy = 3; // no running copy on this display, or it did not answer
} // namespace ExitStatus
