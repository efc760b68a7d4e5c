#pragma once

#include <QImage>

class QIODevice;

// Writes a picture as an 8-bit RGBA PNG, rows unfiltered and deflated at zlib's fastest level:
// a full-screen watermark is mostly transparent, and this takes half the time of the toolkit's
// writer with its per-row filter search, which Record would otherwise wait for. False when the
// device refuses the data.
bool writeWatermarkPng(const QImage &picture, QIODevice &out);
