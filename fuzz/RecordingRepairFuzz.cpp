// The repair of unfinished recordings on truncated and corrupted AVI and ASF files, as a crash
// or a full disk leaves them: never a crash or a hang, never a deleted file, and a file it
// cannot repair is left byte for byte as it was.
#include "FfmpegLog.h"
#include "RecordingRecovery.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = (quietFfmpegLog(), true);
    (void)quiet;
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The container by its own signature, as a recording's name would give it.
    const bool asf = bytes.startsWith(QByteArray::fromHex("3026b2758e66cf11"));
    const QString path =
        dir.filePath(asf ? QStringLiteral("Videoclip1.wmv") : QStringLiteral("Videoclip1.avi"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    QString detail;
    const bool repaired = repairRecordingFile(path, &detail);
    QFile after(path);
    if (!after.open(QIODevice::ReadOnly))
        std::abort(); // the recording is gone
    if (!repaired && after.readAll() != bytes)
        std::abort(); // not repaired, yet changed
    return 0;
}
