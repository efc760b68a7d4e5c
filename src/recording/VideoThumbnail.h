#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture a user recognises a saved file by: the first frame of a recording (or the
// picture itself for an image file), scaled with Lanczos so its longer side is `longSide`.
struct Thumbnail {
    QImage image;     // null when nothing in the file could be decoded
    QSize sourceSize; // the decoded picture's own size
};

Thumbnail loadThumbnail(const QString &path, int longSide = 72);

// The size that keeps the aspect ratio and makes the longer side `longSide` (the height
// when the picture is taller than wide, otherwise the width); never below 1 x 1.
QSize thumbnailSize(QSize source, int longSide);
