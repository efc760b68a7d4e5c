/*
 * Grabs hot keys from the X server on a connection of its own and reports their presses and
 * releases to the program's main window as client messages. setKeys() drops the old grabs, reads
 * the keyboard map afresh, turns the listed codes into keycodes and modifier masks, and records
 * them in m_grabs. The event thread runs run(), which hands key events to onKey(); that filters
 * auto-repeats, finds the code through codeForEvent() and calls send(). m_mutex guards the map and
 * the grab list between the two threads, and wake() gets the event thread out of poll().
 */
#include "KeyGrabber.h"

#include "HotKeyMessage.h"
#include "VirtualKeyMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
// xkb.h names a member "explicit"; the C header needs it renamed to compile as C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {

// xcb hands out replies allocated with malloc, so they go back through free() and not delete.
template <typename T> struct FreeDeleter {
    void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

constexpr uint32_t AltL = 0xffe9, AltR = 0xffea, MetaL = 0xffe7, MetaR = 0xffe8;
constexpr uint32_t NumLock = 0xff7f, ScrollLock = 0xff14;

// Both ends belong to the range, which runs from KP_Space to KP_Equal. Num_Lock itself, 0xff7f,
// lies just below it and does not count.
bool isKeypadKeysym(uint32_t keysym) {
    return keysym >= 0xff80 && keysym <= 0xffbd;
}

uint32_t internAtom(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

// Builds the key's name for the stderr messages: set 3 puts "Ctrl + Alt + " before it, and a code
// 200 without a US name reads "key 200".
std::string comboName(uint8_t code, uint8_t modifierSet) {
    std::string name;
    if (modifierSet & 1)
        name += "Ctrl + ";
    if (modifierSet & 2)
        name += "Alt + ";
    if (modifierSet & 4)
        name += "Shift + ";
    const std::string key = VirtualKeyMap::usName(code);
    return name + (key.empty() ? "key " + std::to_string(code) : key);
}

} // namespace

std::unique_ptr<KeyGrabber> KeyGrabber::open(uint32_t cookie) {
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() gives back an object even when it fails, so the error has to be asked for and
    // the failed object still released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // Steps to the screen that the display name selects, since the grabs are made on one screen's
    // root window. If the list ends first, it.rem is 0 and open() gives up below.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!it.rem || wakeFd < 0) {
        if (wakeFd >= 0)
            close(wakeFd);
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<KeyGrabber>(new KeyGrabber(c, it.data->root, wakeFd, cookie));
}

// Takes over the connection and the eventfd, which the destructor releases. The thread starts in
// the last statement because run() uses the atoms and m_detectableRepeat without a lock; they do
// not change after that.
KeyGrabber::KeyGrabber(xcb_connection_t *connection, uint32_t root, int wakeFd, uint32_t cookie)
    : m_c(connection), m_root(root), m_wakeFd(wakeFd), m_cookie(cookie) {
    m_messageAtom = internAtom(m_c, HotKeyMessage::MessageAtom);
    m_classAtom = internAtom(m_c, "WM_CLASS");
    m_pidAtom = internAtom(m_c, "_NET_WM_PID");
    // Without detectable auto-repeat a held key reads as release + press pairs, which
    // would look like new presses.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            m_c, xcb_xkb_use_extension(m_c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
            nullptr));
        if (use && use->supported) {
            const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            // The first flag argument names the bit to change, the second its new value. The reply
            // tells which flags are in force, so the bit is tested there and not assumed.
            Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
                m_c, xcb_xkb_per_client_flags(m_c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
                nullptr));
            m_detectableRepeat = flags && (flags->value & flag);
        }
    }
    if (!m_detectableRepeat)
        std::fprintf(stderr, "orvanta-capturo: the X server cannot mark auto-repeated keys; "
                             "holding a hot key repeats its action\n");
    m_thread = std::thread([this] { run(); });
}

// The order matters: the grabs are given back while the connection lives, m_stop is set before
// wake() so that the woken thread sees it, and the thread is joined before the eventfd and the
// connection it uses are closed.
KeyGrabber::~KeyGrabber() {
    ungrabAll();
    xcb_flush(m_c);
    m_stop = true;
    wake();
    m_thread.join();
    close(m_wakeFd);
    xcb_disconnect(m_c);
}

