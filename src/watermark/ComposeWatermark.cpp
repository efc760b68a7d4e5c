#include "ComposeWatermark.h"

#include "ConfigError.h"
#include "IniFile.h"
#include "WatermarkLayer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {
// Text is drawn at 96 dots per inch whatever the screen says, so a font size gives the same
// pixels in the preview and in every recording.
constexpr int kDotsPerMeter96 = 3780;

int integerOf(const QString &text) {
    return parseDecimalInteger(text.toStdString());
}

QImage textCanvas(QSize size, QRgb fill) {
    QImage image = newWatermarkImage(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    image.fill(fill);
    return image;
}

// Draws the text laid out in `layout` onto `on`, which shows the layout from `origin` on.
void drawText(QImage &on, QPoint origin, const QRect &layout, const QFont &font,
              const QColor &colour, int flags, const QString &text) {
    QPainter p(&on);
    p.translate(-origin);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(layout, flags, text);
}

// The bounding box of the mask's pixels that are not black; the single pixel at (0, 0) when
// there is none.
QRect maskBox(const QImage &mask) {
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            if (row[x] & 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return QRect(0, 0, 1, 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

WatermarkLayer frameLayer(QSize content, int border, const WatermarkSettings &s) {
    WatermarkLayer frame;
    frame.image = newWatermarkImage(
        QSize(content.width() + 2 * border + 10, content.height() + 2 * border + 10));
    frame.image.fill(s.borderColor.rgb() | 0xFF000000u);
    const int inside = frameOutlineInside(border);
    const QRect inner = frame.image.rect().adjusted(inside, inside, -inside, -inside);
    if (!inner.isEmpty()) {
        const QRgb fill = s.background.rgb() | 0xFF000000u;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(frame.image.scanLine(y));
            std::fill(row + inner.left(), row + inner.right() + 1, fill);
        }
    }
    frame.opacity = layerOpacity(s.frameOpacity);
    return frame;
}
} // namespace

QPoint watermarkCellPosition(int cell, int W, int H, int w, int h, int sx, int sy) {
    const int col = cell % 3, row = cell / 3;
    const int x = col == 0 ? sx : col == 1 ? (W - w) / 2 + sx : W - w - sx;
    int y = row == 0 ? sy : row == 1 ? (H - h) / 2 + sy : H - h - sy;
    if (cell == 5)
        y = (H - h) / 2 - sy;
    return QPoint(x, y);
}

int tileStart(int at, int size) {
    if (at < -size || size <= 0)
        return 0;
    return at - (at + size) / size * size;
}

QPoint pictureBesideText(int placement, QSize text, QSize picture) {
    const int tw = text.width(), th = text.height();
    const int pw = picture.width(), ph = picture.height();
    switch (placement) {
    case 0:
        return QPoint(tw, -(ph - th) / 2);
    case 1:
        return QPoint(-(pw - tw) / 2, th);
    case 2:
        return QPoint(-pw, -(ph - th) / 2);
    case 3:
        return QPoint(-(pw - tw) / 2, -ph);
    default:
        return QPoint(0, 0);
    }
}

QSize scaledPictureSize(QSize picture, int percent) {
    if (picture.isEmpty())
        return picture;
    // In 64 bits: a picture millions of pixels wide at 300 % is a size too large to draw (an
    // error further on), not an overflow.
    constexpr int64_t kLargest = int64_t(1) << 30;
    const int64_t w = std::clamp<int64_t>(int64_t(picture.width()) * percent / 100, 1, kLargest);
    const int64_t h =
        std::clamp<int64_t>(int64_t(picture.height()) * w / picture.width(), 1, kLargest);
    return QSize(int(w), int(h));
}

int frameOutlineInside(int borderSize) {
    return std::max(1, (borderSize + 1) / 2);
}

int heldInteger(const QString &text, int low, int high) {
    try {
        return std::clamp(integerOf(text), low, high);
    } catch (const ConfigError &) {
        // Digits too many for an int are still a number, just far beyond the limit.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(text).hasMatch())
            throw;
        return text.startsWith(QLatin1Char('-')) ? low : high;
    }
}

WatermarkNumbers readWatermarkNumbers(const WatermarkSettings &s) {
    WatermarkNumbers n;
    // Steps are taken as typed; beyond a million pixels the watermark is off any canvas, and
    // the position arithmetic must not overflow.
    constexpr int kFarthest = WatermarkLimits::StepReach;
    n.xStep = heldInteger(s.xStep, -kFarthest, kFarthest);
    n.yStep = heldInteger(s.yStep, -kFarthest, kFarthest);
    // The sizes go into picture sizes (content + 2 x border + 10): held to the dialog's range,
    // whatever a file or a pasted text says.
    n.fontSize = heldInteger(s.fontSize, 0, WatermarkLimits::MaxFontSize);
    n.borderSize = heldInteger(s.borderSize, 0, WatermarkLimits::MaxBorderSize);
    return n;
}

WatermarkContent composeTextLayer(const WatermarkSettings &s, int fontSize, QSize canvas) {
    const QString text = s.text.isEmpty() ? QStringLiteral(" ") : s.text;
    QFont font(s.fontName);
    if (fontSize > 0)
        font.setPointSize(fontSize);
    font.setBold(s.fontStyle & FontStyleBits::Bold);
    font.setItalic(s.fontStyle & FontStyleBits::Italic);
    font.setUnderline(s.fontStyle & FontStyleBits::Underline);
    // The mask becomes the alpha channel: one grey level per pixel, no colour fringes.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    const int align = s.alignment == 2   ? Qt::AlignHCenter
                      : s.alignment == 3 ? Qt::AlignRight
                                         : Qt::AlignLeft;
    const int flags = align | Qt::AlignTop | Qt::TextWordWrap;
    // The layout rectangle is the whole canvas, but only the part where the text can leave ink
    // is drawn: the text's bounding rectangle with a margin for glyphs reaching beyond it
    // (italics, underline). An integer shift of the painter leaves every pixel as it was.
    const QRect layout(0, 0, std::max(1, canvas.width()), std::max(1, canvas.height()));
    const QImage device = textCanvas(QSize(1, 1), 0); // the canvases' 96 dots per inch
    const QFontMetrics metrics(font, &device);
    const int margin = metrics.height() + 8;
    const QRect bounds = metrics.boundingRect(layout, flags, text);
    QRect area = bounds.adjusted(-margin, -margin, margin, margin).intersected(layout);
    if (area.isEmpty())
        area = QRect(0, 0, 1, 1);
    QImage colour = textCanvas(area.size(), 0xFFFFFFFFu);
    QImage mask = textCanvas(area.size(), 0xFF000000u);
    drawText(colour, area.topLeft(), layout, font, s.textColor, flags, text);
    drawText(mask, area.topLeft(), layout, font, Qt::white, flags, text);

    const QRect box = maskBox(mask);
    WatermarkContent layer;
    layer.image = newWatermarkImage(box.size());
    for (int y = 0; y < box.height(); ++y) {
        const auto *c = reinterpret_cast<const QRgb *>(colour.constScanLine(box.top() + y));
        const auto *m = reinterpret_cast<const QRgb *>(mask.constScanLine(box.top() + y));
        auto *out = reinterpret_cast<QRgb *>(layer.image.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const QRgb mp = m[box.left() + x];
            const int alpha = std::max({qRed(mp), qGreen(mp), qBlue(mp)});
            out[x] = (c[box.left() + x] & 0xFFFFFF) | (QRgb(alpha) << 24);
        }
    }
    layer.opacity = layerOpacity(s.textOpacity);
    layer.textCut = !layout.contains(bounds);
    return layer;
}

WatermarkContent composeWatermarkContent(const WatermarkSettings &s, const QImage &picture,
                                         QSize canvas) {
    const WatermarkNumbers n = readWatermarkNumbers(s);
    std::optional<WatermarkLayer> text, image;
    bool textCut = false;
    if (s.textOn) {
        const WatermarkContent t = composeTextLayer(s, n.fontSize, canvas);
        text = WatermarkLayer{t.image, 0, 0, t.opacity};
        textCut = t.textCut;
    }
    if (s.imageOn) {
        const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
        const QSize size = scaledPictureSize(source.size(), s.imageSize);
        image = WatermarkLayer{resampleBilinear(source, size.width(), size.height()), 0, 0,
                               layerOpacity(s.imageOpacity)};
    }
    if (!text && !image)
        return {};
    WatermarkLayer content;
    if (text && image) {
        const QPoint at =
            pictureBesideText(s.textPlacement, text->image.size(), image->image.size());
        image->x = at.x();
        image->y = at.y();
        content = mergeLayers(*text, *image);
    } else {
        content = text ? *text : *image;
    }
    if (s.frameOn) {
        const WatermarkLayer frame = frameLayer(content.image.size(), n.borderSize, s);
        content.x = content.y = n.borderSize + 5;
        content = mergeLayers(frame, content);
    }
    return {content.image, content.opacity, textCut};
}

namespace {
struct Composed {
    QImage image;
    QRect placed; // the single watermark's rectangle on the canvas; empty for tiles or nothing
    bool textCut = false;
};

// Steps 2 to 9 on a canvas made ready (the sample picture opaque, or the recording's
// transparent one). The content carries its layers' own opacities (the text's, the picture's,
// the frame's) and is laid down at its own opacity in both paths, so the recording shows what
// the preview shows; the image opacity is the picture's, not the text's or the frame's.
Composed composeOnto(QImage canvas, const WatermarkSettings &s, const QImage &picture, bool preview,
                     const QColor &viewBackground) {
    const int W = canvas.width(), H = canvas.height();
    const WatermarkNumbers n = readWatermarkNumbers(s);
    const WatermarkContent content = composeWatermarkContent(s, picture, canvas.size());
    if (content.image.isNull())
        return {canvas, QRect(), false};
    const int w = content.image.width(), h = content.image.height();
    const QPoint at = watermarkCellPosition(s.position, W, H, w, h, n.xStep, n.yStep);
    const int opacity = content.opacity;

    if (s.single) {
        const QRect placed(at, content.image.size());
        if (!preview) {
            compositeInto(canvas, content.image, at, opacity);
            return {canvas, placed, content.textCut};
        }
        // Every layer merged over the view's background: the picture covers them all.
        // A watermark far off the picture grows it only so far: beyond that lies nothing but
        // the view's background.
        constexpr int kGrowth = 2048;
        const QRect all = canvas.rect().united(placed).intersected(
            canvas.rect().adjusted(-kGrowth, -kGrowth, kGrowth, kGrowth));
        QImage merged = newWatermarkImage(all.size());
        merged.fill(viewBackground.rgb() | 0xFF000000u);
        compositeInto(merged, canvas, -all.topLeft(), 255);
        compositeInto(merged, content.image, at - all.topLeft(), opacity);
        return {merged, placed, content.textCut};
    }
    // Tiles do not overlap, and what lies outside the canvas is cut away in both paths, so
    // each tile goes straight into the canvas.
    if (W <= 0 || H <= 0)
        return {canvas, QRect(), false};
    for (int x = tileStart(at.x(), w); x < W; x += w)
        for (int y = tileStart(at.y(), h); y < H; y += h)
            compositeInto(canvas, content.image, QPoint(x, y), opacity);
    return {canvas, QRect(), false};
}

Composed composeRecording(const WatermarkSettings &s, QSize size, const QImage &picture) {
    readWatermarkNumbers(s);
    QImage canvas = newWatermarkImage(size.expandedTo(QSize(1, 1)));
    canvas.fill(0x00FFFFFFu); // white, fully transparent
    return composeOnto(std::move(canvas), s, picture, false, QColor());
}
} // namespace

QImage ComposeWatermark(const WatermarkSettings &s, const QImage &background, const QImage &picture,
                        bool preview, const QColor &viewBackground) {
    if (background.isNull())
        return QImage();
    readWatermarkNumbers(s); // a value that is not an integer ends it before anything is made
    // The preview's canvas is the opaque sample picture; the recording's is fully transparent.
    // One pass from the 32-bit picture into the canvas (a full-screen canvas is 8 MB).
    const QImage source =
        background.format() == QImage::Format_RGB32 || background.format() == QImage::Format_ARGB32
            ? background
            : background.convertToFormat(QImage::Format_ARGB32);
    const int W = source.width(), H = source.height();
    QImage canvas = newWatermarkImage(QSize(W, H));
    const QRgb alpha = preview ? 0xFF000000u : 0;
    for (int y = 0; y < H; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *row = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        for (int x = 0; x < W; ++x)
            row[x] = (in[x] & 0xFFFFFF) | alpha;
    }
    return composeOnto(std::move(canvas), s, picture, preview, viewBackground).image;
}

QImage composeRecordingPicture(const WatermarkSettings &s, QSize size, const QImage &picture) {
    return composeRecording(s, size, picture).image;
}

WatermarkPreview composeAreaPreview(const WatermarkSettings &s, const QImage &sample,
                                    const QImage &picture, QSize area, QSize view) {
    area = area.expandedTo(QSize(1, 1));
    const Composed mark = composeRecording(s, area, picture);
    // The sample scene stretched over the area, the recording's picture over it as the engine
    // lays it over the video, then the whole made small enough for the view.
    QImage scene = sample.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    if (scene.isNull())
        scene = newWatermarkImage(area);
    compositeInto(scene, mark.image, QPoint(0, 0), 255);
    WatermarkPreview out;
    out.area = area;
    out.placed = mark.placed;
    out.textCut = mark.textCut;
    out.image = area.width() > view.width() || area.height() > view.height()
                    ? scene.scaled(view, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : scene;
    return out;
}
