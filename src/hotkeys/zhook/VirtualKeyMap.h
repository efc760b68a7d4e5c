#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Windows virtual-key codes and the X keys they stand for. HotKey.ini and the hot-key table
// keep virtual-key codes, so files written by earlier versions keep their meaning; this
// table is the one place that turns them into X keysyms and back. Plain data, no X or Qt
// headers: the zHook module and the program share it. Any thread.
namespace VirtualKeyMap {

// The keysyms a code stands for, the main one first (keypad twins after it: Page Down is
// also the keypad's Page Down). Empty for codes without a key here, and for the
// punctuation keys, which are found by their place on the keyboard (positionKeycode).
std::vector<uint32_t> keysymsFor(uint8_t code);

// The code of a keysym (letters in either case), or 0.
uint8_t fromKeysym(uint32_t keysym);

// The punctuation keys 186..192, 219..223 and 226 are the keys at those places of a US
// keyboard, whatever the layout prints on them (the same key keeps its code when the user
// switches layouts). X keycode of such a code, or 0 for any other code; and back.
uint8_t positionKeycode(uint8_t code);
uint8_t fromPositionKeycode(uint8_t keycode);

// The digit row by place: X keycodes 10..19 are 1..9, 0 on every layout, and Windows names
// those keys by their digit even where the unshifted key types another sign.
uint8_t digitFromKeycode(uint8_t keycode);

// The name a user knows the key by on a US keyboard ("F9", "A", "Space", "Num 5",
// "Page Down", ";"); empty for codes without a key.
std::string usName(uint8_t code);

// X's name of the key's main keysym, as the XDG shortcut syntax and xkbcommon take it ("a",
// "F9", "KP_5", "Prior", "semicolon"); a punctuation key by what it types on a US keyboard.
// Empty for codes without a key, and for 223, which a US keyboard lacks.
std::string keysymName(uint8_t code);

} // namespace VirtualKeyMap
