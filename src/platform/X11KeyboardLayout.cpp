#include "X11KeyboardLayout.h"

#include "X11Connection.h"

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace X11KeyboardLayout {

QString keyLabel(uint8_t keycode) {
    xcb_connection_t *c = X11::connection();
    if (!c)
        return {};
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (keycode < setup->min_keycode || keycode > setup->max_keycode)
        return {};
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr),
        &std::free);
    if (!map || map->keysyms_per_keycode < 1)
        return {};
    const uint32_t keysym = xcb_get_keyboard_mapping_keysyms(map.get())[0];
    // Latin-1 keysyms are their own code points; 0x01000000 + n is Unicode n. Other
    // keysyms (dead keys and the like) have no character to show.
    char32_t character = 0;
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff))
        character = keysym;
    else if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        character = keysym - 0x01000000;
    if (!character)
        return {};
    return QString::fromUcs4(&character, 1).toUpper();
}

} // namespace X11KeyboardLayout
