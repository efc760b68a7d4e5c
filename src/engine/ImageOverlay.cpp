#include "ImageOverlay.h"

#include <QImage>
#include <algorithm>

bool PreparedOverlay::prepare(const ImageOverlaySettings &s, QString *error) {
    m_px.clear();
    m_rows.clear();
    QImage img;
    if (!img.load(s.file)) {
        if (error)
            *error = QStringLiteral("cannot read the overlay picture %1").arg(s.file);
        return false;
    }
    // A picture with an alpha channel says itself what shows; the transparent colour is for
    // pictures without one (white text in a watermark must not vanish).
    const bool ownAlpha = img.hasAlphaChannel();
    img = img.convertToFormat(QImage::Format_ARGB32);
    const int w = s.width > 0 ? s.width : img.width();
    const int h = s.height > 0 ? s.height : img.height();
    if (w != img.width() || h != img.height())
        img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_w = img.width();
    m_h = img.height();
    m_left = s.left;
    m_top = s.top;
    // 0x00BBGGRR -> the RGB that QImage stores
    const uint32_t key = ((s.transparentColor & 0xFF) << 16) | (s.transparentColor & 0xFF00) |
                         ((s.transparentColor >> 16) & 0xFF);
    const bool keyed = (s.useTransparentColor || s.transparent) && !(ownAlpha && s.alphaBlend);
    const uint32_t global = 255 - uint32_t(std::clamp(s.alphaBlendValue, 0, 255));
    m_px.resize(size_t(m_w) * m_h);
    for (int y = 0; y < m_h; ++y) {
        const auto *in = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        int x0 = -1, x1 = -1;
        for (int x = 0; x < m_w; ++x) {
            const uint32_t p = in[x];
            uint32_t a = s.alphaBlend ? p >> 24 : 255;
            if (keyed && (p & 0xFFFFFF) == key)
                a = 0;
            a = (a * global + 127) / 255;
            const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                           b = (p & 0xFF) * a / 255;
            m_px[size_t(y) * m_w + x] = (a << 24) | (r << 16) | (g << 8) | b;
            if (a) {
                if (x0 < 0)
                    x0 = x;
                x1 = x + 1;
            }
        }
        if (x0 >= 0)
            m_rows.push_back({y, x0, x1});
    }
    return true;
}

namespace {
// The blend of blendPremultiplied without its branches, on whole 32-bit pixels, so the
// vectoriser takes it: a full-frame watermark touches every pixel of every frame. One body,
// compiled for the baseline and for AVX2 (picked at run time, as the colour conversion does).
__attribute__((always_inline)) inline void blendRow(uint32_t *dst, const uint32_t *src, int n) {
    for (int x = 0; x < n; ++x) {
        const uint32_t s = src[x], d = dst[x];
        const uint32_t inv = 255 - (s >> 24);
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t t = ((d >> shift) & 0xFF) * inv + 128;
            const uint32_t v = ((s >> shift) & 0xFF) + ((t + (t >> 8)) >> 8);
            out |= (v > 255 ? 255 : v) << shift;
        }
        dst[x] = out | (d & 0xFF000000u);
    }
}
__attribute__((target("avx2"))) void blendRowAvx2(uint32_t *dst, const uint32_t *src, int n) {
    blendRow(dst, src, n);
}
void blendRowBase(uint32_t *dst, const uint32_t *src, int n) {
    blendRow(dst, src, n);
}
} // namespace

void PreparedOverlay::blend(uint8_t *frame, int width, int height, int stride) const {
    static const auto row = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? blendRowAvx2 : blendRowBase;
    }();
    for (const Span &sp : m_rows) {
        const int fy = m_top + sp.row;
        if (fy < 0 || fy >= height)
            continue;
        const int fx0 = std::max(0, m_left + sp.x0), fx1 = std::min(width, m_left + sp.x1);
        if (fx0 >= fx1)
            continue;
        const uint32_t *src = m_px.data() + size_t(sp.row) * m_w - m_left;
        auto *dst = reinterpret_cast<uint32_t *>(frame + size_t(fy) * stride);
        row(dst + fx0, src + fx0, fx1 - fx0);
    }
}