// Adds one to the eventfd counter, which makes poll() in run() return. If the write fails because
// the counter is full, the descriptor is readable already, so the result can be ignored.
void KeyGrabber::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

// The caller holds m_mutex, because the event thread reads these fields. Without a keyboard
// mapping from the server the table stays empty and keysymAt() answers 0; without a modifier
// mapping Alt falls back to Mod1 and the lock masks stay 0.
void KeyGrabber::readKeyboardMap() {
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    m_minKeycode = setup->min_keycode;
    m_maxKeycode = setup->max_keycode;
    const uint8_t count = uint8_t(m_maxKeycode - m_minKeycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, m_minKeycode, count), nullptr));
    m_keysyms.clear();
    m_keysymsPerKeycode = 0;
    if (map) {
        m_keysymsPerKeycode = map->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
    }

    m_altMask = m_numLockMask = m_scrollLockMask = 0;
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr));
    if (mods) {
        // A table of eight rows, one per modifier, with perModifier keycodes in each and 0 in
        // unused slots. Row 3 is Mod1 and gives the mask 1 << 3 = 8; row 4 is Mod2 and gives 16.
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mods.get());
        const int perModifier = mods->keycodes_per_modifier;
        // Shift, Lock and Control are fixed; Alt, Num Lock and Scroll Lock sit on whichever
        // of Mod1..Mod5 the keyboard map gives them.
        for (int modifier = 3; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const uint8_t keycode = codes[modifier * perModifier + i];
                for (int level = 0; keycode && level < m_keysymsPerKeycode; ++level) {
                    const uint32_t sym = keysymAt(keycode, level);
                    const uint16_t mask = uint16_t(1u << modifier);
                    // The first modifier with an Alt or Meta key wins, so a later one does not
                    // replace it; for the locks the last match stays.
                    if ((sym == AltL || sym == AltR || sym == MetaL || sym == MetaR) && !m_altMask)
                        m_altMask = mask;
                    else if (sym == NumLock)
                        m_numLockMask = mask;
                    else if (sym == ScrollLock)
                        m_scrollLockMask = mask;
                }
            }
        }
    }
    if (!m_altMask)
        m_altMask = XCB_MOD_MASK_1;
}

// The table holds m_keysymsPerKeycode entries per keycode, starting at m_minKeycode. With a
// minimum of 8 and 7 entries, level 1 of keycode 38 is at (38 - 8) * 7 + 1 = 211. Outside the
// table the answer is 0, no keysym. The caller holds m_mutex.
uint32_t KeyGrabber::keysymAt(uint8_t keycode, int level) const {
    if (keycode < m_minKeycode || level >= m_keysymsPerKeycode)
        return 0;
    const size_t index = size_t(keycode - m_minKeycode) * size_t(m_keysymsPerKeycode) + level;
    return index < m_keysyms.size() ? m_keysyms[index] : 0;
}

