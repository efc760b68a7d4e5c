#pragma once

#include "HotKeyTable.h"

#include <QString>
#include <cstdint>

// The name of a virtual-key code as the user knows it: "F9", "A", "Space", "Num 5",
// "Page Down"; a punctuation key by what the current keyboard layout prints on it (its US
// label when the program does not run on X). Shift, Ctrl and Alt (16, 17, 18) and codes
// without a key have an empty name. UI thread only.
QString KeyName(uint16_t code);

// The key text of a slot: its modifier prefix followed by the name of its key
// ("Ctrl + Alt + F9"); empty for a deleted slot.
QString KeyText(const HotKeyTable &table, int slot);
