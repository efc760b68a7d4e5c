#include "ProgramShell.h"

#include "ErrorMessage.h"
#include "HotKeyTable.h"
#include "KeyboardHook.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TKeyOptionForm.h"
#include "TStopRecordForm.h"
#include "TVideoForm.h"

#include "AppLinks.h"

#include <QAction>
#include <QMessageBox>

void ProgramShell::createHotKeys() {
    const TForm1::Commands &c = m_form.commands();
    const QString iniPath = m_form.projectDir().dataFile("HotKey.ini");
    const auto reportError = [this](const QString &message) { showErrorMessage(&m_form, message); };

    m_keyOptions = new TKeyOptionForm(hotKeyTable(), iniPath, reportError, &m_form);
    for (QAction *open : {c.hotKey, c.hotKeyOptions})
        connect(open, &QAction::triggered, m_keyOptions, &QDialog::exec);

    KeyboardHook::Setup setup;
    setup.table = &hotKeyTable();
    setup.iniPath = iniPath;
    setup.modulePath = KeyboardHook::defaultModulePath();
    setup.mainWindow = [this] { return m_form.winId(); };
    setup.hints.recordToolTip = [this](const QString &t) { m_tools->SetRecordHint(t); };
    setup.hints.imageToolTip = [this](const QString &t) { m_tools->SetImageHint(t); };
    setup.hints.pauseToolTip = [pause = c.pause](const QString &t) { pause->setToolTip(t); };
    setup.hints.stopToolTip = [stop = c.stop](const QString &t) { stop->setToolTip(t); };
    setup.hints.stopBarPauseKey = [this](const QString &t) { m_stopBar->SetPauseKeyText(t); };
    setup.hints.stopBarStopKey = [this](const QString &t) { m_stopBar->SetStopKeyText(t); };
    setup.actions.record = c.record;
    setup.actions.pause = c.pause;
    setup.actions.stop = c.stop;
    setup.actions.takeSnapshot = [this] { m_controller->TakeSnapshot(); };
    setup.actions.countdown = [this] { return m_controller->countdown(); };
    setup.reportError = reportError;
    // Over the Record Tools window, as recorder mode has just begun; not modal, so recorder
    // mode goes on while it is read.
    setup.tellUser = [this](const QString &text) {
        auto *box =
            new QMessageBox(QMessageBox::Information, QString::fromLatin1(AppLinks::ProgramTitle),
                            text, QMessageBox::Ok, m_tools.get());
        box->setObjectName(QStringLiteral("HotKeyNoticeBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // It sits over the area: a Record closes it, since some desktops (sway) place windows
        // themselves and would leave it in the picture. The text also went to stderr.
        connect(m_form.commands().record, &QAction::triggered, box, &QWidget::close);
        connect(m_controller, &RecordingController::recordingStarted, box, &QWidget::close);
        box->show();
        box->activateWindow();
    };
    m_keyboardHook = new KeyboardHook(std::move(setup), this);
}
