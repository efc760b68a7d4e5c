// Key names, the virtual-key table against X keysyms, and key capture from Qt key events.
#include "KeyNames.h"
#include "QtKeyMapping.h"
#include "VirtualKeyMap.h"

#include <gtest/gtest.h>

TEST(KeyNames, NamesUsersKnow) {
    struct Case {
        uint16_t code;
        const char *name;
    } cases[] = {
        {120, "F9"},       {112, "F1"},
        {135, "F24"},      {65, "A"},
        {90, "Z"},         {48, "0"},
        {32, "Space"},     {101, "Num 5"},
        {96, "Num 0"},     {106, "Num *"},
        {34, "Page Down"}, {33, "Page Up"},
        {46, "Delete"},    {27, "Esc"},
        {13, "Enter"},     {44, "Print Screen"},
        {19, "Pause"},     {145, "Scroll Lock"},
        {186, ";"},        {191, "/"},
        {219, "["},        {222, "'"},
        {16, ""},          {17, ""},
        {18, ""},          {0, ""},
        {255, ""},         {7, ""},
        {300, ""},
    };
    // Without a display the punctuation keys carry their US labels.
    for (const Case &c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
}

TEST(KeyNames, EveryKeysymCodeMapsBackToItself) {
    for (int code = 1; code < 256; ++code) {
        for (const uint32_t keysym : VirtualKeyMap::keysymsFor(uint8_t(code)))
            EXPECT_EQ(VirtualKeyMap::fromKeysym(keysym), code) << code << " " << keysym;
        if (const uint8_t keycode = VirtualKeyMap::positionKeycode(uint8_t(code))) {
            EXPECT_EQ(VirtualKeyMap::fromPositionKeycode(keycode), code) << code;
        }
    }
    // F9 is X keysym F9 (0xffc6); the keypad's Page Down is Page Down.
    EXPECT_EQ(VirtualKeyMap::keysymsFor(120), std::vector<uint32_t>{0xffc6});
    EXPECT_EQ(VirtualKeyMap::fromKeysym(0xff9b), 34);
    EXPECT_EQ(VirtualKeyMap::fromKeysym('q'), 'Q');
}

TEST(KeyNames, QtKeysGiveVirtualKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
        int code;
    } cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, 0, 116},
        {Qt::Key_F9, Qt::NoModifier, 75, 120},
        {Qt::Key_A, Qt::NoModifier, 0, 65},
        {Qt::Key_7, Qt::NoModifier, 0, 55},
        {Qt::Key_5, Qt::KeypadModifier, 0, 101},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0, 106},
        {Qt::Key_PageDown, Qt::KeypadModifier, 0, 34},
        {Qt::Key_Control, Qt::ControlModifier, 0, 17},
        {Qt::Key_Alt, Qt::AltModifier, 0, 18},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, 16},
        {Qt::Key_Escape, Qt::NoModifier, 0, 27},
        {Qt::Key_Space, Qt::NoModifier, 0, 32},
        {Qt::Key_Return, Qt::NoModifier, 0, 13},
        // Punctuation: by the key's place when the event has it, else US layout.
        {Qt::Key_Semicolon, Qt::NoModifier, 0, 186},
        {Qt::Key_Colon, Qt::ShiftModifier, 0, 186},
        {Qt::Key_Odiaeresis, Qt::NoModifier, 47, 186},
        {Qt::Key_BracketLeft, Qt::NoModifier, 0, 219},
        // Shifted digits are still the digit keys.
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
        {Qt::Key_Eacute, Qt::NoModifier, 11, '2'},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 0, '0'},
        {Qt::Key_unknown, Qt::NoModifier, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(virtualKeyFromQt(c.key, c.modifiers, c.scanCode), c.code) << std::hex << c.key;
}
