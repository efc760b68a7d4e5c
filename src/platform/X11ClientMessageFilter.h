#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QtGui/qwindowdefs.h>
#include <cstdint>

// Passes X ClientMessages of one type that arrive for one window of ours to the UI thread as
// a signal: how a module in the process (the keyboard hook) talks to the main window, the
// way a window message would. Installed on the application while it exists; does nothing
// when the program does not run on X. UI thread only.
class X11ClientMessageFilter : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    X11ClientMessageFilter(const char *messageType, QObject *parent = nullptr);
    ~X11ClientMessageFilter() override;

    // The window whose messages are passed on; 0 passes none.
    void setWindow(WId window) { m_window = window; }
    // When set, only messages whose fifth data word is this value are passed on: a secret of
    // the process, so that other X clients cannot send such messages.
    void setCookie(uint32_t cookie) { m_cookie = cookie; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // The message's four first 32-bit data words.
    void received(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);

private:
    uint32_t m_type = 0;
    WId m_window = 0;
    uint32_t m_cookie = 0;
};
