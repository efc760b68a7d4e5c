/*
 * Copies the X root window, or a part of it, into one frame image that is reused for every grab.
 * GetScreenMediaType has to succeed first: it fixes the source rectangle and the frame size, then
 * sets up the image, a scratch area behind it and, for a stretched picture, the scaler. After that
 * each grab has the server write the pixels, through shared memory or through a plain reply, pads
 * or scales them to the frame size and lays the pointer on top. The pointer grab returns belongs
 * to this object: the next grab overwrites its pixels, and another GetScreenMediaType frees the
 * memory behind it.
 */
#include "ScreenFrameGrabber.h"

#include "PremultipliedBlend.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// XCB replies are malloc'd: hold them so every return path frees them.
template <typename T> struct Reply {
    T *p = nullptr;
    explicit Reply(T *r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

// segData tells which storage is in use: set, image and scratch lie in the shared segment; null,
// they are the two heap vectors.
struct ScreenFrameGrabber::Impl {
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    std::string error;
    bool shm = false, xfixes = false, randr = false;

    // the one shared segment: the frame image, then a scratch area for clipped or stretched grabs
    xcb_shm_seg_t seg = 0;
    uint8_t *segData = nullptr;
    size_t segSize = 0;
    std::vector<uint8_t> heapImage; // the frame image without MIT-SHM
    std::vector<uint8_t> heapScratch;

    ScreenGrabSettings settings;
    ScreenMediaType type;
    bool negotiated = false;
    // Set when a size was requested without cropping; the scaler exists only for this case.
    bool stretched = false;
    SwsContext *sws = nullptr;
    // Never reset, so a screen that keeps failing prints one line and not one per frame.
    bool warnedGrab = false;
    bool renewed = false;

    ~Impl() {
        if (sws)
            sws_freeContext(sws);
        // Before the disconnect, because detaching the segment is a request on that connection.
        releaseSegment();
        if (c)
            xcb_disconnect(c);
    }

    void releaseSegment() {
        if (segData) {
            if (c && seg)
                xcb_shm_detach(c, seg);
            shmdt(segData);
            segData = nullptr;
            segSize = 0;
        }
    }

    uint8_t *image() { return segData ? segData : heapImage.data(); }
    // Only right while type.imageSize is the size the segment was made with, which is why
    // GetScreenMediaType stores the type before it calls allocate.
    uint8_t *scratch() { return segData ? segData + type.imageSize : heapScratch.data(); }
    size_t scratchOffset() const { return type.imageSize; }

    // Replaces the storage of the earlier negotiation. A failure anywhere on the shared memory
    // path ends in the heap vectors, so both ways out return true.
    bool allocate(size_t imageBytes, size_t scratchBytes) {
        releaseSegment();
        heapImage.clear();
        heapScratch.clear();
        if (shm) {
            const size_t size = imageBytes + scratchBytes;
            const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
            if (id >= 0) {
                void *p = shmat(id, nullptr, 0);
                if (p != reinterpret_cast<void *>(-1)) {
                    seg = xcb_generate_id(c);
                    // The checked request waits for the server's answer, so the server has
                    // attached by the time the id is removed below. A server on another machine
                    // cannot attach and ends up in the heap path.
                    xcb_generic_error_t *e =
                        xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0));
                    // Removed now, so the segment vanishes with the last user even after a crash.
                    shmctl(id, IPC_RMID, nullptr);
                    if (!e) {
                        segData = static_cast<uint8_t *>(p);
                        segSize = size;
                        return true;
                    }
                    std::free(e);
                    shmdt(p);
                } else {
                    shmctl(id, IPC_RMID, nullptr);
                }
            }
            std::fprintf(stderr, "capturo grabber: MIT-SHM segment unavailable, using GetImage\n");
            // Later negotiations go straight to the heap, and hasShm then reports false.
            shm = false;
        }
        // Zeroed, so the frame is black if the very first grab fails.
        heapImage.assign(imageBytes, 0);
        heapScratch.resize(scratchBytes);
        return true;
    }

    // Copies `r` (inside the desktop) of the root window into `dst` at `offset` bytes of the
    // segment (MIT-SHM) or into `dst` directly; the rows are r.width * 4 bytes apart.
    bool getImage(const ScreenRect &r, uint8_t *dst) {
        if (segData) {
            // With a segment, dst has to point into it, as the server is told only an offset. For
            // a 1920 x 1080 frame the scratch area begins at 1920 * 4 * 1080 = 8294400.
            const auto offset = static_cast<uint32_t>(dst - segData);
            Reply<xcb_shm_get_image_reply_t> rep(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, screen->root, int16_t(r.x), int16_t(r.y), uint16_t(r.width),
                                  uint16_t(r.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, offset),
                nullptr));
            // The server has written the pixels once this reply is here; reading them sooner could
            // show a half-filled image.
            return bool(rep);
        }
        Reply<xcb_get_image_reply_t> rep(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(r.x), int16_t(r.y),
                          uint16_t(r.width), uint16_t(r.height), ~0u),
            nullptr));
        if (!rep)
            return false;
        // A reply shorter than the rectangle counts as a failure, or the copy would read past its
        // end.
        const size_t bytes = size_t(r.width) * r.height * 4;
        if (size_t(xcb_get_image_data_length(rep.p)) < bytes)
            return false;
        std::memcpy(dst, xcb_get_image_data(rep.p), bytes);
        return true;
    }

    void blendCursor(const xcb_xfixes_get_cursor_image_reply_t *cur, int cropX, int cropY);
    bool grabInto(uint8_t *frame);
};

