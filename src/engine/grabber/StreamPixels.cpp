/*
 * Copies blocks of stream pixels into BGRx and works out which stream rectangle lands on which
 * output rectangle for a piece of the desktop.
 */
#include "StreamPixels.h"

#include <cmath>
#include <cstring>

void copyToBgrx(const uint8_t *src, int srcStride, StreamLayout layout, uint8_t *dst, int dstStride,
                int width, int height) {
    for (int y = 0; y < height; ++y) {
        // Widening y first keeps the row offset from overflowing int on large pictures.
        const uint8_t *s = src + size_t(y) * srcStride;
        uint8_t *o = dst + size_t(y) * dstStride;
        if (layout == StreamLayout::Bgrx) {
            std::memcpy(o, s, size_t(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            o[4 * x] = s[4 * x + 2];
            o[4 * x + 1] = s[4 * x + 1];
            o[4 * x + 2] = s[4 * x];
            o[4 * x + 3] = 0;
        }
    }
}

namespace {
// [a0, a1) in one scale -> [b0, b1) in another, rounded
ScreenRect scaleRect(const ScreenRect &r, const ScreenRect &from, double sx, double sy) {
    // Both edges are rounded, not the width, so neighbouring parts share an edge without gap or
    // overlap: at scale 1.5, x 101 to 202 becomes 152 to 303, and a part starting at 202 starts at
    // 303.
    const int x0 = int(std::lround((r.x - from.x) * sx)),
              x1 = int(std::lround((r.x + r.width - from.x) * sx));
    const int y0 = int(std::lround((r.y - from.y) * sy)),
              y1 = int(std::lround((r.y + r.height - from.y) * sy));
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

// `place` and `area` must not be empty, as their sizes are divisors.
StreamBlockMap mapStreamBlock(const ScreenRect &part, const ScreenRect &place, int streamW,
                              int streamH, const ScreenRect &area, int outW, int outH) {
    StreamBlockMap m;
    m.src = scaleRect(part, place, double(streamW) / place.width, double(streamH) / place.height);
    m.dst = scaleRect(part, area, double(outW) / area.width, double(outH) / area.height);
    // rounding may reach one pixel past an edge
    m.src = intersect(m.src, {0, 0, streamW, streamH});
    m.dst = intersect(m.dst, {0, 0, outW, outH});
    return m;
}
