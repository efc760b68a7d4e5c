#pragma once

#include <QString>
#include <cstdint>

// What the current keyboard layout prints on a key, for naming punctuation keys the way the
// user sees them (the key right of L is ";" on a US layout, "Ö" on a German one).
// UI thread only.
namespace X11KeyboardLayout {

// The upper-case character the key of X keycode `keycode` types without modifiers; empty
// when the program does not run on X or the key types no printable character.
QString keyLabel(uint8_t keycode);

} // namespace X11KeyboardLayout
