#pragma once

#include <QSize>
#include <QString>

// The watermark of one recording, as Record hands it to the engine: the settings come fresh
// from Mark.ini at `markIni`, the watermark is composed for a canvas of `canvas` (the capture
// rectangle) and written as a PNG with alpha to `pngPath`. Throws ConfigError, with the text
// for the user, when a setting is not an integer, the picture cannot be read or the PNG cannot
// be written; the PNG is then not left half-written. UI thread (fonts).
void composeRecordingWatermark(const QString &markIni, const QString &pngPath, QSize canvas);
