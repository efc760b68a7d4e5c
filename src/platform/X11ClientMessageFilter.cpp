/*
 * Turns the message type's name into an atom once, in the constructor, and then checks the
 * application's native events for client messages with that atom. Messages for the set window that
 * pass the cookie test are emitted as received. Without an X connection or an atom the filter is
 * not installed.
 */
#include "X11ClientMessageFilter.h"

#include "X11Connection.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

X11ClientMessageFilter::X11ClientMessageFilter(const char *messageType, QObject *parent)
    : QObject(parent) {
    if (xcb_connection_t *c = X11::connection()) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(messageType)), messageType), nullptr);
        if (reply) {
            m_type = reply->atom;
            std::free(reply);
        }
    }
    if (m_type)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ClientMessageFilter::~X11ClientMessageFilter() {
    if (m_type && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11ClientMessageFilter::nativeEventFilter(const QByteArray &eventType, void *message,
                                               qintptr *) {
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit of response_type marks events sent with SendEvent, as client messages are, so it
    // is masked off before the comparison.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->type != m_type || client->format != 32 || client->window != m_window)
        return false;
    const uint32_t *d = client->data.data32;
    if (m_cookie && d[4] != m_cookie)
        return true; // forged: dropped
    emit received(d[0], d[1], d[2], d[3]);
    // True ends the handling of the event here, so Qt does not process it further.
    return true;
}
