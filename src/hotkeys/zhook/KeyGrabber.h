#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct xcb_connection_t;

// The inside of the zHook module: its own X connection, passive key grabs on the root
// window for exactly the listed combinations, and a thread that turns the grabbed presses
// into hot-key messages to the main window (HotKeyMessage.h).
//
// A grab takes a key with its exact Ctrl/Alt/Shift set, in every combination of Caps Lock,
// Num Lock and Scroll Lock, so the keys work with the locks on and Ctrl+F9 is not taken
// when only F9 is listed. A keypad key means one thing with Num Lock on (Num .) and another
// with it off (Delete): it is grabbed only in the Num Lock state in which it is the listed
// key, so the keypad types its digits while Delete is a hot key. Auto-repeats are recognised
// with XKB's detectable auto-repeat and not reported. A combination that another program has
// grabbed already is named on stderr; the others still work.
//
// Each message carries the cookie given at open(), which the main window checks, so no
// other X client can pass for the module.
//
// Thread contract: setKeys and the destructor are called on the program's UI thread; the
// event thread only reads the grab list under the mutex. xcb connections are thread-safe.
class KeyGrabber {
public:
    struct Key {
        uint8_t code;        // virtual-key code
        uint8_t modifierSet; // Ctrl 1, Alt 2, Shift 4
    };

    // Null when there is no X display.
    static std::unique_ptr<KeyGrabber> open(uint32_t cookie);
    ~KeyGrabber();

    // Gives back the earlier keys and grabs these.
    void setKeys(const std::vector<Key> &keys);

private:
    // Which Num Lock states a grab holds in.
    enum class NumLockState : uint8_t { Any, On, Off };
    struct Place {
        uint8_t keycode;
        NumLockState numLock;
    };
    struct Grab {
        uint8_t keycode;
        NumLockState numLock;
        uint16_t mask; // the X modifier mask of the key's Ctrl/Alt/Shift set
        uint8_t code;
        uint8_t modifierSet;
    };

    KeyGrabber(xcb_connection_t *connection, uint32_t root, int wakeFd, uint32_t cookie);
    void readKeyboardMap();
    std::vector<Place> keysFor(uint8_t code) const;
    uint32_t keysymAt(uint8_t keycode, int level) const;
    std::vector<uint16_t> lockCombinations(NumLockState numLock) const;
    void forgetReleasedKeys();
    void ungrabAll();
    void wake();
    void run();
    void onKey(uint8_t keycode, uint16_t state, bool down);
    uint8_t codeForEvent(uint8_t keycode, uint16_t state) const;
    uint32_t findMainWindow() const;
    void send(uint8_t code, uint32_t flags, uint8_t modifierSet);

    xcb_connection_t *m_c;
    uint32_t m_root;
    int m_wakeFd;
    uint32_t m_cookie;
    uint32_t m_messageAtom = 0;
    uint32_t m_classAtom = 0;
    uint32_t m_pidAtom = 0;
    bool m_detectableRepeat = false;

    // Keyboard map: written by setKeys, read by the event thread, both under m_mutex.
    mutable std::mutex m_mutex;
    uint8_t m_minKeycode = 8;
    uint8_t m_maxKeycode = 255;
    int m_keysymsPerKeycode = 0;
    std::vector<uint32_t> m_keysyms;
    uint16_t m_altMask = 0;
    uint16_t m_numLockMask = 0;
    uint16_t m_scrollLockMask = 0;
    std::vector<Grab> m_grabs;

    // Keys seen going down and not yet up (event thread only). A key's release reaches us
    // only while one of our grabs is active: when another held hot key ends that grab, the
    // release goes to the focused window, so the keys left here are watched through the
    // keyboard state until they are up (m_watchHeld).
    std::set<uint8_t> m_down;
    bool m_watchHeld = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
