#pragma once

#include <cstdint>

// The keyboard hook module's entry points, looked up by name at run time (dlsym). While a
// hook is set, each press (not its auto-repeats) and release of a listed key combination
// anywhere on the desktop is reported to the main window as message 1124 (HotKeyMessage.h).
// Called from the program's UI thread; the module reports from a thread of its own.
extern "C" {

// Starts watching: opens the module's own X connection and its event thread.
void SetHook();
// The keys to report: `count` slots of key codes (Windows virtual-key codes) and Ctrl/Alt/
// Shift sets. The lists are copied; at most 99 slots are read. Slots with the deleted
// marker (255, -1) or code 0 are skipped. Replaces the keys of an earlier call.
void SetList(const uint8_t *keyCodes, const int8_t *modifierSets, int32_t count);
// Stops watching: every key is given back and the thread ends before this returns.
void RemoveHook();
}

using SetHookFn = void (*)();
using SetListFn = void (*)(const uint8_t *, const int8_t *, int32_t);
using RemoveHookFn = void (*)();
