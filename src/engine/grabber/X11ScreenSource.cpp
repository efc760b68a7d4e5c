/*
 * Pairs the XCB grabber with an optional change watch on the same display, both set up when the
 * format is negotiated.
 */
#include "X11ScreenSource.h"

#include <cstdio>

X11ScreenSource::X11ScreenSource(const char *displayName)
    : m_display(displayName ? displayName : ""), m_grabber(displayName) {}

bool X11ScreenSource::GetScreenMediaType(const ScreenGrabSettings &settings,
                                         ScreenMediaType &type) {
    if (!m_grabber.GetScreenMediaType(settings, type))
        return false;
    // An empty m_display stands for null, so the watch also falls back to $DISPLAY.
    m_watch = std::make_unique<ScreenChangeWatch>(m_display.empty() ? nullptr : m_display.c_str(),
                                                  settings.withCursor);
    if (!m_watch->active()) {
        std::fprintf(stderr, "capturo engine: the X server does not report screen changes "
                             "(DAMAGE): every frame is grabbed\n");
        // With no watch, changed() answers true for every area.
        m_watch.reset();
    }
    return true;
}