// Finds the physical keys to grab for a virtual-key code, under the caller's m_mutex. A code with
// a fixed position gets that one key; otherwise the keyboard map is searched by keysym, which can
// give several places or none.
std::vector<KeyGrabber::Place> KeyGrabber::keysFor(uint8_t code) const {
    if (const uint8_t placed = VirtualKeyMap::positionKeycode(code))
        return {{placed, NumLockState::Any}};
    std::vector<Place> places;
    const auto listed = [&places](uint8_t keycode) {
        return std::find_if(places.begin(), places.end(), [keycode](const Place &p) {
                   return p.keycode == keycode;
               }) != places.end();
    };
    const std::vector<uint32_t> syms = VirtualKeyMap::keysymsFor(code);
    const auto names = [&syms](uint32_t sym) {
        return sym && std::find(syms.begin(), syms.end(), sym) != syms.end();
    };
    // The first two levels: the key as typed and with Shift (keypad digits sit on the
    // second level, behind Num Lock).
    for (int keycode = m_minKeycode; keycode <= m_maxKeycode; ++keycode) {
        // The loop counts in an int because m_maxKeycode can be 255, where a uint8_t would wrap to
        // 0 and the loop would not end.
        const uint32_t first = keysymAt(uint8_t(keycode), 0);
        const uint32_t second = m_keysymsPerKeycode > 1 ? keysymAt(uint8_t(keycode), 1) : 0;
        const bool onFirst = names(first), onSecond = names(second);
        if ((!onFirst && !onSecond) || listed(uint8_t(keycode)))
            continue;
        // A keypad key whose second level Num Lock selects: the key is the listed one only in
        // the Num Lock state of the level that names it.
        NumLockState numLock = NumLockState::Any;
        // A key with KP_Delete (0xff9f) on the first level and KP_Decimal (0xffae) on the second
        // gets Off for a code that names just the former and On for one that names just the
        // latter. If the code names both, Num Lock makes no difference and Any stays.
        if (m_numLockMask && isKeypadKeysym(second) && onFirst != onSecond)
            numLock = onSecond ? NumLockState::On : NumLockState::Off;
        places.push_back({uint8_t(keycode), numLock});
    }
    // The digit row by place, for layouts that type other signs on it.
    if (code >= '0' && code <= '9')
        for (uint8_t keycode = 10; keycode <= 19; ++keycode)
            if (VirtualKeyMap::digitFromKeycode(keycode) == code && !listed(keycode))
                places.push_back({keycode, NumLockState::Any});
    return places;
}

// X matches a grab's modifiers exactly, so a grab is repeated with each lock mask listed here.
// Each lock in use doubles the list: Caps Lock (2) gives {0, 2}, and Num Lock on Mod2 (16) then
// gives {0, 2, 16, 18}. For NumLockState::On just {16, 18} remain.
std::vector<uint16_t> KeyGrabber::lockCombinations(NumLockState numLock) const {
    std::vector<uint16_t> combos{0};
    for (const uint16_t lock : {uint16_t(XCB_MOD_MASK_LOCK), m_numLockMask, m_scrollLockMask}) {
        if (!lock)
            continue;
        const size_t n = combos.size();
        for (size_t i = 0; i < n; ++i)
            combos.push_back(uint16_t(combos[i] | lock));
    }
    // Without a Num Lock modifier the filter is skipped: no entry could carry the bit, and On
    // would empty the list.
    if (numLock != NumLockState::Any && m_numLockMask)
        std::erase_if(combos, [this, numLock](uint16_t locks) {
            return bool(locks & m_numLockMask) != (numLock == NumLockState::On);
        });
    return combos;
}

// Computes the same lock combinations again that setKeys() grabbed, so it must run before
// readKeyboardMap() changes the lock masks, or old grabs would be missed. It locks m_mutex itself,
// so the caller must not hold it.
void KeyGrabber::ungrabAll() {
    std::lock_guard lock(m_mutex);
    for (const Grab &g : m_grabs)
        for (const uint16_t locks : lockCombinations(g.numLock))
            xcb_ungrab_key(m_c, g.keycode, m_root, uint16_t(g.mask | locks));
    m_grabs.clear();
}

