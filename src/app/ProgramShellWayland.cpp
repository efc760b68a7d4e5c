// The screen of a Wayland desktop: the desktop's screen-sharing session for recorder mode.
#include "ProgramShell.h"

#include "RecordingController.h"
#include "ScreenCastPortal.h"
#include "SessionType.h"
#include "TForm1.h"
#include "TRedForm.h"
#include "TSettingForm.h"
#include "TStopRecordForm.h"
#include "TVideoForm.h"
#include "WaylandScreenCapture.h"

#include <QAction>
#include <QMessageBox>

namespace {
const QString Caption = QStringLiteral("Orvanta Capturo");
// Where the desktop's permission to share the screen is kept between runs.
const QString TokenFile = QStringLiteral("ScreenCast.token");
} // namespace

void ProgramShell::wireWaylandCapture(RecordingHooks &hooks) {
    if (!isWaylandSession())
        return;
    m_wayland =
        new WaylandScreenCapture(m_form.videoGrabber(), &m_controller->snapshots(),
                                 std::make_unique<ScreenCastPortal>(m_form.projectDir().dataDir() +
                                                                    QLatin1Char('/') + TokenFile),
                                 this);
    hooks.prepareScreen = [this](bool withPointer) {
        QString message;
        if (m_wayland->prepare(withPointer, message))
            return true;
        if (!message.isEmpty())
            QMessageBox::warning(m_tools->isVisible() ? m_tools.get() : nullptr, Caption, message);
        return false;
    };
    // Some compositors (wlroots: sway) place X11 windows themselves and draw them without
    // their shape. The stop bar bypasses the window manager so it stays where it was put,
    // outside the recorded area; the red frame, a shaped window around the area, would cover
    // the whole area there and stays hidden while recording (it is not in the picture anyway).
    m_stopBar->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    const auto hideFrame = [this] {
        if (QWidget *frame = m_tools->redFrame())
            frame->hide();
    };
    connect(m_controller, &RecordingController::recordingStarted, this, hideFrame);
    // Resume shows the frame again: after the controller's own slot
    connect(m_form.commands().pause, &QAction::triggered, this, hideFrame, Qt::QueuedConnection);
    // The desktop ended the session: a recording ends as with Stop and its notice says why;
    // without one, recorder mode ends (nothing could be recorded any more).
    connect(m_wayland, &WaylandScreenCapture::endedByDesktop, this, [this](const QString &why) {
        if (m_controller->isRecordingInProgress()) {
            m_controller->StopFor(why);
            return;
        }
        if (m_controller->countdown())
            m_controller->CancelStart();
        m_tools->close();
        QMessageBox::information(nullptr, Caption, why);
    });
}

bool ProgramShell::beginScreenCapture() {
    if (!m_wayland)
        return true;
    QString message;
    bool refused = false;
    if (m_wayland->begin(m_form.settingForm().options().captureCursor, message, refused))
        return true;
    if (!message.isEmpty()) // empty: a second Recorder while the desktop still asks
        QMessageBox::warning(&m_form, Caption, message);
    return false;
}

void ProgramShell::endScreenCapture() {
    if (m_wayland)
        m_wayland->end();
}
