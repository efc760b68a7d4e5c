#pragma once

// A desktop portal with the GlobalShortcuts interface, as xdg-desktop-portal presents it to
// its clients, on a private D-Bus session bus of the test's own: it keeps what the client
// asked for and sends the signals a desktop would. Tests of the module's side of the portal
// run with it where no desktop offers the interface. It answers on a thread of its own, as a
// portal in another process would, so the client may block on a call.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <utility>

// A dbus-daemon with no services to start, for one test.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    QString address() const { return m_address; }

private:
    QString m_config;
    QProcess m_daemon;
    QString m_address;
};

using PortalShortcutList = QList<std::pair<QString, QVariantMap>>;

class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    struct Settings {
        bool hasInterface = true;
        uint createResponse = 0; // 0 success, 1 cancelled by the user, 2 other
        uint bindResponse = 0;
    };
    // What a client has done so far.
    struct Seen {
        int createCalls = 0;
        int bindCalls = 0;
        PortalShortcutList createShortcuts; // from CreateSession's options
        PortalShortcutList boundShortcuts;  // from BindShortcuts
        QString session;                    // the session's path
        QStringList closedSessions;
    };

    FakeShortcutsPortal(const QString &busAddress, Settings settings);
    ~FakeShortcutsPortal() override;

    Seen seen() const;
    // Activated (down) or Deactivated of the session's shortcut `id`.
    void press(const QString &id, bool down);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QThread m_thread;
    QString m_name;
    QDBusConnection m_bus;
    Settings m_settings;
    mutable QMutex m_mutex;
    Seen m_seen;
};
