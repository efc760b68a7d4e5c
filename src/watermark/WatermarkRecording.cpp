#include "WatermarkRecording.h"

#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "WatermarkLayer.h"
#include "WatermarkPictures.h"

#include <QSaveFile>

void composeRecordingWatermark(const QString &markIni, const QString &pngPath, QSize canvas) {
    WatermarkSettings settings;
    loadMarkIni(IniFile(markIni), settings, installedFontFamilies());
    const QImage picture =
        settings.imageOn ? currentWatermarkPicture(settings.imageFile) : QImage();
    QImage white = newWatermarkImage(canvas.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage png = ComposeWatermark(settings, white, picture, false);
    QSaveFile file(pngPath);
    // The fastest zlib level: the file is read once, at the start of the recording, and the
    // default level takes longer than composing a full-frame watermark.
    constexpr int kFastPng = 80;
    if (!file.open(QIODevice::WriteOnly) || !png.save(&file, "PNG", kFastPng) || !file.commit())
        throw ConfigError(QStringLiteral("Unable to write to %1").arg(pngPath));
}