// Replaces the whole set; an empty list just gives the old keys back. ungrabAll() stands outside
// the block below because both lock the same non-recursive mutex. The map is read on each call, so
// a changed layout takes effect with the next one.
void KeyGrabber::setKeys(const std::vector<Key> &keys) {
    ungrabAll();
    {
        std::lock_guard lock(m_mutex);
        readKeyboardMap();
        for (const Key &key : keys) {
            // Code 0 has to stay out because codeForEvent() uses it for "no code". A set above 7
            // has bits beyond the three modifiers.
            if (key.code == 0 || key.code == 255 || key.modifierSet > 7)
                continue;
            const uint16_t mask = uint16_t(((key.modifierSet & 1) ? XCB_MOD_MASK_CONTROL : 0) |
                                           ((key.modifierSet & 2) ? m_altMask : 0) |
                                           ((key.modifierSet & 4) ? XCB_MOD_MASK_SHIFT : 0));
            const std::vector<Place> places = keysFor(key.code);
            if (places.empty()) {
                std::fprintf(stderr,
                             "orvanta-capturo: the hot key %s has no key on this "
                             "keyboard\n",
                             comboName(key.code, key.modifierSet).c_str());
                continue;
            }
            bool taken = false;
            for (const Place &place : places) {
                // The grabs for one place are sent together and their answers collected
                // afterwards, which saves waiting for the server once per combination.
                std::vector<xcb_void_cookie_t> cookies;
                for (const uint16_t locks : lockCombinations(place.numLock))
                    cookies.push_back(xcb_grab_key_checked(m_c, 0, m_root, uint16_t(mask | locks),
                                                           place.keycode, XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
                for (const xcb_void_cookie_t cookie : cookies)
                    if (xcb_generic_error_t *error = xcb_request_check(m_c, cookie)) {
                        taken = true;
                        std::free(error);
                    }
                // Recorded even if some combinations were refused, so that ungrabAll() gives back
                // those that were granted.
                m_grabs.push_back(
                    Grab{place.keycode, place.numLock, mask, key.code, key.modifierSet});
            }
            if (taken)
                std::fprintf(stderr,
                             "orvanta-capturo: the hot key %s is taken by another "
                             "program and does not work while that program holds it\n",
                             comboName(key.code, key.modifierSet).c_str());
        }
    }
    xcb_flush(m_c);
    // Replies read above may have queued key events behind the event thread's back.
    wake();
}

// The queue inside xcb is emptied before poll(), because events read along with a reply are
// already in memory and no longer make the socket readable.
void KeyGrabber::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (!m_stop) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
                onKey(key->detail, key->state, type == XCB_KEY_PRESS);
            }
            // The event belongs to the caller. Errors of unchecked requests also arrive here, with
            // type 0, and are dropped.
            std::free(event);
        }
        if (xcb_connection_has_error(m_c))
            return;
        // While a key's release may go elsewhere, its state is read now and then: 50 ms is
        // shorter than a quick second press of the key.
        if (poll(fds, 2, m_watchHeld ? 50 : -1) < 0 && errno != EINTR)
            return;
        if (m_watchHeld)
            forgetReleasedKeys();
        // One read sets the counter back to 0 however many wake() calls came before; without it
        // poll() would keep returning at once.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
        }
    }
}

// With detectable auto-repeat a held key sends further presses without releases, so a keycode
// already in m_down is a repeat. Without it m_down is not filled at all, and m_watchHeld stays
// false.
void KeyGrabber::onKey(uint8_t keycode, uint16_t state, bool down) {
    if (down) {
        if (m_detectableRepeat && !m_down.insert(keycode).second)
            return; // an auto-repeat of a held key
    } else {
        m_down.erase(keycode);
        // This release may have ended the grab that brought us the other held keys.
        m_watchHeld = !m_down.empty();
    }
    // Control (4) together with Alt on Mod1 (8) is state 12 and gives 3 here. The lock is let go
    // before codeForEvent(), which takes the same mutex.
    uint8_t modifierSet = 0;
    {
        std::lock_guard lock(m_mutex); // m_altMask changes with the keyboard map
        modifierSet =
            uint8_t(((state & XCB_MOD_MASK_CONTROL) ? 1 : 0) | ((state & m_altMask) ? 2 : 0) |
                    ((state & XCB_MOD_MASK_SHIFT) ? 4 : 0));
    }
    const uint8_t code = codeForEvent(keycode, state);
    if (code)
        send(code, HotKeyMessage::keyFlags(uint8_t(keycode - 8), !down), modifierSet);
}

// The key map is a field of 32 bytes in which keycode 38 is bit 6 of byte 4. Keys found up leave
// m_down without a release message; if they stayed, their next press would pass for an
// auto-repeat. Without a reply m_watchHeld stays set and the next round tries again.
void KeyGrabber::forgetReleasedKeys() {
    Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr));
    if (!keymap)
        return;
    std::erase_if(m_down, [&keymap](uint8_t keycode) {
        return !(keymap->keys[keycode / 8] & (1u << (keycode % 8)));
    });
    m_watchHeld = !m_down.empty();
}

