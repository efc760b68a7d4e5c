#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDBusMessage;
class QDBusPendingCallWatcher;

// The hot keys of a Wayland session, through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts) on a D-Bus connection of the module's own:
// CreateSession once the first list is in, with the shortcuts in its options too (Plasma
// registers only those), then BindShortcuts with one shortcut per slot (id "slot<n>", the
// slot's name, the key as preferred trigger); Activated and Deactivated become key presses
// and releases of the slot's own key. A shortcut the desktop leaves out is named on stderr.
//
// When the portal lacks the interface, or the desktop refuses the session or the keys, the
// unavailable callback says why, once; the object then does nothing more.
//
// Every call is asynchronous and answered through the Request object's Response signal; the
// object lives on the program's UI thread and calls back there. Destroying it closes the
// session and the connection, so no answer arrives afterwards.
class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        int slot;
        uint8_t code;        // virtual-key code
        uint8_t modifierSet; // Ctrl 1, Alt 2, Shift 4
    };
    using Deliver = std::function<void(uint8_t code, bool keyUp, uint8_t modifierSet)>;
    using Unavailable = std::function<void(const std::string &reason)>;

    // Null when there is no session bus.
    static std::unique_ptr<PortalShortcuts> open(Deliver deliver, Unavailable unavailable);
    ~PortalShortcuts() override;

    // The slots to bind; replaces an earlier list.
    void setShortcuts(std::vector<Shortcut> shortcuts);

private slots:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onDeactivated(const QDBusMessage &message);

private:
    PortalShortcuts(QDBusConnection bus, QString connectionName, Deliver deliver,
                    Unavailable unavailable);
    void onVersion(QDBusPendingCallWatcher *call);
    void createSession();
    void bind();
    // Sends a portal call that answers with a Request object, listening to its Response
    // first; returns the Request's path.
    QString request(const QString &method, QList<QVariant> arguments, QVariantMap options);
    void fail(const std::string &reason);
    void keyEvent(const QDBusMessage &message, bool keyUp);
    QVariant shortcutList() const;
    void reportRefused(const QVariantMap &results) const;

    QDBusConnection m_bus;
    QString m_connectionName;
    Deliver m_deliver;
    Unavailable m_unavailable;
    std::vector<Shortcut> m_shortcuts;
    bool m_haveList = false;
    bool m_interfaceFound = false;
    bool m_failed = false;
    QString m_sessionRequest;  // Request path while CreateSession is answered
    QString m_bindRequest;     // Request path while BindShortcuts is answered
    QString m_session;         // the session's object path, once created
    std::vector<int> m_active; // slots activated and not yet deactivated
    int m_tokens = 0;
};
