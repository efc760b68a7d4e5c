#pragma once

#include "HotKeyDispatch.h"
#include "KeyHints.h"

#include <QObject>
#include <QString>
#include <QtGui/qwindowdefs.h>
#include <functional>

class X11ClientMessageFilter;

// The keyboard hook of recorder mode: loads the zHook module from the program's folder,
// hands it the hot-key table, and turns the hot-key messages it sends to the main window
// into hot-key actions. Without the module (or one of its entry points) recorder mode goes
// on without hot keys. UI thread only.
class KeyboardHook : public QObject {
    Q_OBJECT
public:
    struct Setup {
        HotKeyTable *table = nullptr;
        QString iniPath;    // HotKey.ini in the data folder
        QString modulePath; // libzHook.so beside the program
        std::function<WId()> mainWindow;
        KeyHintTargets hints;
        HotKeyTargets actions;
        std::function<void(const QString &)> reportError; // a settings error for the user
        std::function<void(const QString &)> tellUser;    // a notice for the user
    };

    explicit KeyboardHook(Setup setup, QObject *parent = nullptr);
    ~KeyboardHook() override;

    // Load the module, SetHook, reload HotKey.ini and the key hints, SetList: in this order,
    // so the module gets the list only after the reload.
    void InstallKeyboardHook();
    // RemoveHook, then release the module.
    void RemoveKeyboardHook();
    bool installed() const { return m_module != nullptr; }

    // The handler of message 1124: a key going down with exactly a slot's modifier set runs
    // that slot's action; key-up messages and other keys do nothing.
    void onHotKeyMessage(uint32_t code, uint32_t flags, uint32_t modifierSet);

    // The program's own module file: libzHook.so in the folder of the running program.
    static QString defaultModulePath();

    // The module's calls (HotKeyMessage.h): a key it got from the desktop portal, in-process;
    // and a notice for the user, given once a run.
    Q_INVOKABLE void hotKeyMessage(uint code, uint flags, uint modifierSet);
    Q_INVOKABLE void hotKeyNotice(int notice);

    // What the user is told when the desktop has no global shortcuts.
    static QString onlyInOurWindowsText();

private:
    void *symbol(const char *name) const;

    Setup m_setup;
    void *m_module = nullptr;
    X11ClientMessageFilter *m_messages = nullptr;
    bool m_toldOnlyInOurWindows = false;
};
