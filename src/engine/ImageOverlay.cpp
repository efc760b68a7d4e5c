#include "ImageOverlay.h"
#include "PremultipliedBlend.h"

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

void PreparedOverlay::blend(uint8_t *frame, int width, int height, int stride) const {
    for (const Span &sp : m_rows) {
        const int fy = m_top + sp.row;
        if (fy < 0 || fy >= height)
            continue;
        const int fx0 = std::max(0, m_left + sp.x0), fx1 = std::min(width, m_left + sp.x1);
        const uint32_t *src = m_px.data() + size_t(sp.row) * m_w - m_left;
        uint8_t *dst = frame + size_t(fy) * stride;
        for (int x = fx0; x < fx1; ++x)
            blendPremultiplied(dst + size_t(x) * 4, src[x]);
    }
}
