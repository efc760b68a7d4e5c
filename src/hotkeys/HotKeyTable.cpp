/*
 * Holds the hot-key slots in memory, moves them to and from an INI file and finds the slot a key
 * press belongs to. Loading, saving and matching all bound their loops by usedSlots(), so a Count
 * taken from the file cannot push an index outside the arrays.
 */
#include "HotKeyTable.h"

#include "IniFile.h"

#include <QFileInfo>
#include <algorithm>
#include <string>

namespace {
constexpr char Section[] = "HotKey";
constexpr uint8_t DefaultCodes[DefaultSlotCount] = {120, 121, 122, 123, 119};

std::string slotKey(const char *name, int slot) {
    return name + std::to_string(slot);
}
} // namespace

int HotKeyTable::usedSlots() const {
    return std::clamp<int32_t>(Count, 0, Size);
}

HotKeyTable &hotKeyTable() {
    static HotKeyTable table;
    return table;
}

uint8_t defaultKeyCode(int slot) {
    return slot >= 0 && slot < DefaultSlotCount ? DefaultCodes[slot] : 0;
}

QString modifierPrefix(int modifierSet) {
    // The range check keeps -1 out: all its bits are set, so the tests below would give a deleted
    // slot all three prefixes. Set 5 gives "Ctrl + Shift + ", and the key dialog relies on the
    // trailing space.
    if (modifierSet < 1 || modifierSet > 7)
        return {};
    QString prefix;
    if (modifierSet & 1)
        prefix += QStringLiteral("Ctrl + ");
    if (modifierSet & 2)
        prefix += QStringLiteral("Alt + ");
    if (modifierSet & 4)
        prefix += QStringLiteral("Shift + ");
    return prefix;
}

void LoadHotKeyTable(HotKeyTable &table, const IniFile &file) {
    // Count must be stored first, because the loop condition reads it through usedSlots().
    table.Count = file.readInteger(Section, "Count");
    for (int n = 0; n < table.usedSlots(); ++n) {
        const std::string code = file.readString(Section, slotKey("HotKey", n), "0");
        // The value is the raw byte, not a decimal number: code 120 is kept as the letter x.
        table.keyCodes[n] = code.empty() ? 0 : uint8_t(code.front());
        table.modifierSets[n] = int8_t(file.readInteger(Section, slotKey("CASKey", n)) & 0xff);
    }
}

void SaveHotKeyTable(const HotKeyTable &table, const IniFile &file) {
    // The unclamped Count is written back, so 120 stays 120 although only 99 slots follow.
    file.writeInteger(Section, "Count", table.Count);
    for (int n = 0; n < table.usedSlots(); ++n) {
        file.writeString(Section, slotKey("HotKey", n), std::string(1, char(table.keyCodes[n])));
        file.writeInteger(Section, slotKey("CASKey", n), table.modifierSets[n]);
    }
}

bool writeFirstHotKeyIni(const QString &path) {
    if (QFileInfo::exists(path))
        return false;
    HotKeyTable defaults;
    defaults.Count = DefaultSlotCount;
    for (int n = 0; n < DefaultSlotCount; ++n)
        defaults.keyCodes[n] = DefaultCodes[n];
    SaveHotKeyTable(defaults, IniFile(path));
    return true;
}

bool isStorableKeyCode(uint8_t code) {
    return code != 0 && code != ' ' && !(code >= '\t' && code <= '\r');
}

int matchHotKeySlot(const HotKeyTable &table, uint32_t code, int modifierSet) {
    // A deleted slot's -1 cannot equal a set of 0 to 7, so callers must pass a masked set.
    for (int i = 0; i < table.usedSlots(); ++i)
        if (table.modifierSets[size_t(i)] == modifierSet && table.keyCodes[size_t(i)] == code)
            return i;
    return -1;
}