ScreenFrameGrabber::ScreenFrameGrabber(const char *displayName) : d(std::make_unique<Impl>()) {
    int screenNum = 0;
    d->c = xcb_connect(displayName, &screenNum);
    if (!d->c || xcb_connection_has_error(d->c)) {
        d->error = "cannot connect to the X display";
        // XCB hands back an object even for a failed connection, and it still has to be released.
        // Setting c to null afterwards keeps the destructor from doing it again.
        if (d->c)
            xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d->c));
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    d->screen = it.data;
    // Depth 24/32 visuals come as 32 bits per pixel here; anything else is not supported.
    bool bpp32 = false;
    // Rows are computed as width * 4 bytes throughout, which holds only if the server stores the
    // root's depth in 32 bits per pixel.
    xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(d->c));
    for (; f.rem; xcb_format_next(&f))
        if (f.data->depth == d->screen->root_depth && f.data->bits_per_pixel == 32)
            bpp32 = true;
    if (!bpp32 || d->screen->root_depth < 24) {
        d->error = "the X screen is not 24/32-bit";
        return;
    }
    // An absent extension's request closes the connection: ask for presence first.
    const xcb_query_extension_reply_t *e = xcb_get_extension_data(d->c, &xcb_shm_id);
    // CAPTURO_NO_SHM=1 takes the path of a server without MIT-SHM (tests of the fallback)
    d->shm = e && e->present && std::getenv("CAPTURO_NO_SHM") == nullptr;
    if (!d->shm)
        std::fprintf(stderr, "capturo grabber: no MIT-SHM, using GetImage\n");
    e = xcb_get_extension_data(d->c, &xcb_xfixes_id);
    if (e && e->present) {
        // XFIXES wants the client to announce its version before it sends other requests, so this
        // query is needed even where the answer hardly matters.
        Reply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(d->c, xcb_xfixes_query_version(d->c, 4, 0), nullptr));
        d->xfixes = bool(v) && v->major_version >= 1;
    }
    e = xcb_get_extension_data(d->c, &xcb_randr_id);
    if (e && e->present) {
        Reply<xcb_randr_query_version_reply_t> v(
            xcb_randr_query_version_reply(d->c, xcb_randr_query_version(d->c, 1, 5), nullptr));
        // The monitor list came with RandR 1.5: 1.4 is turned down here, 1.6 passes.
        d->randr = bool(v) && (v->major_version > 1 || v->minor_version >= 5);
    }
}

