/*
 * Decides from two environment variables, either one being enough: type "x11" with display
 * "wayland-0" still counts as Wayland.
 */
#include "SessionType.h"

#include <cstdlib>
#include <cstring>

bool isWaylandSession(const char *sessionType, const char *waylandDisplay) {
    if (sessionType && std::strcmp(sessionType, "wayland") == 0)
        return true;
    return waylandDisplay && *waylandDisplay;
}

bool isWaylandSession() {
    return isWaylandSession(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
}
