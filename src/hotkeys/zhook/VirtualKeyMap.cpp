/*
 * Translates virtual-key codes to X keysyms, keycodes and names, and back. Runs that are
 * contiguous in both numberings (digits, letters, keypad digits, F1 to F24) are computed; the
 * other keys come from a linear search of two constant tables, NamedKeys for keys known by keysym
 * and PlacedKeys for keys known by position. No code is in both tables or in a computed run, so
 * the order of the tests does not affect the result. The run bounds are repeated in several
 * functions and must be changed together.
 */
#include "VirtualKeyMap.h"

#include <array>

namespace VirtualKeyMap {
namespace {

// A key outside the computed runs. Searches stop at the first match, so codes and keysyms must
// stay unique across the rows. For Shift, Ctrl and Alt the second keysym is the right-hand key:
// 0xffe2 also leads back to 0x10.
struct NamedKey {
    uint8_t code;
    const char *name;
    uint32_t keysym;
    uint32_t keypadKeysym;  // the keypad's twin of the key, 0 when it has none
    const char *keysymName; // X's name of keysym (keysymdef.h without XK_)
};

// Keysym values are X11's (keysymdef.h, XF86keysym.h); written out so this file needs no
// X headers. Names follow what Windows shows for these keys, spelled the way users read
// them on the keys.
constexpr NamedKey NamedKeys[] = {
    {0x08, "Backspace", 0xff08, 0, "BackSpace"},
    {0x09, "Tab", 0xff09, 0, "Tab"},
    {0x0C, "Clear", 0xff0b, 0xff9d, "Clear"},
    {0x0D, "Enter", 0xff0d, 0xff8d, "Return"},
    {0x10, "Shift", 0xffe1, 0xffe2, "Shift_L"},
    {0x11, "Ctrl", 0xffe3, 0xffe4, "Control_L"},
    {0x12, "Alt", 0xffe9, 0xffea, "Alt_L"},
    {0x13, "Pause", 0xff13, 0, "Pause"},
    {0x14, "Caps Lock", 0xffe5, 0, "Caps_Lock"},
    {0x1B, "Esc", 0xff1b, 0, "Escape"},
    {0x20, "Space", 0x0020, 0, "space"},
    {0x21, "Page Up", 0xff55, 0xff9a, "Prior"},
    {0x22, "Page Down", 0xff56, 0xff9b, "Next"},
    {0x23, "End", 0xff57, 0xff9c, "End"},
    {0x24, "Home", 0xff50, 0xff95, "Home"},
    {0x25, "Left", 0xff51, 0xff96, "Left"},
    {0x26, "Up", 0xff52, 0xff97, "Up"},
    {0x27, "Right", 0xff53, 0xff98, "Right"},
    {0x28, "Down", 0xff54, 0xff99, "Down"},
    {0x2C, "Print Screen", 0xff61, 0, "Print"},
    {0x2D, "Insert", 0xff63, 0xff9e, "Insert"},
    {0x2E, "Delete", 0xffff, 0xff9f, "Delete"},
    {0x5B, "Left Windows", 0xffeb, 0, "Super_L"},
    {0x5C, "Right Windows", 0xffec, 0, "Super_R"},
    {0x5D, "Application", 0xff67, 0, "Menu"},
    {0x6A, "Num *", 0xffaa, 0, "KP_Multiply"},
    {0x6B, "Num +", 0xffab, 0, "KP_Add"},
    {0x6C, "Num ,", 0xffac, 0, "KP_Separator"},
    {0x6D, "Num -", 0xffad, 0, "KP_Subtract"},
    {0x6E, "Num .", 0xffae, 0, "KP_Decimal"},
    {0x6F, "Num /", 0xffaf, 0, "KP_Divide"},
    {0x90, "Num Lock", 0xff7f, 0, "Num_Lock"},
    {0x91, "Scroll Lock", 0xff14, 0, "Scroll_Lock"},
    {0xA6, "Browser Back", 0x1008ff26, 0, "XF86Back"},
    {0xA7, "Browser Forward", 0x1008ff27, 0, "XF86Forward"},
    {0xA8, "Browser Refresh", 0x1008ff29, 0, "XF86Refresh"},
    {0xA9, "Browser Stop", 0x1008ff28, 0, "XF86Stop"},
    {0xAA, "Browser Search", 0x1008ff1b, 0, "XF86Search"},
    {0xAB, "Browser Favorites", 0x1008ff30, 0, "XF86Favorites"},
    {0xAC, "Browser Home", 0x1008ff18, 0, "XF86HomePage"},
    {0xAD, "Volume Mute", 0x1008ff12, 0, "XF86AudioMute"},
    {0xAE, "Volume Down", 0x1008ff11, 0, "XF86AudioLowerVolume"},
    {0xAF, "Volume Up", 0x1008ff13, 0, "XF86AudioRaiseVolume"},
    {0xB0, "Next Track", 0x1008ff17, 0, "XF86AudioNext"},
    {0xB1, "Previous Track", 0x1008ff16, 0, "XF86AudioPrev"},
    {0xB2, "Stop Media", 0x1008ff15, 0, "XF86AudioStop"},
    {0xB3, "Play/Pause Media", 0x1008ff14, 0, "XF86AudioPlay"},
    {0xB4, "Start Mail", 0x1008ff19, 0, "XF86Mail"},
};

// A key identified by where it sits. Both code and keycode must stay unique, because each is
// searched for and the first match wins. An empty keysymName leaves the key without a portal
// trigger.
struct PlacedKey {
    uint8_t code;
    uint8_t keycode; // X keycode (evdev + 8), the numbering of every current X server
    const char *usLabel;
    const char *keysymName; // what the key types on a US keyboard
};

constexpr PlacedKey PlacedKeys[] = {
    {186, 47, ";", "semicolon"},
    {187, 21, "=", "equal"},
    {188, 59, ",", "comma"},
    {189, 20, "-", "minus"},
    {190, 60, ".", "period"},
    {191, 61, "/", "slash"},
    {192, 49, "`", "grave"},
    {219, 34, "[", "bracketleft"},
    {220, 51, "\\", "backslash"},
    {221, 35, "]", "bracketright"},
    {222, 48, "'", "apostrophe"},
    // A US keyboard has no key for these two: 223 is given the extra key beside the right
    // Shift of ISO and JIS keyboards, 226 the extra key beside the left Shift.
    {223, 97, "OEM 8", ""},
    {226, 94, "OEM 102", "less"},
};

// The ten keypad digits follow one another from here: code 0x65 gives 0xffb0 + 5 = 0xffb5.
constexpr uint32_t KeypadDigit0 = 0xffb0;
// The function keys are consecutive too: F9, code 0x78, is 0xffbe + 8 = 0xffc6.
constexpr uint32_t F1 = 0xffbe;

} // namespace

std::vector<uint32_t> keysymsFor(uint8_t code) {
    // Digit codes, ASCII and keysyms share the same values, so 0x35 stays 0x35.
    if (code >= '0' && code <= '9')
        return {uint32_t(code)};
    // The code is the upper-case letter but the main keysym is the lower-case one: 0x41 becomes
    // 0x61.
    if (code >= 'A' && code <= 'Z')
        return {uint32_t(code - 'A' + 'a')};
    if (code >= 0x60 && code <= 0x69)
        return {KeypadDigit0 + (code - 0x60u)};
    // 24 codes, F1 to F24; the last, 0x87, gives 0xffbe + 23 = 0xffd5.
    if (code >= 0x70 && code <= 0x87)
        return {F1 + (code - 0x70u)};
    for (const NamedKey &k : NamedKeys) {
        if (k.code != code)
            continue;
        // A zero twin is left out, so the list holds real keysyms only.
        if (k.keypadKeysym)
            return {k.keysym, k.keypadKeysym};
        return {k.keysym};
    }
    return {};
}

// Undoes keysymsFor: each keysym that function returns, twins included, leads back to the code it
// came from.
uint8_t fromKeysym(uint32_t keysym) {
    if (keysym >= '0' && keysym <= '9')
        return uint8_t(keysym);
    if (keysym >= 'a' && keysym <= 'z')
        return uint8_t(keysym - 'a' + 'A');
    if (keysym >= 'A' && keysym <= 'Z')
        return uint8_t(keysym);
    if (keysym >= KeypadDigit0 && keysym <= KeypadDigit0 + 9)
        return uint8_t(0x60 + (keysym - KeypadDigit0));
    if (keysym >= F1 && keysym < F1 + 24)
        return uint8_t(0x70 + (keysym - F1));
    // Without the test for a nonzero twin, keysym 0 would match the first row that has none and
    // come back as Backspace.
    for (const NamedKey &k : NamedKeys)
        if (k.keysym == keysym || (k.keypadKeysym && k.keypadKeysym == keysym))
            return k.code;
    return 0;
}

// 0 can mean "not found" because X keycodes start at 8.
uint8_t positionKeycode(uint8_t code) {
    for (const PlacedKey &k : PlacedKeys)
        if (k.code == code)
            return k.keycode;
    return 0;
}

uint8_t fromPositionKeycode(uint8_t keycode) {
    for (const PlacedKey &k : PlacedKeys)
        if (k.keycode == keycode)
            return k.code;
    return 0;
}

// The 0 key sits at the right end of the row, so it needs its own case: keycode 10 gives '1', 18
// gives '9', 19 gives '0'. That '0' is 0x30, distinct from the 0 returned for other keycodes.
uint8_t digitFromKeycode(uint8_t keycode) {
    if (keycode >= 10 && keycode <= 18)
        return uint8_t('1' + (keycode - 10));
    return keycode == 19 ? uint8_t('0') : uint8_t(0);
}

std::string usName(uint8_t code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, char(code));
    if (code >= 0x60 && code <= 0x69)
        return "Num " + std::to_string(code - 0x60);
    if (code >= 0x70 && code <= 0x87)
        return "F" + std::to_string(code - 0x70 + 1);
    for (const NamedKey &k : NamedKeys)
        if (k.code == code)
            return k.name;
    for (const PlacedKey &k : PlacedKeys)
        if (k.code == code)
            return k.usLabel;
    return {};
}

// Follows the branches of usName, but names the first keysym that keysymsFor lists: 0x41 is "a"
// rather than "A", and 0x21 is "Prior" rather than "Page Up".
std::string keysymName(uint8_t code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, char(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code));
    if (code >= 0x60 && code <= 0x69)
        return "KP_" + std::to_string(code - 0x60);
    if (code >= 0x70 && code <= 0x87)
        return "F" + std::to_string(code - 0x70 + 1);
    for (const NamedKey &k : NamedKeys)
        if (k.code == code)
            return k.keysymName;
    for (const PlacedKey &k : PlacedKeys)
        if (k.code == code)
            return k.keysymName;
    return {};
}

} // namespace VirtualKeyMap
