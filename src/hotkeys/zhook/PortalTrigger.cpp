/*
 * Converts slot numbers and key codes into the strings used with the portal, and ids back into
 * slots. Results depend on the arguments alone, so there is no shared state or call order.
 */
#include "PortalTrigger.h"

#include "VirtualKeyMap.h"

#include <charconv>

namespace PortalTrigger {

std::string trigger(uint8_t code, int modifierSet) {
    // No name means no trigger at all, since modifiers alone would name no key.
    const std::string key = VirtualKeyMap::keysymName(code);
    if (key.empty() || modifierSet < 0 || modifierSet > 7)
        return {};
    std::string text;
    if (modifierSet & 1)
        text += "CTRL+";
    if (modifierSet & 2)
        text += "ALT+";
    if (modifierSet & 4)
        text += "SHIFT+";
    return text + key;
}

std::string shortcutId(int slot) {
    return "slot" + std::to_string(slot);
}

int slotOfShortcutId(const std::string &id) {
    constexpr std::string_view prefix = "slot";
    // A bare "slot" is turned away here, so first points at a real character below.
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int slot = -1;
    const char *first = id.data() + prefix.size(), *last = id.data() + id.size();
    // A number too large for int sets error; "slot12x" stops at x, leaving end short of last.
    const auto [end, error] = std::from_chars(first, last, slot);
    // Digits only: no sign, no blanks, no leading zeros.
    if (error != std::errc() || end != last || slot < 0 || (*first == '0' && last - first > 1))
        return -1;
    return slot;
}

std::string description(int slot) {
    static const char *const Names[] = {"Record", "Pause / Resume", "Stop", "Snapshot"};
    if (slot >= 0 && slot < int(std::size(Names)))
        return Names[slot];
    return "Hot key " + std::to_string(slot);
}

} // namespace PortalTrigger
