/*
 * Starts a private bus daemon and puts a virtual D-Bus object on it that answers GlobalShortcuts
 * calls as its settings say. A client's call reaches handleMessage on the worker thread, is noted
 * in m_seen under the mutex and gets a method reply, followed by a Response signal. The test's
 * thread reads a copy of those notes through seen() and sends key signals with press(), which
 * takes the session path that a successful CreateSession left there. The bus must therefore be up
 * before the portal is built, and a session must exist before press().
 */
#include "FakeShortcutsPortal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr char DesktopPath[] = "/org/freedesktop/portal/desktop";
constexpr char Interface[] = "org.freedesktop.portal.GlobalShortcuts";

// The portal's object paths for a caller: its unique name without ':' and with '_' for '.'.
QString handlePath(const char *kind, const QString &sender, const QString &token) {
    // ":1.42" becomes "1_42", so a request with token "t1" gets
    // /org/freedesktop/portal/desktop/request/1_42/t1.
    QString who = sender.mid(1);
    who.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2/%3/%4")
        .arg(QLatin1String(DesktopPath), QLatin1String(kind), who, token);
}

QVariantMap mapOf(const QVariant &value) {
    // A map nested in a message arrives still marshalled, as a QDBusArgument. A missing argument
    // is an invalid QVariant and ends as an empty map below.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// A value that is not a QDBusArgument, such as an absent option, gives an empty list.
PortalShortcutList shortcutsOf(const QVariant &value) {
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    return list;
}
} // namespace

PrivateBus::PrivateBus() {
    static int count = 0;
    // Process id and counter keep the names apart: the second bus of process 4321 uses
    // capturo-bus-4321-2.conf.
    m_config = QStringLiteral("%1/capturo-bus-%2-%3.conf")
                   .arg(QDir::tempPath())
                   .arg(QCoreApplication::applicationPid())
                   .arg(++count);
    QFile conf(m_config);
    if (conf.open(QIODevice::WriteOnly))
        conf.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes the text to disk before the daemon reads it.
    conf.close();
    // With --nofork the daemon stays the child that the destructor can end; --print-address=1
    // makes it write its address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + m_config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // If the daemon fails to start or prints nothing in time, the address stays empty.
    if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(10000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    QFile::remove(m_config);
}

// The object's own address in the connection name gives portals that are alive together separate
// connections.
FakeShortcutsPortal::FakeShortcutsPortal(const QString &busAddress, Settings settings)
    : m_name(QStringLiteral("fake-portal-%1").arg(quintptr(this))),
      m_bus(QDBusConnection::connectToBus(busAddress, m_name)), m_settings(settings) {
    // QtDBus needs both types registered to marshal the shortcut list into a Response.
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<PortalShortcutList>();
    // SubPath also brings in calls to paths below the desktop object, which is how Close on a
    // session path arrives.
    m_bus.registerVirtualObject(QLatin1String(DesktopPath), this, QDBusConnection::SubPath);
    m_thread.start();
    moveToThread(&m_thread);
    // The name is claimed last, so a client that sees the service finds the object registered and
    // its thread started.
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeShortcutsPortal::~FakeShortcutsPortal() {
    // Calls are cut off first, then the thread is stopped and waited for, because destroying a
    // running QThread aborts the program.
    m_bus.unregisterObject(QLatin1String(DesktopPath), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(m_name);
    m_thread.quit();
    m_thread.wait();
}

FakeShortcutsPortal::Seen FakeShortcutsPortal::seen() const {
    QMutexLocker lock(&m_mutex);
    return m_seen;
}

void FakeShortcutsPortal::press(const QString &id, bool down) {
    // seen() holds the mutex just for the copy, not during the send. Before a successful
    // CreateSession the path is empty, which is no valid object path.
    const QString session = seen().session;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(DesktopPath), QLatin1String(Interface),
        down ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(1000) << QVariantMap();
    m_bus.send(signal);
}

QString FakeShortcutsPortal::introspect(const QString &) const {
    return {};
}

// Returning false leaves it to QtDBus to answer the caller with an error.
bool FakeShortcutsPortal::handleMessage(const QDBusMessage &message,
                                        const QDBusConnection &connection) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
        // The property name is not looked at: any property of the interface reads as 1.
        if (m_settings.hasInterface && args.value(0).toString() == QLatin1String(Interface))
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        else
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("No such interface")));
        return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
        member == QLatin1String("Close")) {
        QMutexLocker lock(&m_mutex);
        // Noted before the reply goes out, so a client whose Close has returned finds it in
        // seen().
        m_seen.closedSessions << message.path();
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() != QLatin1String(Interface) || !m_settings.hasInterface)
        return false;

    // CreateSession(a{sv} options) and BindShortcuts(o session, a(sa{sv}), s, a{sv} options)
    // answer with a Request object whose Response signal follows.
    const QVariantMap options = mapOf(args.value(args.size() - 1));
    // The path follows from the caller's name and token, so a client can subscribe to Response
    // before it calls.
    const QString request =
        handlePath("request", message.service(), options.value("handle_token").toString());
    uint response = 0;
    QVariantMap results;
    {
        QMutexLocker lock(&m_mutex);
        if (member == QLatin1String("CreateSession")) {
            ++m_seen.createCalls;
            m_seen.createShortcuts = shortcutsOf(options.value(QStringLiteral("shortcuts")));
            response = m_settings.createResponse;
            // A refused call is still counted and its shortcuts kept, but it yields no session and
            // empty results.
            if (response == 0) {
                m_seen.session = handlePath("session", message.service(),
                                            options.value("session_handle_token").toString());
                results.insert(QStringLiteral("session_handle"), m_seen.session);
            }
        } else if (member == QLatin1String("BindShortcuts")) {
            ++m_seen.bindCalls;
            m_seen.boundShortcuts = shortcutsOf(args.value(1));
            response = m_settings.bindResponse;
            if (response == 0)
                results.insert(QStringLiteral("shortcuts"),
                               QVariant::fromValue(m_seen.boundShortcuts));
        } else {
            return false;
        }
    }
    // The reply with the request path goes out before the Response signal, and both after the
    // mutex is released.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage signal = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    connection.send(signal);
    return true;
}
