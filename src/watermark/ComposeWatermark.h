#pragma once

#include "WatermarkSettings.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

// The watermark's geometry rules, each a plain function of sizes.

// Top-left corner of a w x h watermark in cell 0..8 of a W x H canvas, with steps sx, sy:
// positive steps move it inward from the edges it touches; in the middle-right cell a positive
// y step moves it up. Halving truncates toward zero.
QPoint watermarkCellPosition(int cell, int W, int H, int w, int h, int sx, int sy);
// The first column (or row) of a tiling whose tile of size `size` stands at `at`: the smallest
// of at, at - size, at - 2 size, ... that is not less than -size (0 when `at` is less than -size).
int tileStart(int at, int size);
// Where the picture goes when the text stands at (0, 0) on side `placement` (0 Left, 1 Top,
// 2 Right, 3 Bottom) of it: the two are centred on each other.
QPoint pictureBesideText(int placement, QSize text, QSize picture);
// Size of the picture at `percent`: width truncated, height following the aspect ratio.
QSize scaledPictureSize(QSize picture, int percent);
// Width of the frame's outline inside its layer: the inner half of a pen `borderSize` wide that
// is centred on the layer's edge, rounded up, at least one pixel.
int frameOutlineInside(int borderSize);

// An edit's text as an integer held to [low, high]: a number beyond the int range counts as
// the limit on its side. Throws ConfigError with the conversion message for any other text.
int heldInteger(const QString &text, int low, int high);

// The settings with their edit texts read as integers, held to WatermarkLimits; throws ConfigError
// with the conversion message ("'-' is not a valid integer value") for a text that is not a decimal
// integer.
struct WatermarkNumbers {
    int xStep = 0, yStep = 0, fontSize = 0, borderSize = 0;
};
WatermarkNumbers readWatermarkNumbers(const WatermarkSettings &settings);

// What the text, the picture and the frame make together before it is placed, at (0, 0):
// its picture (unpremultiplied ARGB32) and the opacity it still carries.
struct WatermarkContent {
    QImage image;
    int opacity = 255;
    bool textCut = false; // the text's layout reaches beyond the canvas, which cuts it
};
// The text layer alone (text cut to the bounding box of its glyphs), for tests and the content.
WatermarkContent composeTextLayer(const WatermarkSettings &settings, int fontSize, QSize canvas);
// Text, picture and frame merged as the settings say; a null image when neither text nor
// picture is on. Throws ConfigError as readWatermarkNumbers.
WatermarkContent composeWatermarkContent(const WatermarkSettings &settings, const QImage &picture,
                                         QSize canvas);

// Composes the watermark for a canvas of `background`'s size.
//  - preview: over `background` (opaque); a single watermark that reaches beyond it enlarges
//    the picture, the grown part filled with `viewBackground`; a tiling is cut to it.
//  - recording (preview false): a canvas of `background`'s colour with alpha 0 everywhere and
//    the watermark composited in at the opacities the preview shows; the picture for
//    imagetmp.png.
// `picture` is the current picture (the built-in one unless another was chosen). Throws
// ConfigError for a step, font size or border size that is not an integer. Needs a
// QGuiApplication (fonts); any thread that may use QPainter on a QImage.
QImage ComposeWatermark(const WatermarkSettings &settings, const QImage &background,
                        const QImage &picture, bool preview,
                        const QColor &viewBackground = QColor(240, 240, 240));
// What a recording of an `area`-sized capture rectangle will carry, shown over the sample scene
// stretched to that size and made small enough for a `view` (aspect kept): text wraps and
// everything is placed as in the recording.
struct WatermarkPreview {
    QImage image;
    QSize area;
    QRect placed; // the single watermark on the area; empty when tiled or when there is none
    bool textCut = false;
    // Part of the text or of a single watermark lies beyond the area's edges and is not
    // recorded.
    bool cutOff() const {
        return textCut || (!placed.isEmpty() && !QRect(QPoint(0, 0), area).contains(placed));
    }
};
WatermarkPreview composeAreaPreview(const WatermarkSettings &settings, const QImage &sample,
                                    const QImage &picture, QSize area, QSize view);
// The recording's picture for a canvas of `size`: ComposeWatermark with the preview flag clear
// over a white background of that size, without making the white picture first.
QImage composeRecordingPicture(const WatermarkSettings &settings, QSize size,
                               const QImage &picture);
