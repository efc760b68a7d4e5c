#pragma once

// Whether the program runs in a Wayland session, where X11 screen capture through XWayland sees
// only the X11 windows: XDG_SESSION_TYPE is "wayland" or WAYLAND_DISPLAY is set (some
// launchers drop one of the two). Null or empty values count as unset.
bool isWaylandSession(const char *sessionType, const char *waylandDisplay);
// The same for this process's environment.
bool isWaylandSession();
