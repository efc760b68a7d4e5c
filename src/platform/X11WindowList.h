#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

// A top-level window of the desktop as the window manager sees it.
struct DesktopWindow {
    uint32_t id = 0; // the client window (the one carrying the title)
    QString title;   // _NET_WM_NAME, or WM_NAME
    QRect frame;     // desktop rectangle, window-manager frame included
    bool minimised = false;
    bool viewable = false;
};

// The desktop's top-level windows and a few X11 requests on them, over the application's own
// X connection (so requests Qt has queued are ordered before ours). Without an X11 platform
// every function does nothing and lists nothing. UI thread only.
namespace X11WindowList {

// In the window manager's client-list order (_NET_CLIENT_LIST); without a window manager the
// root window's mapped children with a title, bottom to top.
QList<DesktopWindow> topLevelWindows();

// One window's title, rectangle (frame included) and state.
DesktopWindow windowInfo(uint32_t id);

// Restores a minimised window and asks the window manager to give it the focus.
void restoreAndActivate(uint32_t id);

// True while the window (any window id) is mapped and viewable.
bool isViewable(uint32_t id);

// The window's ancestor that is a child of the root window: the window manager's frame around
// it, or the window itself when nothing reparented it. 0 when the window is gone.
uint32_t topLevelOf(uint32_t id);

// Asks for the window's rectangle again (position and size of the window itself), as a
// configure request the window manager handles.
void requestGeometry(uint32_t id, const QRect &rect);

// Flushes what Qt has queued and waits until the server has processed it.
void roundTrip();

} // namespace X11WindowList
