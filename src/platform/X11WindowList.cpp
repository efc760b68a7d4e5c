/*
 * Reads and steers the desktop's windows with xcb requests on the connection that
 * X11::connection() hands out, keeping nothing between calls but atoms. The helpers at the top
 * block until the server replies, and a window that vanishes midway gives a null reply, which they
 * turn into an empty title, an empty rectangle or false. The two listing functions combine those
 * results into DesktopWindow values. The functions that change a window send requests without a
 * reply, so each ends by pushing the queue out, with a flush or a full round trip.
 */
#include "X11WindowList.h"
#include "X11Connection.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

// libxcb allocates replies with malloc and leaves them to the caller, so they must go through
// free(), not delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    // The 0 is only_if_exists: a name no client has used yet is created instead of coming back as
    // none.
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length counts 32-bit units, so the default reads at most 4096 bytes, or 1024 window ids, and
// a longer value is cut there.
Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop,
                                         xcb_atom_t type, uint32_t longs = 1024) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, longs), nullptr));
}

std::vector<uint32_t> cardinals(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop,
                                xcb_atom_t type) {
    auto r = property(c, w, prop, type);
    // A property that is not set still gets a reply, with format 0, so this test covers absence as
    // well as a failed request.
    if (!r || r->format != 32)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    // The length is in bytes: four frame extents arrive as 16 bytes and give 4 values. They are
    // copied because the reply is freed on return.
    return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

QString title(xcb_connection_t *c, xcb_window_t w) {
    static const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    static const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // An empty _NET_WM_NAME counts as none and falls through to WM_NAME.
    if (auto r = property(c, w, netName, utf8); r && r->format == 8) {
        const int n = xcb_get_property_value_length(r.get());
        if (n > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.get())), n);
    }
    // Any type is accepted because WM_NAME may be stored as something other than STRING; the bytes
    // are read as Latin-1 in each case.
    if (auto r = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY); r && r->format == 8) {
        const int n = xcb_get_property_value_length(r.get());
        return QString::fromLatin1(static_cast<const char *>(xcb_get_property_value(r.get())), n);
    }
    return {};
}

bool viewable(xcb_connection_t *c, xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    // Viewable means the window and all its ancestors are mapped; a mapped window inside an
    // unmapped frame gives false.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window's rectangle in root coordinates, with the frame the window manager drew around it.
QRect frameRect(xcb_connection_t *c, xcb_window_t w, xcb_window_t root) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g)
        return {};
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to the root instead.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!t)
        return {};
    QRect r(t->dst_x, t->dst_y, g->width, g->height);
    static const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const auto e = cardinals(c, w, extents, XCB_ATOM_CARDINAL);
    // A client at 100,80 sized 400x300 with extents 2, 2, 24, 4 becomes 98,56 sized 404x328. With
    // any other number of values the client rectangle stands as it is. The casts come before the
    // minus because negating an unsigned value would wrap.
    if (e.size() == 4) // left, right, top, bottom
        r.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    return r;
}

bool hasState(xcb_connection_t *c, xcb_window_t w, xcb_atom_t state) {
    static const xcb_atom_t netState = atom(c, "_NET_WM_STATE");
    for (uint32_t s : cardinals(c, w, netState, XCB_ATOM_ATOM))
        if (s == state)
            return true;
    return false;
}

} // namespace

namespace X11WindowList {

QList<DesktopWindow> topLevelWindows() {
    QList<DesktopWindow> out;
    xcb_connection_t *c = X11::connection();
    if (!c)
        return out;
    const xcb_window_t root = X11::rootWindow();
    static const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    static const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    std::vector<uint32_t> ids = cardinals(c, root, clientList, XCB_ATOM_WINDOW);
    // An absent and an empty client list are treated alike, as a desktop without a window manager.
    const bool managed = !ids.empty();
    if (!managed) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            // The children lie inside the reply, so they are copied into ids before tree frees it.
            const xcb_window_t *kids = xcb_query_tree_children(tree.get());
            ids.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
        }
    }
    for (uint32_t id : ids) {
        DesktopWindow w;
        w.id = id;
        w.title = title(c, id);
        w.viewable = viewable(c, id);
        // The hidden state is set by a window manager, so without one the query is skipped.
        w.minimised = managed && hasState(c, id, hidden);
        // The root's children include unmapped and untitled helper windows, which are dropped
        // here. Managed entries all stay, so minimised windows remain listed.
        if (!managed && (!w.viewable || w.title.isEmpty()))
            continue;
        w.frame = frameRect(c, id, root);
        out.push_back(w);
    }
    return out;
}

DesktopWindow windowInfo(uint32_t id) {
    DesktopWindow w;
    xcb_connection_t *c = X11::connection();
    if (!c)
        return w;
    static const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    // The id is filled in even when the window is gone; the other fields then come out empty or
    // false.
    w.id = id;
    w.title = title(c, id);
    w.viewable = viewable(c, id);
    w.minimised = hasState(c, id, hidden);
    w.frame = frameRect(c, id, X11::rootWindow());
    return w;
}

void restoreAndActivate(uint32_t id) {
    xcb_connection_t *c = X11::connection();
    if (!c)
        return;
    const xcb_window_t root = X11::rootWindow();
    static const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    // A pager's request (source 2): window managers restore a minimised window for it.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    // This names the window to activate. The event itself goes to the root, where the window
    // manager listens through the two substructure masks.
    ev.window = id;
    ev.type = active;
    ev.data.data32[0] = 2;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    // Without a window manager nobody answers that message: map and raise it ourselves.
    if (cardinals(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW).empty()) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(c, id);
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // The wait covers the server only; the window manager acts on the message in its own time.
    roundTrip();
}

bool isViewable(uint32_t id) {
    xcb_connection_t *c = X11::connection();
    return c && viewable(c, id);
}

uint32_t topLevelOf(uint32_t id) {
    xcb_connection_t *c = X11::connection();
    if (!c)
        return 0;
    xcb_window_t w = id;
    // Climbs until the parent is the root: a client inside a container inside a frame takes three
    // queries and gives the frame. The bound ends the walk after 16 steps with the window reached
    // by then.
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return w;
}

void requestGeometry(uint32_t id, const QRect &rect) {
    xcb_connection_t *c = X11::connection();
    // A zero width or height would be a protocol error, so empty rectangles are refused.
    if (!c || !id || rect.isEmpty())
        return;
    // The values must follow the order of the mask bits: x, y, width, height. Negative positions
    // survive the cast, as the server reads x and y as signed.
    const uint32_t values[] = {uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                               uint32_t(rect.height())};
    xcb_configure_window(c, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void roundTrip() {
    xcb_connection_t *c = X11::connection();
    if (!c)
        return;
    // The server handles a connection's requests in order, so the reply to this small query shows
    // that everything sent before it has been processed. Its content is not used.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace X11WindowList