uint8_t KeyGrabber::codeForEvent(uint8_t keycode, uint16_t state) const {
    std::lock_guard lock(m_mutex);
    // What the key types: keypad keys give their digit while Num Lock is on.
    uint8_t typed = VirtualKeyMap::fromPositionKeycode(keycode);
    if (!typed) {
        const uint32_t second = keysymAt(keycode, 1);
        const bool keypadDigit = (state & m_numLockMask) && m_numLockMask && isKeypadKeysym(second);
        typed = VirtualKeyMap::fromKeysym(keypadDigit ? second : keysymAt(keycode, 0));
    }
    if (!typed)
        typed = VirtualKeyMap::digitFromKeycode(keycode);
    // A key grabbed for two listed codes (keypad 0 for Insert and Num 0) reports the one it
    // typed; otherwise the listed code of the grab.
    const uint16_t held = state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | m_altMask);
    // The lock bits are left out of held, as the grabs are stored without them: Ctrl with Num Lock
    // on Mod2 is state 20 and is compared as 4. If no grab fits, for instance because Ctrl was let
    // go before the key, the typed code is used.
    uint8_t listed = 0;
    for (const Grab &g : m_grabs) {
        if (g.keycode != keycode || g.mask != held)
            continue;
        if (g.code == typed)
            return typed;
        if (!listed)
            listed = g.code;
    }
    return listed ? listed : typed;
}

uint32_t KeyGrabber::findMainWindow() const {
    // The main window is a top-level window of this process with the program's class; the
    // window manager may have it inside a frame, so one level below the root's children is
    // searched too. A window of another process with the same class is never chosen.
    const auto isMainWindow = [this](xcb_window_t w) {
        // Both requests go out before either reply is awaited, so a window costs one round trip
        // instead of two. Lengths count in 4-byte units: 64 allows 256 bytes of class text, 1 a
        // single process id.
        auto classCookie = xcb_get_property(m_c, 0, w, m_classAtom, XCB_ATOM_STRING, 0, 64);
        auto pidCookie = xcb_get_property(m_c, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(m_c, classCookie, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(m_c, pidCookie, nullptr));
        if (!cls || !pid || xcb_get_property_value_length(pid.get()) != 4)
            return false;
        if (*static_cast<const uint32_t *>(xcb_get_property_value(pid.get())) != uint32_t(getpid()))
            return false;
        const char *value = static_cast<const char *>(xcb_get_property_value(cls.get()));
        const std::string text(value, size_t(xcb_get_property_value_length(cls.get())));
        // WM_CLASS holds the instance name and the class, each ended by a zero byte. In
        // "ab\0Cde\0" split is 2 and the second zero is at 6, so 6 - 2 - 1 = 3 characters from
        // position 3 give "Cde". If the last zero is missing, substr() stops at the end of the
        // text.
        const size_t split = text.find('\0');
        if (split == std::string::npos)
            return false;
        const std::string className =
            text.substr(split + 1, text.find('\0', split + 1) - split - 1);
        return className == HotKeyMessage::WindowClassName;
    };
    const auto children = [this](xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
        std::vector<xcb_window_t> list;
        if (tree) {
            const xcb_window_t *c = xcb_query_tree_children(tree.get());
            list.assign(c, c + xcb_query_tree_children_length(tree.get()));
        }
        return list;
    };
    const std::vector<xcb_window_t> top = children(m_root);
    for (const xcb_window_t w : top)
        if (isMainWindow(w))
            return w;
    for (const xcb_window_t frame : top)
        for (const xcb_window_t w : children(frame))
            if (isMainWindow(w))
                return w;
    return 0;
}

// Looks the window up anew for each message, so one that was created again is still found. With no
// window the message is dropped.
void KeyGrabber::send(uint8_t code, uint32_t flags, uint8_t modifierSet) {
    const xcb_window_t window = findMainWindow();
    if (!window)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_messageAtom;
    message.data.data32[0] = HotKeyMessage::Message;
    message.data.data32[1] = code;
    message.data.data32[2] = flags;
    message.data.data32[3] = modifierSet;
    message.data.data32[4] = m_cookie;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_c);
}
