/*
 * Blends and scales 32-bit pictures in integer arithmetic. compositePixel mixes one pixel,
 * compositeInto runs it over the part of a picture that overlaps the target, and mergeLayers does
 * that twice on a cleared picture, lower layer first. resampleBilinear works on a single picture
 * and uses none of the blending. Both of the latter allocate through newWatermarkImage, so its
 * ConfigError reaches their callers.
 */
#include "WatermarkLayer.h"

#include "ConfigError.h"

#include <algorithm>
#include <cstdint>

QImage newWatermarkImage(QSize size, QImage::Format format) {
    // Beyond 64 M pixels (256 MB) a watermark is a mistake, not a picture to draw.
    constexpr qint64 kMostPixels = qint64(1) << 26;
    QImage image;
    // An empty, negative or over-limit size leaves the image null and ends in the same throw as a
    // failed allocation. The product is taken in 64 bits because 65536 x 65536 would overflow an
    // int.
    if (size.width() > 0 && size.height() > 0 &&
        qint64(size.width()) * size.height() <= kMostPixels)
        image = QImage(size, format);
    if (image.isNull())
        throw ConfigError(QStringLiteral("The watermark is too large: %1 x %2 pixels")
                              .arg(size.width())
                              .arg(size.height()));
    // The pixels are still uninitialised: mergeLayers clears them, resampleBilinear writes each
    // one.
    return image;
}

QRgb compositePixel(QRgb source, int opacity, QRgb destination) {
    // Opacity caps the alpha and does not scale it: at opacity 127 a pixel alpha of 200 becomes
    // 127, while 100 stays 100.
    const uint32_t a = uint32_t(std::min(qAlpha(source), std::clamp(opacity, 0, 255)));
    const uint32_t d = uint32_t(qAlpha(destination));
    // The general formula gives exactly these two results; they are by far the most common.
    if (a == 255)
        return source | 0xFF000000u;
    // With both alphas 0 the next branch must decide, so that the source's colour is kept.
    if (a == 0 && d != 0)
        return destination;
    if (d == 0) // n = 255 a: the source's colour at its own alpha
        return (source & 0xFFFFFFu) | (a << 24);
    // Both alphas in units of 1/255: the result alpha is n / 65025.
    const uint32_t n = a * 255 + (255 - a) * d;
    if (n == 0)
        return qRgba(qRed(source), qGreen(source), qBlue(source), 0);
    // The weights add up to n, so a sum is at most 255 * 65025 and fits 32 bits. With a = 128 over
    // d = 255, n is 65025, and s = 255 on t = 0 gives 8355712 / 65025 = 128.
    const uint32_t weightS = a * 255, weightD = (255 - a) * d;
    const auto channel = [&](int s, int t) {
        return int((uint32_t(s) * weightS + uint32_t(t) * weightD + n / 2) / n);
    };
    return qRgba(channel(qRed(source), qRed(destination)),
                 channel(qGreen(source), qGreen(destination)),
                 channel(qBlue(source), qBlue(destination)), int((n + 127) / 255));
}

void compositeInto(QImage &target, const QImage &source, QPoint at, int opacity) {
    // The clipping keeps both row pointers in range: with at.x() = -10 the loop starts at x = 0
    // and reads in[10].
    const QRect area = QRect(at, source.size()).intersected(target.rect());
    if (area.isEmpty() || opacity <= 0)
        return;
    const QImage src = source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_ARGB32)
                                                : source.convertToFormat(QImage::Format_RGB32);
    const bool opaqueSource = !src.hasAlphaChannel();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *dst = reinterpret_cast<QRgb *>(target.scanLine(y));
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
            QRgb s = in[x - at.x()];
            if (opaqueSource)
                s |= 0xFF000000u;
            dst[x] = compositePixel(s, opacity, dst[x]);
        }
    }
}

WatermarkLayer mergeLayers(const WatermarkLayer &lower, const WatermarkLayer &upper) {
    // A layer without a picture has a null rectangle, which united() ignores; if both are null,
    // the 0 x 0 size makes newWatermarkImage throw.
    const QRect u = lower.rect().united(upper.rect());
    WatermarkLayer merged;
    merged.image = newWatermarkImage(u.size());
    merged.image.fill(0);
    merged.x = u.x();
    merged.y = u.y();
    compositeInto(merged.image, lower.image, lower.rect().topLeft() - u.topLeft(), lower.opacity);
    compositeInto(merged.image, upper.image, upper.rect().topLeft() - u.topLeft(), upper.opacity);
    return merged;
}

QImage resampleBilinear(const QImage &picture, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    if (src.isNull() || src.size() == QSize(width, height))
        return src;
    const int sw = src.width(), sh = src.height();
    // Source coordinate of a target pixel centre, in 1/65536 pixel: (t + 1/2) s / d - 1/2.
    const auto place = [](int t, int s, int d) {
        // Shrinking 4 pixels to 2, t = 0 gives 65536 - 32768 = 32768, halfway between pixels 0 and
        // 1. Enlarging 2 to 4, it gives -16384, which is clamped to 0.
        const int64_t v = ((int64_t(2 * t + 1) * s << 16) / (2 * d)) - 32768;
        return std::clamp<int64_t>(v, 0, int64_t(s - 1) << 16);
    };
    QImage out = newWatermarkImage(QSize(width, height));
    for (int y = 0; y < height; ++y) {
        const int64_t fy = place(y, sh, height);
        const int y0 = int(fy >> 16), y1 = std::min(y0 + 1, sh - 1);
        const uint32_t wy = uint32_t(fy & 0xFFFF);
        const auto *r0 = reinterpret_cast<const QRgb *>(src.constScanLine(y0));
        const auto *r1 = reinterpret_cast<const QRgb *>(src.constScanLine(y1));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int64_t fx = place(x, sw, width);
            const int x0 = int(fx >> 16), x1 = std::min(x0 + 1, sw - 1);
            const uint64_t wx = uint64_t(fx & 0xFFFF);
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const auto c = [shift](QRgb p) { return uint64_t((p >> shift) & 0xFF); };
                const uint64_t top = c(r0[x0]) * (65536 - wx) + c(r0[x1]) * wx;
                const uint64_t bottom = c(r1[x0]) * (65536 - wx) + c(r1[x1]) * wx;
                const uint64_t both = top * (65536 - wy) + bottom * wy;
                // Each pair of weights sums to 65536, so the total is scaled by 2^32; adding 2^31
                // first rounds to nearest.
                v |= uint32_t((both + (uint64_t(1) << 31)) >> 32) << shift;
            }
            o[x] = v;
        }
    }
    return out;
}
