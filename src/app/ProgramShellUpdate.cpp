// The update check joined to the program: "Check Update..." in the Help and title menus, and
// the quiet check a few seconds after start-up when "Check new update at startup" is on.
#include "ProgramShell.h"

#include "AppLinks.h"
#include "ConfigError.h"
#include "ConfigKeys.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TVideoForm.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QTimer>
#include <cstdio>

namespace {
// Late enough that start-up, the splash and a first Recorder click are over.
constexpr int StartupCheckDelayMs = 5000;
} // namespace

void ProgramShell::wireUpdateCheck() {
    m_update = new UpdateCheck({QUrl(QString::fromLatin1(AppLinks::ProductPage)),
                                QString::fromLatin1(AppLinks::Version),
                                QString::fromLatin1(AppLinks::ReleaseDate)},
                               &m_form, this);
    UpdateCheck::Hooks hooks;
    hooks.openPage = [this] {
        m_form.linkOpener().open(QString::fromLatin1(AppLinks::ProductPage));
    };
    // A quiet check's result never comes up over a recording or the Record Tools window.
    hooks.mayShowWindow = [this] {
        return !m_tools->inRecorderMode() && !m_controller->isRecordingInProgress();
    };
    m_update->setHooks(std::move(hooks));

    QAction *check = m_form.commands().checkUpdate;
    check->setEnabled(true);
    connect(check, &QAction::triggered, m_update, [this] { m_update->CheckForUpdates(true); });

    bool atStartup = false;
    try {
        atStartup = m_form.projectDir().configIni().readBool(ConfigKeys::CheckUpdateOnStart.section,
                                                             ConfigKeys::CheckUpdateOnStart.key);
    } catch (const ConfigError &error) {
        // The settings dialog reports the broken value; the quiet check stays quiet.
        std::fprintf(stderr, "orvanta-capturo: no update check at start-up: %s\n",
                     qPrintable(error.message()));
    }
    if (atStartup)
        QTimer::singleShot(StartupCheckDelayMs, m_update,
                           [this] { m_update->CheckForUpdates(false); });
}
