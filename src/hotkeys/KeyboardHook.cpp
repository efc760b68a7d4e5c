#include "KeyboardHook.h"

#include "ConfigError.h"
#include "HotKeyMessage.h"
#include "IniFile.h"
#include "X11ClientMessageFilter.h"
#include "zHook.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>

KeyboardHook::KeyboardHook(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_messages(new X11ClientMessageFilter(HotKeyMessage::MessageAtom, this)) {
    // Queued: an action may run a modal loop (the countdown), which must not start inside
    // the toolkit's handling of the X event that carried the message.
    connect(
        m_messages, &X11ClientMessageFilter::received, this,
        [this](uint32_t message, uint32_t code, uint32_t flags, uint32_t modifierSet) {
            if (message == HotKeyMessage::Message)
                onHotKeyMessage(code, flags, modifierSet);
        },
        Qt::QueuedConnection);
    // The module's messages carry this cookie; it reads it from the application object.
    uint32_t cookie = 0;
    while (!cookie)
        cookie = QRandomGenerator::system()->generate();
    m_messages->setCookie(cookie);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->setProperty(HotKeyMessage::CookieProperty, uint(cookie));
        app->setProperty(HotKeyMessage::ReceiverProperty, QVariant::fromValue<QObject *>(this));
    }
}

KeyboardHook::~KeyboardHook() {
    RemoveKeyboardHook();
    if (QCoreApplication *app = QCoreApplication::instance())
        if (app->property(HotKeyMessage::ReceiverProperty).value<QObject *>() == this)
            app->setProperty(HotKeyMessage::ReceiverProperty, QVariant());
}

QString KeyboardHook::defaultModulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libzHook.so");
}

void *KeyboardHook::symbol(const char *name) const {
    return m_module ? dlsym(m_module, name) : nullptr;
}

void KeyboardHook::InstallKeyboardHook() {
    if (m_module)
        return;
    // 1. The module is loaded by its full path in the program's folder, never through the
    //    library search path, so no other file of that name is run in its place.
    m_module = dlopen(QFile::encodeName(m_setup.modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
        std::fprintf(stderr, "orvanta-capturo: no hot keys: %s\n", dlerror());
    if (m_setup.mainWindow)
        m_messages->setWindow(m_setup.mainWindow());
    // 2.
    if (auto setHook = reinterpret_cast<SetHookFn>(symbol("SetHook")))
        setHook();
    // 3. A settings error is shown; the slots read before it still work.
    HotKeyTable &table = *m_setup.table;
    try {
        LoadHotKeyTable(table, IniFile(m_setup.iniPath));
    } catch (const ConfigError &error) {
        if (m_setup.reportError)
            m_setup.reportError(error.message());
    }
    ApplyKeyHints(table, m_setup.hints);
    // 4. Only the slots that act: the others' keys stay with the other programs.
    if (auto setList = reinterpret_cast<SetListFn>(symbol("SetList")))
        setList(table.keyCodes.data(), table.modifierSets.data(),
                std::min(table.usedSlots(), ActingSlotCount));
}

void KeyboardHook::RemoveKeyboardHook() {
    if (!m_module)
        return;
    if (auto removeHook = reinterpret_cast<RemoveHookFn>(symbol("RemoveHook")))
        removeHook();
    dlclose(m_module);
    m_module = nullptr;
}

void KeyboardHook::hotKeyMessage(uint code, uint flags, uint modifierSet) {
    onHotKeyMessage(code, flags, modifierSet);
}

QString KeyboardHook::onlyInOurWindowsText() {
    return QStringLiteral(
        "This desktop does not offer global hot keys to programs: the hot keys work only "
        "while a window of Orvanta Capturo has the focus.\n\n"
        "To record from any window, bind keys to these commands in the desktop's keyboard "
        "settings:\n"
        "    orvanta-capturo --toggle\n"
        "    orvanta-capturo --pause\n"
        "    orvanta-capturo --snapshot");
}

void KeyboardHook::hotKeyNotice(int notice) {
    if (!m_module || notice != HotKeyMessage::HotKeysOnlyInOurWindows || m_toldOnlyInOurWindows)
        return;
    m_toldOnlyInOurWindows = true;
    if (m_setup.tellUser)
        m_setup.tellUser(onlyInOurWindowsText());
}

void KeyboardHook::onHotKeyMessage(uint32_t code, uint32_t flags, uint32_t modifierSet) {
    // Messages still queued when recorder mode ended are dropped with the hook.
    if (!m_module || (flags & HotKeyMessage::KeyUpFlag))
        return;
    const int slot = matchHotKeySlot(*m_setup.table, code, int(modifierSet & 7));
    if (slot >= 0)
        RunHotKeyAction(slot, m_setup.actions);
}
