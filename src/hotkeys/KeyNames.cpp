/*
 * Builds the text shown for a slot from its modifier prefix and key name, preferring the current
 * keyboard layout's label.
 */
#include "KeyNames.h"

#include "VirtualKeyMap.h"
#include "X11KeyboardLayout.h"

QString KeyName(uint16_t code) {
    // Codes above 255 must go before the casts below, which would turn 0x170 into 0x70, the code
    // of F1.
    if (code == 16 || code == 17 || code == 18 || code > 255)
        return {};
    if (const uint8_t keycode = VirtualKeyMap::positionKeycode(uint8_t(code))) {
        const QString label = X11KeyboardLayout::keyLabel(keycode);
        if (!label.isEmpty())
            return label;
    }
    return QString::fromStdString(VirtualKeyMap::usName(uint8_t(code)));
}

QString KeyText(const HotKeyTable &table, int slot) {
    if (slot < 0 || slot >= HotKeyTable::Size)
        return {};
    const int8_t set = table.modifierSets[size_t(slot)];
    const uint8_t code = table.keyCodes[size_t(slot)];
    if (code == HotKeyTable::DeletedCode && set == HotKeyTable::DeletedSet)
        return {};
    return modifierPrefix(set) + KeyName(code);
}