ScreenFrameGrabber::~ScreenFrameGrabber() = default;

bool ScreenFrameGrabber::isOpen() const {
    // The error text counts too: a screen of the wrong depth leaves both the connection and the
    // screen set.
    return d->c && d->screen && d->error.empty();
}
const std::string &ScreenFrameGrabber::error() const {
    return d->error;
}
bool ScreenFrameGrabber::hasShm() const {
    return d->shm;
}
bool ScreenFrameGrabber::hasXFixes() const {
    return d->xfixes;
}
const ScreenMediaType &ScreenFrameGrabber::mediaType() const {
    return d->type;
}

ScreenRect ScreenFrameGrabber::desktop() const {
    if (!d->screen)
        return {0, 0, 640, 480};
    return {0, 0, d->screen->width_in_pixels, d->screen->height_in_pixels};
}

// The index counts the active monitors in the order RandR lists them, asked anew on each call. If
// the index is not found, 0 means the whole desktop and another number a 640 x 480 rectangle at
// 0,0.
ScreenRect ScreenFrameGrabber::displayRect(int monitor) const {
    if (!isOpen())
        return {0, 0, 640, 480};
    if (d->randr) {
        Reply<xcb_randr_get_monitors_reply_t> rep(xcb_randr_get_monitors_reply(
            d->c, xcb_randr_get_monitors(d->c, d->screen->root, 1), nullptr));
        if (rep) {
            int i = 0;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(rep.p); it.rem;
                 xcb_randr_monitor_info_next(&it), ++i)
                if (i == monitor)
                    return {it.data->x, it.data->y, it.data->width, it.data->height};
        }
    }
    if (monitor == 0)
        return desktop();
    return {0, 0, 640, 480};
}

// Call it again whenever the settings change; image pointers from earlier grabs are invalid
// afterwards.
bool ScreenFrameGrabber::GetScreenMediaType(const ScreenGrabSettings &s, ScreenMediaType &type) {
    if (!isOpen())
        return false;
    d->settings = s;
    ScreenMediaType t;
    // A crop rectangle is in root-window coordinates already: adding a monitor's origin to it
    // would grab another place (or nothing) when the first monitor is not at 0,0.
    t.source = s.croppingEnabled ? desktop() : displayRect(s.monitor);
    chooseFrameSize(s.croppingEnabled, s.cropWidth, s.cropHeight, s.requestedWidth,
                    s.requestedHeight, t.source, t.width, t.height);
    if (t.width <= 0 || t.height <= 0)
        return false;
    t.stride = t.width * 4;
    t.imageSize = size_t(t.stride) * t.height;
    d->stretched = !s.croppingEnabled && s.requestedWidth != 0 && s.requestedHeight != 0;
    if (d->stretched) {
        // Frame pixels per screen pixel, used later to place the pointer: a 2560 wide display in a
        // 1280 wide frame gives 0.5.
        t.rx = double(t.width) / t.source.width;
        t.ry = double(t.height) / t.source.height;
    }
    d->type = t;
    // scratch: the whole display for a stretch, one frame for a clipped crop block
    const size_t scratch =
        d->stretched ? size_t(t.source.width) * t.source.height * 4 : t.imageSize;
    if (!d->allocate(t.imageSize, scratch))
        return false;
    if (d->sws)
        sws_freeContext(d->sws);
    d->sws = nullptr;
    // The scaler is bound to both sizes, hence made anew for each negotiation. The pixel format
    // stays the same, so it only resizes.
    if (d->stretched)
        d->sws = sws_getContext(t.source.width, t.source.height, AV_PIX_FMT_BGR0, t.width, t.height,
                                AV_PIX_FMT_BGR0, SWS_AREA, nullptr, nullptr, nullptr);
    d->negotiated = true;
    type = t;
    return true;
}

