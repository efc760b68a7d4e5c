#include "AppLinks.h"
#include "CommandLine.h"
#include "ConfigError.h"
#include "DisplayChoice.h"
#include "ErrorMessage.h"
#include "NoTaskbarButtons.h"
#include "ProgramShell.h"
#include "RecorderSettings.h"
#include "RemoteControl.h"
#include "SingleInstance.h"
#include "TForm1.h"
#include "TProjectDir.h"
#include "UnixSignalWatcher.h"
#include "X11DisplayCheck.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

void printTo(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Hands a command to the copy running on this display and reports its answer: no display and
// no window needed.
int sendRemoteCommand(int argc, char **argv, RemoteCommand command) {
    QCoreApplication app(argc, argv);
    using Outcome = SingleInstance::CommandAnswer::Outcome;
    const SingleInstance::CommandAnswer answer =
        SingleInstance::sendCommand(remoteCommandName(command));
    if (answer.outcome == Outcome::Done) {
        printTo(stdout, answer.text + QLatin1Char('\n'));
        return ExitStatus::Done;
    }
    printTo(
        stderr,
        QStringLiteral("orvanta-capturo: --%1: %2\n").arg(remoteCommandName(command), answer.text));
    return answer.outcome == Outcome::Refused ? ExitStatus::Failed : ExitStatus::NoCopy;
}

int run(QApplication &app) {
    // 1. One copy per user and display: a later start hands over and ends here, before any
    //    settings file is read.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Second)
        return 0;

    // 2. The data folder, created when missing so that a fresh install works; a failure
    //    shows up as "Unable to write to ..." at the first write.
    const QString dataDir = TProjectDir::dataDirFor(QCoreApplication::applicationFilePath());
    const bool newDataFolder = !QFileInfo::exists(dataDir);
    QDir().mkpath(dataDir);

    // 3. No taskbar buttons: the program's windows stay off task bars.
    NoTaskbarButtons noTaskbarButtons;
    app.installEventFilter(&noTaskbarButtons);

    // 4. The long-lived windows: the main window first, then (with the shell) the tray icon,
    //    the Record Tools window and the stop bar; the settings, schedule and hot-key dialogs
    //    join here as those features come.
    TForm1 form(dataDir);
    // 4a. A new data folder gets the first config.ini a new user expects, as an installer
    //     would give it.
    if (newDataFolder) {
        try {
            RecorderSettings::writeFirstConfig(form.projectDir().configIni(), form.videoGrabber());
        } catch (const ConfigError &error) {
            showErrorMessage(&form, error.message());
        }
    }
    ProgramShell shell(form);
    QObject::connect(&instance, &SingleInstance::showWindowRequested, &form,
                     &TForm1::showWindowMessage);
    RemoteControl remote(form, shell.controller(), shell.recordTools());
    QObject::connect(&instance, &SingleInstance::commandReceived, &remote, &RemoteControl::perform);
    form.FormCreate();
    shell.recoverUnfinishedRecordings();
    form.show();
    form.bringToForeground();

    // 5. The message loop, until the main window closes.
    QObject::connect(&form, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    // A SIGTERM, SIGINT or SIGHUP during start-up ends the program as soon as it can.
    UnixSignalWatcher::catchEarly({SIGTERM, SIGINT, SIGHUP});

    // The options come first: --help, --version and a wrong option need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        printTo(stdout, usageText());
        return ExitStatus::Done;
    case CommandLine::Action::Version:
        printTo(stdout, versionText());
        return ExitStatus::Done;
    case CommandLine::Action::Error:
        printTo(stderr, QStringLiteral("orvanta-capturo: %1\n").arg(line.error));
        printTo(stderr, usageText());
        return ExitStatus::Usage;
    case CommandLine::Action::Remote:
        return sendRemoteCommand(argc, argv, line.command);
    case CommandLine::Action::Run:
        break;
    }

    // Our windows run on X11, through XWayland on a Wayland session; a display that is not
    // there gets a clear word instead of the toolkit's abort.
    const DisplayChoice display = chooseDisplay(currentSessionEnvironment(), line.toolkitArguments);
    if (!display.problem.isEmpty()) {
        printTo(stderr, QStringLiteral("orvanta-capturo: %1\n").arg(display.problem));
        return ExitStatus::Failed;
    }
    if (!display.x11Display.isEmpty()) {
        if (const QString problem = x11DisplayProblem(display.x11Display); !problem.isEmpty()) {
            printTo(stderr, QStringLiteral("orvanta-capturo: %1\n")
                                .arg(unreachableDisplayMessage(display, problem)));
            return ExitStatus::Failed;
        }
    }
    // The toolkit gets the program's name, its own options and, on a Wayland session, the X11
    // platform (an argument, not QT_QPA_PLATFORM, so programs we start keep the session's).
    std::vector<QByteArray> toolkitArguments{QByteArray(argv[0])};
    if (display.forceXcb)
        toolkitArguments.insert(toolkitArguments.end(), {"-platform", "xcb"});
    for (const QString &argument : line.toolkitArguments)
        toolkitArguments.push_back(argument.toLocal8Bit());
    std::vector<char *> toolkitArgv;
    for (QByteArray &argument : toolkitArguments)
        toolkitArgv.push_back(argument.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArguments.size());

    QApplication app(toolkitArgc, toolkitArgv.data());
    QApplication::setApplicationName(QStringLiteral("orvanta-capturo"));
    QApplication::setApplicationVersion(QString::fromLatin1(AppLinks::Version));
    // The main window may later hide instead of closing (tray); the program ends when the
    // main window closes, not when the last visible window goes.
    QApplication::setQuitOnLastWindowClosed(false);
    // 6. Anything that escapes is shown, and the program still ends normally.
    try {
        return run(app);
    } catch (const std::exception &error) {
        showErrorMessage(nullptr, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorMessage(nullptr, QStringLiteral("Unknown error"));
    }
    return 0;
}
