#include "zHook.h"

#include "HotKeyMessage.h"
#include "KeyGrabber.h"
#include "PortalShortcuts.h"

#include <QCoreApplication>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#define ZHOOK_EXPORT __attribute__((visibility("default")))

namespace {

// The one hook of the process. Entry points are called on the program's UI thread only.
struct Hook {
    uint32_t cookie = 0;
    std::vector<PortalShortcuts::Shortcut> listed;
    std::unique_ptr<PortalShortcuts> portal; // a Wayland session's way
    std::unique_ptr<KeyGrabber> grabber;     // X11's, and XWayland's where the portal fails
};
std::unique_ptr<Hook> &hook() {
    static std::unique_ptr<Hook> instance;
    return instance;
}
constexpr int32_t TableSize = 99;

bool waylandSession() {
    const char *type = std::getenv("XDG_SESSION_TYPE");
    const char *display = std::getenv("WAYLAND_DISPLAY");
    return (type && std::strcmp(type, "wayland") == 0) || (display && *display);
}

QObject *receiver() {
    if (!QCoreApplication::instance())
        return nullptr;
    return QCoreApplication::instance()
        ->property(HotKeyMessage::ReceiverProperty)
        .value<QObject *>();
}

void giveKeysToGrabber(Hook &h) {
    if (!h.grabber)
        return;
    std::vector<KeyGrabber::Key> keys;
    for (const PortalShortcuts::Shortcut &s : h.listed)
        keys.push_back({s.code, s.modifierSet});
    h.grabber->setKeys(keys);
}

// Queued, like the X message it stands for: an action may run a modal loop.
void deliver(uint8_t code, bool keyUp, uint8_t modifierSet) {
    if (QObject *r = receiver())
        QMetaObject::invokeMethod(r, HotKeyMessage::ReceiverMethod, Qt::QueuedConnection,
                                  Q_ARG(uint, code), Q_ARG(uint, HotKeyMessage::keyFlags(0, keyUp)),
                                  Q_ARG(uint, modifierSet));
}

// A Wayland session whose desktop gives no global shortcuts: the X grabs through XWayland
// see the keys typed into the program's own windows, and the program tells the user so.
void fallBackOnXWayland(const std::string &reason) {
    Hook *h = hook().get();
    if (!h || h->grabber)
        return;
    std::fprintf(stderr, "orvanta-capturo: %s; hot keys work only in the program's windows\n",
                 reason.c_str());
    h->grabber = KeyGrabber::open(h->cookie);
    giveKeysToGrabber(*h);
    if (QObject *r = receiver())
        QMetaObject::invokeMethod(r, HotKeyMessage::NoticeMethod, Qt::QueuedConnection,
                                  Q_ARG(int, HotKeyMessage::HotKeysOnlyInOurWindows));
}

} // namespace

extern "C" {

ZHOOK_EXPORT void SetHook() {
    if (hook())
        return;
    hook() = std::make_unique<Hook>();
    Hook &h = *hook();
    if (QCoreApplication::instance())
        h.cookie = QCoreApplication::instance()->property(HotKeyMessage::CookieProperty).toUInt();
    if (!waylandSession()) {
        h.grabber = KeyGrabber::open(h.cookie);
        return;
    }
    h.portal = PortalShortcuts::open(deliver, fallBackOnXWayland);
    if (!h.portal)
        fallBackOnXWayland("no D-Bus session bus for the desktop portal");
}

ZHOOK_EXPORT void SetList(const uint8_t *keyCodes, const int8_t *modifierSets, int32_t count) {
    if (!hook() || !keyCodes || !modifierSets)
        return;
    Hook &h = *hook();
    h.listed.clear();
    for (int32_t i = 0; i < std::clamp(count, 0, TableSize); ++i)
        if (modifierSets[i] >= 0 && modifierSets[i] <= 7 && keyCodes[i] != 0 && keyCodes[i] != 255)
            h.listed.push_back({int(i), keyCodes[i], uint8_t(modifierSets[i])});
    giveKeysToGrabber(h);
    if (h.portal)
        h.portal->setShortcuts(h.listed);
}

ZHOOK_EXPORT void RemoveHook() {
    hook().reset();
}
}
