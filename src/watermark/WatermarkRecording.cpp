/*
 * Loads the settings, composes the watermark and saves it as a PNG, turning any failed write into
 * a ConfigError.
 */
#include "WatermarkRecording.h"

#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "WatermarkPictures.h"
#include "WatermarkPng.h"

#include <QSaveFile>

void composeRecordingWatermark(const QString &markIni, const QString &pngPath, QSize canvas) {
    WatermarkSettings settings;
    loadMarkIni(IniFile(markIni), settings, installedFontFamilies());
    const QImage picture =
        settings.imageOn ? currentWatermarkPicture(settings.imageFile) : QImage();
    const QImage png = composeRecordingPicture(settings, canvas, picture);
    QSaveFile file(pngPath);
    // QSaveFile writes to a temporary file and replaces pngPath only in commit(), so it must come
    // last.
    if (!file.open(QIODevice::WriteOnly) || !writeWatermarkPng(png, file) || !file.commit())
        throw ConfigError(QStringLiteral("Unable to write to %1").arg(pngPath));
}
