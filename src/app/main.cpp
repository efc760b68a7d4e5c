#include "AppLinks.h"
#include "ConfigError.h"
#include "ErrorMessage.h"
#include "NoTaskbarButtons.h"
#include "ProgramShell.h"
#include "RecorderSettings.h"
#include "SingleInstance.h"
#include "TForm1.h"
#include "TProjectDir.h"
#include "UnixSignalWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <exception>

namespace {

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
    QApplication app(argc, argv);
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
