/*
 * Opens a trial connection, reads its error state, closes it and puts the error into words.
 */
#include "X11DisplayCheck.h"

#include <xcb/xcb.h>

QString x11DisplayProblem(const QString &display) {
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error is read before xcb_disconnect
    // frees it.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("not a display name");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("no such screen");
    case XCB_CONN_ERROR:
        return QStringLiteral("no X server answers there");
    default:
        return QStringLiteral("the X server refused the connection");
    }
}
