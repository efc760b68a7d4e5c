#pragma once

#include <cstdint>

// How the zHook module reports a key to the main window: an X ClientMessage sent to the
// window whose WM_CLASS class is WindowClassName and that belongs to this process, of type
// MessageAtom, format 32, with
//   data[0] = Message (1124), data[1] = the virtual-key code,
//   data[2] = keystroke flags (repeat count 1, scan code in bits 16..23, bits 30 and 31 set
//             when the key goes up), data[3] = the Ctrl/Alt/Shift set held when the key
//             went down (Ctrl 1, Alt 2, Shift 4), data[4] = the cookie.
// Any X client may send a ClientMessage to any window: the cookie, a random number the
// program makes for each run and keeps in its own memory, tells the module's messages from
// forged ones, and a message without it is dropped.
//
// On a Wayland session the module gets the keys from the desktop portal on the program's own
// D-Bus connection and delivers them in-process: a queued call of ReceiverMethod
// (uint code, uint flags, uint modifierSet) on the QObject that the application object's
// property ReceiverProperty holds. NoticeMethod(int) on the same object tells the program
// that the module had to fall back on the X grabs (HotKeysOnlyInOurWindows). The cookie is
// the application object's property CookieProperty (uint).
// Both sides include this header; it has no X or Qt headers.
namespace HotKeyMessage {

constexpr uint32_t Message = 1124;
constexpr char MessageAtom[] = "_ORVANTA_CAPTURO_MESSAGE";
constexpr char WindowClassName[] = "Orvanta Capturo";
constexpr uint32_t KeyUpFlag = 1u << 31;
constexpr uint32_t PreviousStateFlag = 1u << 30;

constexpr char CookieProperty[] = "_orvanta_capturo_hotkey_cookie";
constexpr char ReceiverProperty[] = "_orvanta_capturo_hotkey_receiver";
constexpr char ReceiverMethod[] = "hotKeyMessage";
constexpr char NoticeMethod[] = "hotKeyNotice";
// Notices
constexpr int HotKeysOnlyInOurWindows = 1;

constexpr uint32_t keyFlags(uint8_t scanCode, bool keyUp) {
    return 1u | (uint32_t(scanCode) << 16) | (keyUp ? KeyUpFlag | PreviousStateFlag : 0u);
}

} // namespace HotKeyMessage
