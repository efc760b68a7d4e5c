/*
 * Copies a rectangle of the X root window into an image, in bands of rows fetched one after
 * another. Parts of the rectangle outside the screen stay black, while a band that fails or has an
 * unexpected format makes the whole result null.
 */
#include "X11ScreenCopy.h"
#include "X11Connection.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
} // namespace

QImage copyScreenBlock(const QRect &rect) {
    xcb_connection_t *c = X11::connection();
    if (!c || rect.isEmpty())
        return {};
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!it.rem)
        return {};
    const xcb_screen_t *screen = it.data;
    QImage out(rect.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    const QRect part =
        rect.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (part.isEmpty())
        return out;
    // Row bands keep each reply well under the server's maximum request/reply sizes.
    const int bandRows = std::max(1, (4 << 20) / (part.width() * 4));
    for (int y = part.top(); y <= part.bottom(); y += bandRows) {
        const int rows = std::min(bandRows, part.bottom() + 1 - y);
        std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> img(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(part.x()), int16_t(y),
                          uint16_t(part.width()), uint16_t(rows), ~0u),
            nullptr));
        if (!img || (img->depth != 24 && img->depth != 32))
            return {};
        const uint8_t *data = xcb_get_image_data(img.get());
        const int stride = xcb_get_image_data_length(img.get()) / rows;
        if (stride < part.width() * 4)
            return {};
        // 24-bit depth is stored as 32-bit little-endian BGRX here, which is Format_RGB32.
        const QImage band(data, part.width(), rows, stride, QImage::Format_RGB32);
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(part.x() - rect.x(), y - rect.y(), band);
    }
    return out;
}