// Fills the frame for the current crop position. False means the copy failed and the frame keeps
// its earlier picture.
bool ScreenFrameGrabber::Impl::grabInto(uint8_t *frame) {
    const ScreenRect desk{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    const int W = type.width, H = type.height;
    const size_t stride = type.stride;
    int cropX = 0, cropY = 0;
    ScreenRect block{type.source.x, type.source.y, W, H};
    if (settings.croppingEnabled) {
        // Read once per grab and passed on to blendCursor, so pixels and pointer agree even if
        // another thread moves the area meanwhile.
        cropX = settings.cropX ? settings.cropX->load(std::memory_order_relaxed) : 0;
        cropY = settings.cropY ? settings.cropY->load(std::memory_order_relaxed) : 0;
        block.x += cropX;
        block.y += cropY;
    }
    // The pointer request goes out first, so both replies come back in one round trip.
    xcb_xfixes_get_cursor_image_cookie_t cc{};
    const bool cursor = settings.withCursor && xfixes;
    if (cursor)
        cc = xcb_xfixes_get_cursor_image(c);

    bool ok = true;
    if (stretched) {
        const ScreenRect src = intersect(type.source, desk);
        uint8_t *buf = scratch();
        const size_t sstride = size_t(type.source.width) * 4;
        if (src.width != type.source.width || src.height != type.source.height)
            std::memset(buf, 0, sstride * type.source.height);
        if (!src.empty()) {
            // grab packed then spread rows when the display is clipped by the desktop
            ok = getImage(src, buf);
            if (ok && src.width != type.source.width) {
                // From the last row up, because each row moves to the same or a higher address and
                // would otherwise overwrite packed rows not yet moved. With a 1920 wide display of
                // which 1600 are on the desktop, row 1 goes from byte 6400 to 7680. The two places
                // can overlap, hence memmove.
                for (int r = src.height - 1; r >= 0; --r) {
                    uint8_t *to = buf + size_t(r + src.y - type.source.y) * sstride +
                                  size_t(src.x - type.source.x) * 4;
                    std::memmove(to, buf + size_t(r) * src.width * 4, size_t(src.width) * 4);
                }
            }
        }
        const uint8_t *in[1] = {buf};
        const int inStride[1] = {int(sstride)};
        uint8_t *out[1] = {frame};
        const int outStride[1] = {int(stride)};
        if (ok) // a failed copy leaves the frame before as it was
            sws_scale(sws, in, inStride, 0, type.source.height, out, outStride);
    } else {
        const ScreenRect vis = intersect(block, desk);
        // An area wholly off the desktop is a valid black picture and counts as a successful grab.
        if (vis.empty()) {
            std::memset(frame, 0, type.imageSize);
        } else if (vis.width == W) {
            // whole rows: straight into the frame, black above and below
            const size_t top = size_t(vis.y - block.y) * stride;
            const size_t rows = size_t(vis.height) * stride;
            // Packed rows and frame rows are equally long here. A 1080 high block at y = -40 gets
            // 40 black rows and then 1040 from the screen. The margins are cleared only after the
            // copy succeeded, so a failure leaves the old frame whole.
            ok = getImage(vis, frame + top);
            if (ok && top)
                std::memset(frame, 0, top);
            if (ok && top + rows < type.imageSize)
                std::memset(frame + top + rows, 0, type.imageSize - top - rows);
        } else {
            // The server packs the visible rows tighter than the frame's, so they take a detour. A
            // 1280 wide block at x = -100 has 1180 visible pixels: rows of 4720 bytes, each copied
            // to 400 bytes into a frame row of 5120.
            uint8_t *buf = scratch();
            ok = getImage(vis, buf);
            if (ok) {
                std::memset(frame, 0, type.imageSize);
                const size_t vstride = size_t(vis.width) * 4;
                for (int r = 0; r < vis.height; ++r)
                    std::memcpy(frame + size_t(vis.y - block.y + r) * stride +
                                    size_t(vis.x - block.x) * 4,
                                buf + r * vstride, vstride);
            }
        }
    }
    // The reply is collected even after a failed copy, or it would stay queued in the connection.
    // It is not drawn then: the old frame may already carry a pointer, and a second one would
    // appear beside it.
    if (cursor) {
        Reply<xcb_xfixes_get_cursor_image_reply_t> cur(
            xcb_xfixes_get_cursor_image_reply(c, cc, nullptr));
        if (cur && ok)
            blendCursor(cur.p, cropX, cropY);
    }
    if (!ok && !warnedGrab) {
        warnedGrab = true;
        std::fprintf(stderr, "capturo grabber: the screen grab failed%s\n",
                     xcb_connection_has_error(c) ? " (X connection lost)" : "");
    }
    return ok;
}

// Draws the pointer into the frame image, clipped to its edges.
void ScreenFrameGrabber::Impl::blendCursor(const xcb_xfixes_get_cursor_image_reply_t *cur,
                                           int cropX, int cropY) {
    const int cw = cur->width, ch = cur->height;
    if (cw <= 0 || ch <= 0)
        return;
    const uint32_t *px = xcb_xfixes_get_cursor_image_cursor_image(cur);
    // The image's top left corner is the pointer position less its hotspot. A pointer at 500 with
    // hotspot 4 starts at 496 on a desktop from 0, and at 396 in a crop whose cropX is 100.
    int x = cur->x - type.source.x - cur->xhot;
    int y = cur->y - type.source.y - cur->yhot;
    int sw = cw, sh = ch;
    if (stretched) {
        // One factor for both directions keeps the pointer's shape, while its position follows
        // each axis. With rx 0.5 and ry 0.75 a 24 x 24 pointer becomes 18 x 18.
        const double s = std::max(type.rx, type.ry);
        sw = roundHalfEven(cw * s);
        sh = roundHalfEven(ch * s);
        x = roundHalfEven(x * type.rx);
        y = roundHalfEven(y * type.ry);
    } else if (settings.croppingEnabled) {
        x -= cropX;
        y -= cropY;
    }
    // A pointer wholly outside the frame, or one scaled down to nothing, gives an empty range, so
    // the divisions by sh and sw below are not reached with zero.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(type.width, x + sw), y1 = std::min(type.height, y + sh);
    uint8_t *frame = segData ? segData : heapImage.data();
    for (int fy = y0; fy < y1; ++fy) {
        // Nearest pixel, rounded down: with 24 rows shown as 18, row 17 reads 17 * 24 / 18 = 22,
        // so the index stays below ch.
        const int sy = (sw == cw && sh == ch) ? fy - y : (fy - y) * ch / sh;
        uint8_t *row = frame + size_t(fy) * type.stride;
        for (int fx = x0; fx < x1; ++fx) {
            const int sx = (sw == cw) ? fx - x : (fx - x) * cw / sw;
            blendPremultiplied(row + size_t(fx) * 4, px[size_t(sy) * cw + sx]);
        }
    }
}

// Null only before a successful negotiation or when the grabber is not open. A failed grab still
// returns the frame with its earlier pixels; lastGrabRenewed tells the two apart.
uint8_t *ScreenFrameGrabber::grab() {
    if (!d->negotiated || !isOpen())
        return nullptr;
    uint8_t *frame = d->image();
    d->renewed = false;
    if (xcb_connection_has_error(d->c))
        return frame; // no new pixels; the stream goes on
    d->renewed = d->grabInto(frame);
    return frame;
}

bool ScreenFrameGrabber::lastGrabRenewed() const {
    return d->renewed;
}

// Takes a new grab and copies it out, so the caller's picture survives later grabs. The result
// does not say whether the pixels are new.
bool ScreenFrameGrabber::FillScreenFrame(uint8_t *buffer, size_t length) {
    uint8_t *frame = grab();
    if (!frame)
        return false;
    if (length == d->type.imageSize)
        std::memcpy(buffer, frame, length);
    return true;
}
