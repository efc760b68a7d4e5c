/*
 * Turns the argument list into one CommandLine in a single pass from left to right, and supplies
 * the help and version texts. Flags and the remote command are gathered first and turned into an
 * action only after the loop, while a bad argument ends the parse at once, so an error wins even
 * over an earlier --help. Toolkit options are collected unread, in their given order.
 */
#include "CommandLine.h"

#include "AppLinks.h"

#include <array>

namespace {

// The toolkit's options that a session manager or a user may still pass; each takes a value.
constexpr std::array<const char *, 7> ToolkitValueOptions{
    "-platform",   "-display",       "-session",        "-style",
    "-stylesheet", "-platformtheme", "-qwindowgeometry"};

// Matches the whole argument, so "-platform" counts but "-platform=xcb" does not and ends up as an
// unknown option.
bool isToolkitValueOption(const QString &argument) {
    for (const char *option : ToolkitValueOptions)
        if (argument == QLatin1String(option))
            return true;
    return false;
}

// Builds a fresh result, so toolkit arguments gathered before the error are dropped.
CommandLine failed(const QString &error) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments) {
    CommandLine line;
    bool help = false;
    bool version = false;
    std::optional<RemoteCommand> command;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument.startsWith(QLatin1String("--")) &&
                   remoteCommandNamed(argument.mid(2))) {
            const RemoteCommand named = *remoteCommandNamed(argument.mid(2));
            // Repeating the same command is harmless: "--stop --stop" gives Stop, while "--record
            // --stop" fails with both names in the message.
            if (command && *command != named)
                return failed(QStringLiteral("--%1 and %2 cannot be given together")
                                  .arg(remoteCommandName(*command), argument));
            command = named;
        } else if (isToolkitValueOption(argument)) {
            // The value is taken whatever it looks like: in "-platform --help" the second word
            // becomes the platform's value and no help is shown. The increment below skips it, so
            // the loop never reads it as an option.
            if (i + 1 >= arguments.size())
                return failed(QStringLiteral("option %1 needs a value").arg(argument));
            line.toolkitArguments << argument << arguments[++i];
        } else if (argument == QLatin1String("-reverse")) {
            line.toolkitArguments << argument;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            return failed(QStringLiteral("unknown option %1").arg(argument));
        } else {
            return failed(QStringLiteral("unexpected argument '%1'").arg(argument));
        }
    }
    // Help beats version, and version beats a command: "--record --version" only asks for the
    // version, and `command` keeps its default. With none of them the action stays Run, whether or
    // not toolkit arguments were given.
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else if (command) {
        line.action = CommandLine::Action::Remote;
        line.command = *command;
    }
    return line;
}

// The command names and exit codes are written out by hand here; keep them in step with the names
// remoteCommandNamed accepts and with ExitStatus.
QString usageText() {
    return QStringLiteral(
        "Usage: orvanta-capturo [--record | --pause | --stop | --snapshot | --toggle]\n"
        "       orvanta-capturo --help | --version\n"
        "Record a part of the screen with sound into a video file, and take snapshots.\n"
        "\n"
        "Without an option the program starts, or shows the copy that already runs on this\n"
        "display.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "Commands for the copy running on this display, in recorder mode (for desktop\n"
        "shortcuts); each waits for the outcome and prints it:\n"
        "      --record    start a recording (after the countdown)\n"
        "      --pause     pause the recording, or resume it when paused\n"
        "      --stop      stop the recording (during the countdown: cancel it)\n"
        "      --snapshot  take a snapshot of the capture area\n"
        "      --toggle    record when idle, stop when recording\n"
        "\n"
        "Exit status: 0 done; 1 the running copy refused the command (the reason is printed),\n"
        "or there is no display to run on; 2 a wrong option; 3 no copy runs on this display,\n"
        "or it did not answer.\n"
        "\n"
        "Settings: $XDG_DATA_HOME/Orvanta/Capturo (config.ini, HotKey.ini, Mark.ini,\n"
        "Compressors.ini). More in the manual page orvanta-capturo(1).\n");
}

QString versionText() {
    return QStringLiteral("orvanta-capturo %1\n").arg(QString::fromLatin1(AppLinks::Version));
}
