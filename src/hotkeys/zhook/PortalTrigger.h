#pragma once

#include <cstdint>
#include <string>

// How the hot keys are named to the desktop portal's GlobalShortcuts interface. Plain text,
// no D-Bus: the module's portal session uses these, tests call them directly. Any thread.
namespace PortalTrigger {

// A key combination in the XDG shortcut syntax that the portal's `preferred_trigger` takes:
// the modifiers CTRL, ALT, SHIFT in that order, each followed by '+', then X's name of the
// key's keysym ("CTRL+SHIFT+F5", "ALT+KP_5", "semicolon"). Empty when the key has no
// keysym name or the Ctrl/Alt/Shift set (Ctrl 1, Alt 2, Shift 4) is not one of 0..7.
std::string trigger(uint8_t code, int modifierSet);

// The shortcut id of a hot-key slot ("slot0") and back (-1 for any other text).
std::string shortcutId(int slot);
int slotOfShortcutId(const std::string &id);

// What the desktop shows the user for a slot: "Record", "Pause / Resume", "Stop",
// "Snapshot"; "Hot key <n>" for any other slot.
std::string description(int slot);

} // namespace PortalTrigger
