#pragma once

#include <QString>
#include <array>
#include <cstdint>

class IniFile;

// The hot-key slots: 0 Record, 1 Pause / Resume, 2 Stop, 3 Snapshot, 4 Start / Stop Auto Pan.
// Key codes are Windows virtual-key codes (the form HotKey.ini keeps); the modifier set is
// Ctrl 1 + Alt 2 + Shift 4. A deleted slot holds code 255 and set -1.
//
// The program has one table for its whole run (hotKeyTable()): the keyboard hook module is
// handed the addresses of its two byte arrays, which therefore never move. UI thread only.
struct HotKeyTable {
    static constexpr int Size = 99;
    static constexpr uint8_t DeletedCode = 255;
    static constexpr int8_t DeletedSet = -1;

    int32_t Count = 0; // slots in use, exactly as last read from HotKey.ini
    std::array<uint8_t, Size> keyCodes{};
    std::array<int8_t, Size> modifierSets{};

    // The slots that exist in the arrays: Count, but never beyond Size and never below 0.
    int usedSlots() const;
};

// The program's table, at one place from start-up to exit.
HotKeyTable &hotKeyTable();

enum HotKeySlot { SlotRecord = 0, SlotPause = 1, SlotStop = 2, SlotSnapshot = 3, SlotAutoPan = 4 };
constexpr int DefaultSlotCount = 5;
// F9, F10, F11, F12, F8 for slots 0..4 (no modifiers).
uint8_t defaultKeyCode(int slot);

// "Ctrl + ", "Alt + ", "Ctrl + Alt + ", ... for sets 1..7; empty for 0, -1 and anything else.
QString modifierPrefix(int modifierSet);

// HotKey.ini, section "HotKey": Count, then HotKey<n> (one byte: the key code) and
// CASKey<n> (signed decimal). Load throws ConfigError when Count or a CASKey is not a decimal
// integer, after filling the slots read before it. Slots at or above Count keep what they
// held; a Count above 99 reads and writes 99 slots.
void LoadHotKeyTable(HotKeyTable &table, const IniFile &file);
void SaveHotKeyTable(const HotKeyTable &table, const IniFile &file);

// Writes the five default keys when the data folder holds no HotKey.ini yet, so a new user
// has working hot keys. Returns true when it wrote the file. Throws ConfigError when the file
// cannot be written.
bool writeFirstHotKeyIni(const QString &path);

// The lowest slot below Count whose key code and exact Ctrl/Alt/Shift set are those of a key
// press, or -1. A deleted slot never matches.
int matchHotKeySlot(const HotKeyTable &table, uint32_t code, int modifierSet);

// Whether a key code survives as the one-byte value of an INI line: blanks are trimmed
// from values and line breaks end them, so Tab, Enter, Space and the like would come back
// as another key.
bool isStorableKeyCode(uint8_t code);
