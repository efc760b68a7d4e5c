/*
 * Offers the program's hot keys to the desktop's global shortcuts portal over D-Bus and passes
 * their presses and releases to the Deliver callback. The set-up calls are asynchronous and form a
 * chain: the constructor asks for the interface's version, onVersion() opens a session once a list
 * is there, and onResponse() binds the list to it. A later setShortcuts() binds again in the same
 * session. Signals then reach keyEvent(), which maps a shortcut id back to its entry in
 * m_shortcuts. Failures in the chain go through fail(), after which the object stays out of use.
 */
#include "PortalShortcuts.h"

#include "PortalTrigger.h"
#include "VirtualKeyMap.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr char Service[] = "org.freedesktop.portal.Desktop";
constexpr char DesktopPath[] = "/org/freedesktop/portal/desktop";
constexpr char Interface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char RequestInterface[] = "org.freedesktop.portal.Request";
constexpr char SessionInterface[] = "org.freedesktop.portal.Session";
// KDE names the program's shortcut group after the session's token when the program has no
// application id, and keeps the user's own keys under that name: the same token every time.
constexpr char SessionToken[] = "orvanta_capturo";
// The desktop may show the user a dialog before it answers; the call itself answers at once.
constexpr int CallTimeoutMs = 10000;

// a(sa{sv}): the shortcuts, each an id and its properties.
using ShortcutList = QList<std::pair<QString, QVariantMap>>;

// A session handle can come as an object path or as a plain string. Both are brought to the same
// text, so that keyEvent() can compare a signal's handle with m_session.
QString objectPath(const QVariant &value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

std::string comboText(uint8_t code, uint8_t modifierSet) {
    std::string text;
    if (modifierSet & 1)
        text += "Ctrl + ";
    if (modifierSet & 2)
        text += "Alt + ";
    if (modifierSet & 4)
        text += "Shift + ";
    return text + VirtualKeyMap::usName(code);
}

} // namespace

// Qt keeps connections by name and would hand back the existing one for a name in use, so the
// counter gives each object its own connection to close. After a failed attempt the name still has
// to be taken out of Qt's list.
std::unique_ptr<PortalShortcuts> PortalShortcuts::open(Deliver deliver, Unavailable unavailable) {
    static int connections = 0;
    const QString name = QStringLiteral("zHook-portal-%1").arg(++connections);
    // The session bus as the environment names it now (D-Bus itself reads the variable once a
    // process).
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                              : QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return nullptr;
    }
    return std::unique_ptr<PortalShortcuts>(
        new PortalShortcuts(bus, name, std::move(deliver), std::move(unavailable)));
}

PortalShortcuts::PortalShortcuts(QDBusConnection bus, QString connectionName, Deliver deliver,
                                 Unavailable unavailable)
    : m_bus(std::move(bus)), m_connectionName(std::move(connectionName)),
      m_deliver(std::move(deliver)), m_unavailable(std::move(unavailable)) {
    // Qt can put the list into a message only once its types are registered, the pair as well as
    // the list of pairs, so this comes before the first call that carries shortcuts.
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<ShortcutList>();
    m_bus.connect(Service, DesktopPath, Interface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(Service, DesktopPath, Interface, QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusMessage)));
    // Whether the portal has the interface at all: its version property.
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QString::fromLatin1(Interface) << QStringLiteral("version");
    // The watcher is a child of this object, so an answer that comes after the object's end calls
    // nothing.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalShortcuts::onVersion);
}

PortalShortcuts::~PortalShortcuts() {
    if (!m_session.isEmpty()) {
        // Blocking, but the portal answers Close at once; the desktop's list of active
        // shortcuts must not outlive recorder mode.
        m_bus.call(QDBusMessage::createMethodCall(Service, m_session, SessionInterface,
                                                  QStringLiteral("Close")),
                   QDBus::Block, 2000);
    }
    m_bus.disconnect(Service, DesktopPath, Interface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(Service, DesktopPath, Interface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
    // Closing the connection also ends a session whose CreateSession is still unanswered.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Stores the list and then acts by state. Before the version answer it just waits, and onVersion()
// goes on from m_haveList. While a session is being opened it also waits, because onResponse()
// binds whatever m_shortcuts holds by then. With an open session the new list is bound at once.
void PortalShortcuts::setShortcuts(std::vector<Shortcut> shortcuts) {
    m_shortcuts = std::move(shortcuts);
    m_haveList = true;
    if (m_failed || !m_interfaceFound)
        return;
    if (m_session.isEmpty()) {
        if (m_sessionRequest.isEmpty())
            createSession();
    } else {
        bind();
    }
}

// It matters only whether the call succeeded; the version number itself is not read.
void PortalShortcuts::onVersion(QDBusPendingCallWatcher *call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        fail("the desktop portal offers no global shortcuts (" +
             reply.error().message().toStdString() + ")");
        return;
    }
    m_interfaceFound = true;
    if (m_haveList)
        createSession();
}

// Sends a portal method that answers through a Request object and returns that object's path, by
// which onResponse() tells the answers apart. m_tokens goes up with each call, so no two requests
// of this connection share a path.
QString PortalShortcuts::request(const QString &method, QList<QVariant> arguments,
                                 QVariantMap options) {
    // The Request object's path follows from our unique name and the token we choose, so its
    // Response can be listened to before the call is sent.
    const QString token = QStringLiteral("capturo%1").arg(++m_tokens);
    // The portal builds the path from the unique name without its colon and with dots as
    // underscores: ":1.42" with the token "capturo1" ends in "request/1_42/capturo1".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(Service, path, RequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, Interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The direct reply is looked at just for errors, such as a timeout or an unknown method. The
    // outcome itself comes with the Response signal.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                if (w->isError())
                    fail("the desktop portal refused " + method.toStdString() + " (" +
                         w->error().message().toStdString() + ")");
            });
    return path;
}

