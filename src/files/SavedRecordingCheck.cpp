/*
 * Checks a finished recording from the cheapest test to the dearest: existence, file type, size,
 * then the opening bytes compared with the signature its extension calls for. The first test that
 * fails supplies the message, and an empty string means that all passed.
 */
#include "SavedRecordingCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The first bytes every finished file of the kind holds (a fragmented MP4 too).
bool beginsAsItsKind(const QString &path, const QByteArray &head) {
    const QString ext = QFileInfo(path).suffix().toLower();
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
    if (ext == QLatin1String("avi"))
        return head.startsWith("RIFF") && head.mid(8, 4) == "AVI ";
    if (ext == QLatin1String("wmv"))
        return head.startsWith(QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c"));
    // The first four bytes are the box's size; its type follows at offset 4.
    if (ext == QLatin1String("mp4"))
        return head.mid(4, 4) == "ftyp";
    if (ext == QLatin1String("mkv"))
        return head.startsWith(QByteArray::fromHex("1a45dfa3"));
    // Other extensions have no signature here, so one byte is enough.
    return !head.isEmpty();
}

} // namespace

QString savedRecordingProblem(const QString &path) {
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!info.exists()) {
        // A missing folder explains the missing file, so it is reported first.
        if (!QFileInfo(info.absolutePath()).isDir())
            return QStringLiteral("The save folder %1 was removed during the recording, and the "
                                  "file with it.")
                .arg(folder);
        return QStringLiteral("The file was deleted or moved away during the recording.");
    }
    if (!info.isFile())
        return QStringLiteral("Something else has taken the file's name.");
    if (info.size() == 0)
        return QStringLiteral("Nothing could be written into the file.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file cannot be read: %1").arg(file.errorString());
    // 16 bytes cover the longest signature, the WMV one.
    if (!beginsAsItsKind(path, file.read(16)))
        return QStringLiteral("The file does not hold a readable recording.");
    return {};
}
