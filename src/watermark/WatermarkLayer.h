#pragma once

#include <QImage>
#include <QRect>

// One layer of the watermark's layer model: a picture with an 8-bit alpha channel (kept
// unpremultiplied, Format_ARGB32), a position relative to the canvas, and an opacity 0..255.
// A layer whose picture has no alpha channel counts as opaque everywhere.
struct WatermarkLayer {
    QImage image;
    int x = 0, y = 0;
    int opacity = 255;

    QRect rect() const { return QRect(x, y, image.width(), image.height()); }
};

// A new picture of `size`; throws ConfigError when it cannot be had (too large for memory or
// for the toolkit's limits), so a far-off step or a huge picture is an error, not a crash.
QImage newWatermarkImage(QSize size, QImage::Format format = QImage::Format_ARGB32);

// A percentage 0..100 as a layer opacity, truncated (100 -> 255, 50 -> 127).
inline int layerOpacity(int percent) {
    return percent * 255 / 100;
}

// Source-over of one pixel, in exact integer arithmetic. The source's effective alpha a is
// min(pixel alpha, opacity); with destination alpha d the result alpha a + (1 - a) d is stored
// rounded to the nearest step of 1/255, and each colour is (s a + t (1 - a) d) divided by the
// exact result alpha, rounded. Where the result alpha is 0 the pixel takes the source's colour.
QRgb compositePixel(QRgb source, int opacity, QRgb destination);

// Composites `source` (placed at `at` in `target`'s coordinates) into `target` with `opacity`;
// the parts outside `target` are left out. `target` must be Format_ARGB32.
void compositeInto(QImage &target, const QImage &source, QPoint at, int opacity);

// The merge of two layers: a layer over the union of both rectangles, transparent where
// neither lies, with `lower` and then `upper` composited in, each with its own opacity. The
// result has opacity 255 and sits at the union's top-left corner.
WatermarkLayer mergeLayers(const WatermarkLayer &lower, const WatermarkLayer &upper);

// The picture resampled with a bilinear filter (pixel centres aligned, edges clamped), colour
// and alpha channels each on their own, to `width` x `height` (each at least 1).
QImage resampleBilinear(const QImage &picture, int width, int height);
