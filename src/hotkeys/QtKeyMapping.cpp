/*
 * Translates a Qt key press into a virtual-key code by trying the most specific source first. The
 * physical key position wins, then the keypad, then letters, digits and function keys by
 * arithmetic, and last a table of the remaining keys. The order matters because one Qt key can
 * stand for several physical keys.
 */
#include "QtKeyMapping.h"

#include "VirtualKeyMap.h"

#include <QKeyEvent>

namespace {

struct QtKey {
    int key;
    uint8_t code;
};

// Keys whose Qt code does not tell the virtual-key code by arithmetic.
constexpr QtKey KeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},     {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E},    {Qt::Key_Slash, 0x6F},
    {Qt::Key_Enter, 0x0D},    {Qt::Key_Clear, 0x0C},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},   {Qt::Key_Home, 0x24},     {Qt::Key_End, 0x23},
    {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22}, {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},
};

// Both characters of a US key share one code, so Shift does not change which key is meant; Backtab
// is what Qt reports for Shift+Tab. Keypad variants are not told apart here, so Plus means 187,
// while the keypad table gives 0x6B.
constexpr QtKey OtherKeys[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaNext, 0xB0},
    {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},
    {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_MediaPlay, 0xB3},
    // Punctuation and shifted digits as a US keyboard types them.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Returns the code of the first entry with this Qt key; 0 means no entry, so no table may use 0 as
// a real code.
uint8_t lookUp(const auto &table, int key) {
    for (const QtKey &k : table)
        if (k.key == key)
            return k.code;
    return 0;
}

} // namespace

uint8_t virtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode) {
    // Zero means the event has no scan code, and the upper bound keeps the cast to one byte from
    // wrapping.
    if (nativeScanCode > 0 && nativeScanCode < 256) {
        const auto keycode = uint8_t(nativeScanCode);
        if (const uint8_t placed = VirtualKeyMap::fromPositionKeycode(keycode))
            return placed;
        // The digit row needs its position because layouts print other characters there: a French
        // layout types an ampersand on the 1 key, which the US table at the end would turn into 7.
        if (const uint8_t digit = VirtualKeyMap::digitFromKeycode(keycode))
            return digit;
    }
    // This has to come before the general rules: keypad 5 becomes 0x65 instead of the digit row's
    // 0x35, and keypad Asterisk 0x6A instead of the 8 key.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return uint8_t(0x60 + (qtKey - Qt::Key_0));
        if (const uint8_t code = lookUp(KeypadKeys, qtKey))
            return code;
    }
    // Qt's values for these keys equal their ASCII codes, as do the virtual-key codes, so Key_A
    // passes through as 0x41.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return uint8_t(qtKey);
    // Both ranges are consecutive: F9 is 0x70 + 8 = 0x78, the 120 that the default table holds for
    // Record.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return uint8_t(0x70 + (qtKey - Qt::Key_F1));
    return lookUp(OtherKeys, qtKey);
}

uint8_t virtualKeyFromEvent(const QKeyEvent &event) {
    return virtualKeyFromQt(event.key(), event.modifiers(), event.nativeScanCode());
}
