#include "SnapshotTaker.h"

#include "FileCreationCheck.h"

#include "ConfigError.h"
#include "FreeFileName.h"
#include "MostRecentFile.h"
#include "TProjectDir.h"
#include "TVideoForm.h"
#include "WavePlayer.h"
#include "X11ScreenCopy.h"

#include <QCoreApplication>
#include <QFile>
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
    // The name is reserved the moment it is chosen (created empty, never over another file),
    // so a second snapshot that starts before this one is written takes the next number.
    FreeFileName name;
    for (;;) {
        name = findFreeFileName(m_dirs.imageDir(), QStringLiteral("Snapshot"),
                                QStringLiteral(".jpg"), m_counter);
        m_counter = name.counter;
        QFile reserved(name.path);
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!reserved.exists()) {
            // The folder's own reason: a read-only save folder has no Image folder, and "No
            // such file or directory" would send the user looking for the wrong fault.
            const QString problem = folderWriteProblem(m_dirs.imageDir());
            return fail(QStringLiteral("Unable to write to ") + name.path + QStringLiteral("\n\n") +
                        (problem.isEmpty() ? reserved.errorString() : problem));
        }
        m_counter = name.number + 1; // taken meanwhile: the next number
    }
    const auto giveUp = [&](const QString &message) {
        QFile::remove(name.path); // our own empty reservation
        return fail(message);
    };

    // A snapshot inside another copies the same rectangle: the window is away meanwhile, and
    // the toolkit's idea of where it is can be out of date until it is back.
    const QRect rect = m_depth > 0 ? m_outerRect : m_tools.CaptureRect();
    if (m_depth == 0)
        m_outerRect = rect;
    // The toolbar lies inside the rectangle, so the window leaves the screen while it is copied,
    // as for a recording. Cutting only the toolbar out of its shape is not enough: a window
    // manager's frame follows the new shape only later, and until then shows what it held. A
    // snapshot inside another leaves that to the outer one.
    const bool shown = m_tools.isVisible() && m_depth == 0;
    ++m_depth;
    if (shown)
        m_tools.HideForRecording();
    const QImage screen = m_copy ? m_copy(rect) : copyScreenBlock(rect);
    if (shown)
        m_tools.show();
    --m_depth;
    if (screen.isNull())
        return giveUp(QStringLiteral("Unable to copy the screen for ") + name.path);

    QImageWriter writer(name.path, "jpeg");
    if (!writer.write(screen.convertToFormat(QImage::Format_RGB888)))
        return giveUp(QStringLiteral("Unable to write to ") + name.path + QStringLiteral("\n\n") +
                      writer.errorString());

    m_tools.ShowSnapshot(name.path);
    m_recent.SetMostRecentFile(name.path);
    if (m_playSound && m_playSound())
        playWaveAsync(m_soundFile);
    emit snapshotTaken(name.path);
    return name.path;
}
