#pragma once

#include <cstdint>

// The keyboard hook module's entry points, looked up by name at run time (dlsym). While a
// hook is set, each press (not its auto-repeats) and release of a listed key combination
// anywhere on the desktop is reported to the main window as message 1124 (HotKeyMessage.h):
// on X11 from X grabs on a thread of the module's own; on a Wayland session from the desktop
// portal's GlobalShortcuts, in-process, or from the X grabs through XWayland where the portal
// lacks them. Called from the program's UI thread.
extern "C" {

// Starts watching: opens the module's own X connection and its event thread, or on a Wayland
// session its own D-Bus connection to the portal.
void SetHook();
// The keys to report: `count` slots of key codes (Windows virtual-key codes) and Ctrl/Alt/
// Shift sets. The lists are copied; at most 99 slots are read. Slots with the deleted
// marker (255, -1) or code 0 are skipped. Replaces the keys of an earlier call.
void SetList(const uint8_t *keyCodes, const int8_t *modifierSets, int32_t count);
// Stops watching: every key is given back (the portal's session closed) and the thread ends
// before this returns.
void RemoveHook();
}

using SetHookFn = void (*)();
using SetListFn = void (*)(const uint8_t *, const int8_t *, int32_t);
using RemoveHookFn = void (*)();
