#pragma once

// The application's X connection, for the X11 helpers of this folder. Kept out of the public
// headers so that windows never include XCB.
struct xcb_connection_t;

namespace X11 {
// Null when the application does not run on X11.
xcb_connection_t *connection();
unsigned rootWindow();
} // namespace X11
