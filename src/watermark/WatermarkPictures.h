#pragma once

#include <QImage>
#include <QString>

// The built-in watermark picture LOGO: 330 x 50, with an alpha channel (Format_ARGB32).
QImage logoPicture();
// The preview's background: a 320 x 240 sample scene drawn by code, opaque.
QImage previewSamplePicture();
// A picture file with its alpha channel (Format_ARGB32); throws ConfigError naming the file
// when it cannot be read.
QImage loadWatermarkPicture(const QString &path);
// The picture a watermark uses: the file the settings name when it exists, else the built-in
// picture. An existing file that cannot be read throws as loadWatermarkPicture.
QImage currentWatermarkPicture(const QString &imageFile);
