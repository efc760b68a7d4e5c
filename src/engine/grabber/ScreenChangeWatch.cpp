#include "ScreenChangeWatch.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The pointer image is at most this far from the pointer's position (X cursors are 64 x 64 at
// most on common themes; large accessibility cursors stay within 256).
constexpr int kPointerReach = 256;

bool overlaps(const ScreenRect &a, int x, int y, int w, int h) {
    return !intersect(a, ScreenRect{x, y, w, h}).empty();
}

bool pointerNear(const ScreenRect &a, int x, int y) {
    return overlaps(a, x - kPointerReach, y - kPointerReach, 2 * kPointerReach, 2 * kPointerReach);
}
} // namespace

struct ScreenChangeWatch::Impl {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_damage_damage_t damage = 0;
    bool active = false, pointer = false, first = true;
    ScreenRect last;
    int px = -1, py = -1;

    ~Impl() {
        if (c) {
            if (damage)
                xcb_damage_destroy(c, damage);
            xcb_disconnect(c);
        }
    }

    bool queryVersions() {
        // An absent extension's request closes the connection: ask for presence first.
        const xcb_query_extension_reply_t *e = xcb_get_extension_data(c, &xcb_damage_id);
        if (!e || !e->present)
            return false;
        xcb_damage_query_version_reply_t *v =
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr);
        if (!v)
            return false;
        std::free(v);
        if (pointer) {
            e = xcb_get_extension_data(c, &xcb_xfixes_id);
            xcb_xfixes_query_version_reply_t *f =
                e && e->present
                    ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr)
                    : nullptr;
            // Without XFIXES the pointer is not drawn into frames either; its moves are still
            // followed by position.
            if (f) {
                xcb_xfixes_select_cursor_input(c, root,
                                               XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
                std::free(f);
            }
        }
        return true;
    }
};

ScreenChangeWatch::ScreenChangeWatch(const char *displayName, bool withPointer)
    : d(std::make_unique<Impl>()) {
    if (std::getenv("CAPTURO_NO_DAMAGE"))
        return;
    int screenNum = 0;
    d->c = xcb_connect(displayName, &screenNum);
    if (!d->c || xcb_connection_has_error(d->c))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d->c));
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.data)
        return;
    d->root = it.data->root;
    d->pointer = withPointer;
    if (!d->queryVersions())
        return;
    // Delta rectangles: one event for each area newly added to the damage region, which
    // changed() empties every time it asks; a busy screen sends few events per frame.
    d->damage = xcb_generate_id(d->c);
    xcb_generic_error_t *err = xcb_request_check(
        d->c, xcb_damage_create_checked(d->c, d->damage, d->root,
                                        XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES));
    if (err) {
        std::free(err);
        d->damage = 0;
        return;
    }
    d->active = true;
}

ScreenChangeWatch::~ScreenChangeWatch() = default;

bool ScreenChangeWatch::active() const {
    return d->active;
}

bool ScreenChangeWatch::changed(const ScreenRect &area) {
    if (!d->active || xcb_connection_has_error(d->c))
        return true;
    const uint8_t damageEvent = xcb_get_extension_data(d->c, &xcb_damage_id)->first_event;
    const xcb_query_extension_reply_t *fx = xcb_get_extension_data(d->c, &xcb_xfixes_id);
    const int cursorEvent = fx && fx->present ? fx->first_event : -1;
    // Empty the region, then ask for the pointer: its reply comes after every event of what was
    // drawn before it, so the events read below say all that changed up to this moment.
    xcb_damage_subtract(d->c, d->damage, XCB_NONE, XCB_NONE);
    xcb_query_pointer_reply_t *p =
        xcb_query_pointer_reply(d->c, xcb_query_pointer(d->c, d->root), nullptr);
    bool hit = d->first || area.x != d->last.x || area.y != d->last.y ||
               area.width != d->last.width || area.height != d->last.height;
    bool cursorChanged = false;
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(d->c)) {
        const int type = e->response_type & 0x7f;
        if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto *n = reinterpret_cast<const xcb_damage_notify_event_t *>(e);
            if (overlaps(area, n->area.x, n->area.y, n->area.width, n->area.height))
                hit = true;
        } else if (cursorEvent >= 0 && type == cursorEvent + XCB_XFIXES_CURSOR_NOTIFY) {
            cursorChanged = true;
        }
        std::free(e);
    }
    if (!p)
        return true; // the connection failed: from here on every frame is grabbed
    if (d->pointer) {
        const bool moved = p->root_x != d->px || p->root_y != d->py;
        if ((moved || cursorChanged) &&
            (pointerNear(area, p->root_x, p->root_y) || pointerNear(area, d->px, d->py)))
            hit = true;
        d->px = p->root_x;
        d->py = p->root_y;
    }
    std::free(p);
    d->first = false;
    d->last = area;
    return hit;
}
