#include "SnapshotTaker.h"

#include "ConfigError.h"
#include "FreeFileName.h"
#include "MostRecentFile.h"
#include "TProjectDir.h"
#include "TVideoForm.h"
#include "WavePlayer.h"
#include "X11ScreenCopy.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>

SnapshotTaker::SnapshotTaker(TProjectDir &dirs, TVideoForm &tools, MostRecentFile &recent,
                             QObject *parent)
    : QObject(parent), m_dirs(dirs), m_tools(tools), m_recent(recent),
      m_soundFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Camera.wav")) {}

QString SnapshotTaker::TakeSnapshot() {
    const auto fail = [this](const QString &message) {
        QMessageBox::critical(m_tools.isVisible() ? &m_tools : nullptr,
                              QStringLiteral("Orvanta Capturo"), message);
        return QString();
    };
    try {
        m_dirs.settleSaveDir();
    } catch (const ConfigError &e) {
        return fail(e.message());
    }
    const FreeFileName name = findFreeFileName(m_dirs.imageDir(), QStringLiteral("Snapshot"),
                                               QStringLiteral(".jpg"), m_counter);
    m_counter = name.counter;

    const QRect rect = m_tools.CaptureRect();
    // The toolbar lies inside the rectangle: cut it out of the window while the screen is
    // copied, so the picture shows the desktop under it.
    const bool shown = m_tools.isVisible();
    if (shown)
        m_tools.SetToolbarHiddenForCopy(true);
    const QImage screen = copyScreenBlock(rect);
    if (shown)
        m_tools.SetToolbarHiddenForCopy(false);
    if (screen.isNull())
        return fail(QStringLiteral("Unable to copy the screen for ") + name.path);

    QImageWriter writer(name.path, "jpeg");
    if (!writer.write(screen.convertToFormat(QImage::Format_RGB888)))
        return fail(QStringLiteral("Unable to write to ") + name.path + QStringLiteral("\n\n") +
                    writer.errorString());

    m_tools.ShowSnapshot(name.path);
    m_recent.SetMostRecentFile(name.path);
    if (m_playSound && m_playSound())
        playWaveAsync(m_soundFile);
    emit snapshotTaken(name.path);
    return name.path;
}
