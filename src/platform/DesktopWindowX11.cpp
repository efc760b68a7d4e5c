/*
 * Sets window properties and sends window manager requests over the xcb connection Qt has open.
 * Each public function fetches that connection, gives up quietly without one or with a zero window
 * id, and ends with xcb_flush, because xcb holds requests in a buffer until then. Atoms are looked
 * up by name on each call, at the cost of a round trip to the server, and nothing is kept between
 * calls.
 */
#include "DesktopWindow.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {

// Null before the application object exists or on another Qt platform. The connection belongs to
// Qt, so it must not be closed here.
xcb_connection_t *connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 lets the server create an unknown atom, so XCB_ATOM_NONE means the request itself failed.
// xcb replies are malloc'ed, hence free as the deleter.
xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The geometry reply names the root of the window's own screen; if the window cannot be queried,
// the first screen's root stands in.
xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (geometry)
        return geometry->root;
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Reads at most 1024 atoms. A property that is not set comes back with format 0 and so counts as
// not holding the value.
bool hasAtom(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t value) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, value) != atoms + count;
}

// A mapped window under an unmapped parent counts as mapped; a failed query counts as unmapped.
bool isMapped(xcb_connection_t *c, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
        &std::free);
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// A client message to the root window, as EWMH wants requests to the window manager sent.
void sendToWindowManager(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type,
                         const uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // The event is delivered to the root, so this field is what tells the window manager which
    // window is meant.
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // The mask picks the clients that listen for substructure changes on the root, among them the
    // window manager.
    xcb_send_event(c, 0, rootOf(c, window),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

namespace DesktopWindow {

void setWindowClass(WId window, const char *instanceName, const char *className) {
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    // WM_CLASS is two NUL-terminated strings back to back.
    std::string value(instanceName);
    // std::string counts these NULs in size(), so "a" and "B" are sent as four bytes.
    value.push_back('\0');
    value.append(className);
    value.push_back('\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.data());
    xcb_flush(c);
}

void setSkipTaskbar(WId window) {
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const xcb_window_t w = xcb_window_t(window);
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    // The hasAtom test for unmapped windows keeps repeated calls from appending the same state
    // twice.
    if (isMapped(c, w)) {
        constexpr uint32_t add = 1;
        // In EWMH order: the action, the state, no second state, and 1 for a request from a normal
        // application.
        sendToWindowManager(c, w, state, {add, skip, 0, 1, 0});
    } else if (!hasAtom(c, w, state, skip)) {
        // Appended, so the states the toolkit puts there itself stay.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, w, state, XCB_ATOM_ATOM, 32, 1, &skip);
    }
    xcb_flush(c);
}

void activate(WId window) {
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const xcb_window_t w = xcb_window_t(window);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    constexpr uint32_t sourcePager = 2;
    sendToWindowManager(c, w, active, {sourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    // Without a window manager nobody answers that request: at least raise it directly.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // The mask names one field, so the value list is a single word; with no sibling given, the
    // window goes to the top of the stack.
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

} // namespace DesktopWindow
