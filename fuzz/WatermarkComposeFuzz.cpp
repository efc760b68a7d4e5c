// The watermark compositor fed whole Mark.ini files: every number a file can hold (border and
// font sizes, steps, opacities, cells, colours) goes through the composition of a recording's
// picture and of the dialog's preview. Never a crash or an overflow; the recording's picture
// always has the canvas's size; a value that is not a number is a ConfigError.
#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "WatermarkPictures.h"
#include "WatermarkSettings.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
QString writeFile(const QByteArray &bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mark.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Text is drawn with the toolkit's fonts, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QStringList fonts = installedFontFamilies();
    static const QImage logo = logoPicture();
    static const QImage sample = previewSamplePicture();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    WatermarkSettings settings;
    try {
        loadMarkIni(IniFile(writeFile(bytes)), settings, fonts);
    } catch (const ConfigError &) {
        return 0; // a value that is not an integer ends the load, as it ends Record
    }
    const QSize canvas(160, 120);
    try {
        const QImage recording = composeRecordingPicture(settings, canvas, logo);
        if (recording.size() != canvas)
            std::abort();
        const WatermarkPreview preview =
            composeAreaPreview(settings, sample, logo, canvas, QSize(320, 240));
        if (preview.image.size() != canvas)
            std::abort();
    } catch (const ConfigError &) {
        // a border size that is no number; a picture too large for memory
    }
    return 0;
}
