/*
 * Borrows the X connection that Qt already holds and reads the first screen's root window from it;
 * without a connection the results are null and 0.
 */
#include "X11Connection.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace X11 {

xcb_connection_t *connection() {
    auto *app = qGuiApp;
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

unsigned rootWindow() {
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : 0;
}

} // namespace X11