QVariant PortalShortcuts::shortcutList() const {
    ShortcutList list;
    for (const Shortcut &s : m_shortcuts) {
        QVariantMap properties{{QStringLiteral("description"),
                                QString::fromStdString(PortalTrigger::description(s.slot))}};
        // A combination without a trigger text is still listed, just without a suggested key.
        const std::string trigger = PortalTrigger::trigger(s.code, s.modifierSet);
        if (!trigger.empty())
            properties.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(trigger));
        list.append({QString::fromStdString(PortalTrigger::shortcutId(s.slot)), properties});
    }
    return QVariant::fromValue(list);
}

// Here the list goes along as an option; bind() sends it again as an argument once the session is
// open.
void PortalShortcuts::createSession() {
    m_sessionRequest =
        request(QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), QString::fromLatin1(SessionToken)},
                 {QStringLiteral("shortcuts"), shortcutList()}});
}

void PortalShortcuts::bind() {
    m_bindRequest =
        request(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(m_session)), shortcutList(), QString()}, {});
}

void PortalShortcuts::onResponse(uint response, const QVariantMap &results,
                                 const QDBusMessage &message) {
    // A request answers once, so its signal is disconnected first, even when the object has failed
    // already. A path that matches neither stored one, such as that of a bind replaced by a newer
    // one, is then ignored.
    const QString path = message.path();
    m_bus.disconnect(Service, path, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    if (m_failed)
        return;
    if (path == m_sessionRequest) {
        m_sessionRequest.clear();
        // 0 is the portal's code for success. Other values, which include the user's cancelling,
        // end the use of the portal for this object.
        if (response != 0) {
            fail("the desktop did not open a global shortcuts session");
            return;
        }
        // The handle has to be stored before bind(), which puts m_session into its call.
        m_session = objectPath(results.value(QStringLiteral("session_handle")));
        bind();
    } else if (path == m_bindRequest) {
        m_bindRequest.clear();
        if (response != 0) {
            fail("the desktop did not accept the hot keys");
            return;
        }
        reportRefused(results);
    }
}

// Compares the ids the desktop bound with those asked for and names the missing ones on stderr. It
// changes no state, so the shortcuts that were accepted go on working.
void PortalShortcuts::reportRefused(const QVariantMap &results) const {
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    // Qt leaves a nested D-Bus type such as this list undecoded as a QDBusArgument, which has to
    // be read out with >>. If the answer has no such list, nothing is reported.
    if (!value.canConvert<QDBusArgument>())
        return;
    ShortcutList bound;
    value.value<QDBusArgument>() >> bound;
    for (const Shortcut &s : m_shortcuts) {
        const QString id = QString::fromStdString(PortalTrigger::shortcutId(s.slot));
        if (std::none_of(bound.begin(), bound.end(),
                         [&id](const auto &b) { return b.first == id; }))
            std::fprintf(stderr, "orvanta-capturo: the desktop did not take the hot key %s (%s)\n",
                         comboText(s.code, s.modifierSet).c_str(),
                         PortalTrigger::description(s.slot).c_str());
    }
}

void PortalShortcuts::onActivated(const QDBusMessage &message) {
    keyEvent(message, false);
}

void PortalShortcuts::onDeactivated(const QDBusMessage &message) {
    keyEvent(message, true);
}

// Handles both signals; the first two arguments are the session handle and the shortcut's id.
// Signals for another session, or with an id that fits no slot in the current list, are ignored.
void PortalShortcuts::keyEvent(const QDBusMessage &message, bool keyUp) {
    const QList<QVariant> args = message.arguments();
    if (m_failed || m_session.isEmpty() || args.size() < 2 || objectPath(args[0]) != m_session)
        return;
    const int slot = PortalTrigger::slotOfShortcutId(args[1].toString().toStdString());
    const auto shortcut = std::find_if(m_shortcuts.begin(), m_shortcuts.end(),
                                       [slot](const Shortcut &s) { return s.slot == slot; });
    if (shortcut == m_shortcuts.end())
        return;
    // One press per activation, as the X grabs drop auto-repeats.
    const auto active = std::find(m_active.begin(), m_active.end(), slot);
    // m_active holds the slots that are down. Two activations followed by one deactivation thus
    // give one press and one release, and a release without a press before it is dropped.
    if (!keyUp && active != m_active.end())
        return;
    if (keyUp) {
        if (active == m_active.end())
            return;
        m_active.erase(active);
    } else {
        m_active.push_back(slot);
    }
    // The code and modifiers come from the program's own list, so they stay the same when the user
    // has given the shortcut another key on the desktop.
    if (m_deliver)
        m_deliver(shortcut->code, keyUp, shortcut->modifierSet);
}

void PortalShortcuts::fail(const std::string &reason) {
    if (m_failed)
        return;
    // Set before the callback runs, so that the reason is reported once even if several pending
    // calls fail. Nothing here resets it: later lists are stored but not sent, and key signals are
    // ignored.
    m_failed = true;
    if (m_unavailable)
        m_unavailable(reason);
}
