#pragma once

#include <QtGui/qwindowdefs.h>

// What the program asks of the window manager for its own top-level windows. Each call is a
// no-op when the program does not run on an X server (offscreen widget tests).
// UI thread only.
namespace DesktopWindow {

// WM_CLASS (instance and class name). Set it before the window is first mapped.
void setWindowClass(WId window, const char *instanceName, const char *className);

// Keeps the window off task bars (_NET_WM_STATE_SKIP_TASKBAR). On an unmapped window this
// adds the state to the property the window manager reads at map time; on a mapped one it
// asks the window manager to add it. Window managers drop the property when a window is
// withdrawn, so call it again before every showing.
void setSkipTaskbar(WId window);

// Asks the window manager to raise the window and give it the input focus. Sent as a
// pager's request, which window managers grant without focus-stealing checks: the program
// uses it only when the user asked for the window (a second start of the program).
void activate(WId window);

} // namespace DesktopWindow
