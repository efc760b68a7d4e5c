// How the hot keys are named to the desktop's GlobalShortcuts portal: the XDG shortcut syntax
// of each key combination, and the shortcut ids of the slots.
#include "PortalTrigger.h"
#include "VirtualKeyMap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(PortalTrigger, KeyCombinationsInTheShortcutSyntax) {
    struct Case {
        int code;
        int modifierSet;
        const char *trigger;
    } cases[] = {
        {116, 5, "CTRL+SHIFT+F5"},
        {120, 0, "F9"},
        {123, 7, "CTRL+ALT+SHIFT+F12"},
        {135, 2, "ALT+F24"},
        {'A', 2, "ALT+a"},
        {'Z', 4, "SHIFT+z"},
        {'0', 1, "CTRL+0"},
        {101, 0, "KP_5"},
        {106, 3, "CTRL+ALT+KP_Multiply"},
        {110, 0, "KP_Decimal"},
        {46, 1, "CTRL+Delete"},
        {33, 0, "Prior"},
        {34, 0, "Next"},
        {27, 0, "Escape"},
        {44, 0, "Print"},
        {19, 6, "ALT+SHIFT+Pause"},
        {186, 0, "semicolon"},
        {222, 1, "CTRL+apostrophe"},
        {226, 0, "less"},
        {0xB3, 0, "XF86AudioPlay"},
        // no key, no name, or no valid set: nothing to offer the desktop
        {0, 0, ""},
        {7, 0, ""},
        {223, 0, ""},
        {255, 0, ""},
        {120, 8, ""},
        {120, -1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortalTrigger::trigger(uint8_t(c.code), c.modifierSet), c.trigger)
            << c.code << " " << c.modifierSet;
}

// The desktop reads the key by its X keysym name: every name we give is X's name of the key's
// own keysym (libX11 looked up at run time, without a display).
TEST(PortalTrigger, EveryKeyNameIsXsNameOfItsKeysym) {
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        GTEST_SKIP() << "no libX11";
    using StringToKeysym = unsigned long (*)(const char *);
    const auto toKeysym = reinterpret_cast<StringToKeysym>(dlsym(x11, "XStringToKeysym"));
    ASSERT_NE(toKeysym, nullptr);
    int named = 0;
    for (int code = 1; code < 255; ++code) {
        const std::string name = VirtualKeyMap::keysymName(uint8_t(code));
        const std::vector<uint32_t> keysyms = VirtualKeyMap::keysymsFor(uint8_t(code));
        if (keysyms.empty() || name.empty())
            continue;
        ++named;
        EXPECT_EQ(toKeysym(name.c_str()), keysyms.front()) << code << " " << name;
    }
    EXPECT_GT(named, 100);
    // Every key with a name a user reads has an X keysym name too (the punctuation keys by
    // what they type on a US keyboard), but the extra ISO key, which a US keyboard lacks.
    for (int code = 1; code < 255; ++code) {
        if (VirtualKeyMap::usName(uint8_t(code)).empty() || code == 223)
            continue;
        const std::string name = VirtualKeyMap::keysymName(uint8_t(code));
        EXPECT_NE(toKeysym(name.c_str()), 0u) << code << " " << name;
    }
    dlclose(x11);
}

TEST(PortalTrigger, ShortcutIdsNameTheSlots) {
    EXPECT_EQ(PortalTrigger::shortcutId(0), "slot0");
    EXPECT_EQ(PortalTrigger::shortcutId(3), "slot3");
    struct Case {
        const char *id;
        int slot;
    } cases[] = {
        {"slot0", 0},   {"slot3", 3},
        {"slot98", 98}, {"slot", -1},
        {"slot-1", -1}, {"slot01", -1},
        {"slot3x", -1}, {"Slot3", -1},
        {"", -1},       {"slot 3", -1},
        {"slot+3", -1}, {"3", -1},
        {"xslot3", -1}, {"slot99999999999", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortalTrigger::slotOfShortcutId(c.id), c.slot) << c.id;
    EXPECT_EQ(PortalTrigger::description(0), "Record");
    EXPECT_EQ(PortalTrigger::description(1), "Pause / Resume");
    EXPECT_EQ(PortalTrigger::description(3), "Snapshot");
}
