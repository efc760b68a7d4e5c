// The screen of a Wayland desktop: the desktop's screen-sharing session for recorder mode.
#include "ProgramShell.h"

#include "RecordingController.h"
#include "ScreenCastPortal.h"
#include "SessionType.h"
#include "TForm1.h"
#include "TSettingForm.h"
#include "TVideoForm.h"
#include "WaylandScreenCapture.h"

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
        QMessageBox::warning(m_tools->isVisible() ? m_tools.get() : nullptr, Caption, message);
        return false;
    };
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
    QMessageBox::warning(&m_form, Caption, message);
    return false;
}

void ProgramShell::endScreenCapture() {
    if (m_wayland)
        m_wayland->end();
}
