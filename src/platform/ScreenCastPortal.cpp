/*
 * Drives the desktop portal's screen sharing as a chain of D-Bus requests, one at a time. open
 * checks the bus and the portal and sends CreateSession; the answer to a request arrives in
 * onResponse, which picks the next step by m_step, until finishStart stores the streams and the
 * PipeWire descriptor and emits started. Failures go through fail, which resets the object with
 * close before it emits failed. m_step must therefore be set before a request is sent, and a new
 * open first ends the session before it.
 */
#include "ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <unistd.h>

namespace {
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString CastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// SelectSources' values (the portal's documentation).
constexpr uint SourceMonitor = 1;
constexpr uint CursorHidden = 1, CursorEmbedded = 2;
constexpr uint PersistUntilRevoked = 2;
constexpr uint ResponseCancelled = 1;
// How long an answer may follow the end of its session.
constexpr int kLateAnswerMs = 2000;

const QString NoBus = QStringLiteral(
    "Screen capture on a Wayland desktop goes through the desktop portal on the D-Bus session "
    "bus, and there is no session bus (DBUS_SESSION_BUS_ADDRESS).");
const QString NoPortal =
    QStringLiteral("Screen capture on a Wayland desktop needs the desktop portal "
                   "(xdg-desktop-portal), which is not running or not installed.");
const QString NoScreenCast = QStringLiteral(
    "The desktop portal offers no screen capture (org.freedesktop.portal.ScreenCast): install "
    "the portal of your desktop (xdg-desktop-portal-gnome, xdg-desktop-portal-kde or "
    "xdg-desktop-portal-wlr).");
const QString Refused = QStringLiteral("The desktop did not allow screen capture.");

// Sessions and requests draw from the same counter, so their tokens differ: the first open uses 1
// for the session and 2 for CreateSession, then 3 for SelectSources and 4 for Start.
unsigned s_counter = 0; // request and session names, UI thread

QDBusConnection bus() {
    return QDBusConnection::sessionBus();
}

// The stream list of Start's answer: a(ua{sv}), "position" and "size" each (ii).
QList<ScreenCastStream> parseStreams(const QVariant &value) {
    QList<ScreenCastStream> out;
    // An answer without the list gives an empty result, which finishStart reports as a failure.
    if (!value.canConvert<QDBusArgument>())
        return out;
    // The const matters: on a const QDBusArgument beginStructure reads, on a non-const one it
    // starts writing.
    const QDBusArgument arg = value.value<QDBusArgument>();
    const auto pair = [](const QVariant &v) {
        QPoint p;
        if (v.canConvert<QDBusArgument>()) {
            const QDBusArgument a = v.value<QDBusArgument>();
            int x = 0, y = 0;
            a.beginStructure();
            a >> x >> y;
            a.endStructure();
            p = {x, y};
        }
        return p;
    };
    arg.beginArray();
    while (!arg.atEnd()) {
        ScreenCastStream s;
        QVariantMap props;
        arg.beginStructure();
        arg >> s.node >> props;
        arg.endStructure();
        const QPoint size = pair(props.value(QStringLiteral("size")));
        // A missing size reads as 0,0 and leaves the rectangle null; a missing position counts as
        // 0,0. Position 1920,0 with size 2560,1440 gives a rectangle 2560 wide and 1440 high at x
        // 1920.
        if (size.x() > 0 && size.y() > 0)
            s.rect =
                QRect(pair(props.value(QStringLiteral("position"))), QSize(size.x(), size.y()));
        out.push_back(s);
    }
    arg.endArray();
    return out;
}
} // namespace

ScreenCastPortal::ScreenCastPortal(QString tokenFile, QObject *parent)
    : ScreenCast(parent), m_tokenFile(std::move(tokenFile)) {}

ScreenCastPortal::~ScreenCastPortal() {
    close();
}

// The portal builds request paths from the caller's unique bus name, without the colon and with
// underscores for dots: ":1.42" becomes "1_42". request needs the same form to know the path
// before it calls.
QString ScreenCastPortal::senderPart() const {
    QString s = bus().baseService();
    if (s.startsWith(QLatin1Char(':')))
        s.remove(0, 1);
    return s.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Failures found here emit failed before open returns, so the caller has to connect its slots
// beforehand. The service checks and the cursor query block until the bus or the portal answers.
void ScreenCastPortal::open(bool withPointer) {
    close();
    m_withPointer = withPointer;
    if (!bus().isConnected())
        return fail(NoBus);
    if (!bus().interface()->isServiceRegistered(Service).value()) {
        // a portal installed but not running is started by the bus
        if (!bus().interface()->activatableServiceNames().value().contains(Service))
            return fail(NoPortal);
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << CastInterface << QStringLiteral("AvailableCursorModes");
    // The query has a second use: it makes the bus start a portal that is not running yet, and an
    // error other than a missing service is taken as a portal without ScreenCast.
    const QDBusMessage modes = bus().call(get);
    if (modes.type() != QDBusMessage::ReplyMessage) {
        const QString name = modes.errorName();
        if (name.endsWith(QLatin1String("ServiceUnknown")) ||
            name.endsWith(QLatin1String("NameHasNoOwner")))
            return fail(NoPortal);
        return fail(NoScreenCast);
    }
    m_cursorModes = modes.arguments().value(0).value<QDBusVariant>().variant().toUInt();
    m_step = Step::CreateSession;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"),
                   QStringLiteral("capturo%1_%2").arg(::getpid()).arg(++s_counter));
    if (!request(QStringLiteral("CreateSession"), {}, options))
        return;
}

// Returns false only after fail has run, so callers need no error handling of their own. True
// means that the portal accepted the call; the outcome comes later, in onResponse.
bool ScreenCastPortal::request(const QString &method, QList<QVariant> args, QVariantMap options) {
    // Unique in the process: the desktop may still hold an earlier object of the same name.
    const QString token = QStringLiteral("capturo%1_%2").arg(::getpid()).arg(++s_counter);
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call: the answer may come at once.
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(), token);
    bus().connect(Service, m_requestPath, RequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, CastInterface, method);
    args.push_back(options);
    call.setArguments(args);
    const QDBusMessage reply = bus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        unwatchRequest();
        fail(QStringLiteral("The desktop portal refused screen capture (%1: %2).")
                 .arg(method, reply.errorMessage()));
        return false;
    }
    // Portals before version 0.9 chose their own request path.
    const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // The first subscription would not fire for another path, so it is swapped for one on the path
    // the portal returned.
    if (!path.isEmpty() && path != m_requestPath) {
        unwatchRequest();
        m_requestPath = path;
        bus().connect(Service, m_requestPath, RequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    return true;
}

void ScreenCastPortal::unwatchRequest() {
    if (m_requestPath.isEmpty())
        return;
    bus().disconnect(Service, m_requestPath, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void ScreenCastPortal::onResponse(uint code, const QVariantMap &results) {
    // Dropped first, because the next step stores its own path in m_requestPath; dropping it
    // afterwards would cut off the new request.
    unwatchRequest();
    // Code 1 is reported as a refusal by the user; other non-zero codes are errors, where the
    // message names only Start and sums up the two earlier steps.
    if (code == ResponseCancelled)
        return fail(Refused, true);
    if (code != 0)
        return fail(QStringLiteral("The desktop could not start screen capture (the portal "
                                   "answered %1 at %2).")
                        .arg(code)
                        .arg(m_step == Step::Start ? QStringLiteral("Start")
                                                   : QStringLiteral("its set-up")));
    switch (m_step) {
    case Step::CreateSession:
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty())
            return fail(QStringLiteral("The desktop portal opened no screen capture session."));
        bus().connect(Service, m_session, SessionInterface, QStringLiteral("Closed"), this,
                      SLOT(onSessionClosed(QVariantMap)));
        return selectSources();
    case Step::SelectSources:
        return startCast();
    case Step::Start:
        return finishStart(results);
    default:
        return;
    }
}

void ScreenCastPortal::selectSources() {
    m_step = Step::SelectSources;
    // The pointer as asked where the desktop can; otherwise the mode it has (the frames then
    // show the pointer, or not, whatever the setting says).
    const uint want = m_withPointer ? CursorEmbedded : CursorHidden;
    uint mode = want;
    // A mask of 2 with the pointer unwanted gives mode 2, and a mask of 1 with it wanted gives 1.
    // A mask of 4 offers neither, so mode ends at 0 and the option is left out. A mask of 0 tells
    // nothing and keeps the wish.
    if (m_cursorModes && !(m_cursorModes & want))
        mode = (m_cursorModes & CursorEmbedded) ? CursorEmbedded : CursorHidden;
    if (m_cursorModes && !(m_cursorModes & mode))
        mode = 0;
    // Set from the mode chosen, not from m_withPointer, so pointerEmbedded stays right when the
    // desktop lacks the wanted mode.
    m_pointerEmbedded = mode == CursorEmbedded;
    QVariantMap options;
    options.insert(QStringLiteral("types"), SourceMonitor);
    options.insert(QStringLiteral("multiple"), true);
    if (mode)
        options.insert(QStringLiteral("cursor_mode"), mode);
    options.insert(QStringLiteral("persist_mode"), PersistUntilRevoked);
    QFile token(m_tokenFile);
    if (!m_tokenFile.isEmpty() && token.open(QIODevice::ReadOnly)) {
        const QString t = QString::fromUtf8(token.readAll()).trimmed();
        if (!t.isEmpty())
            options.insert(QStringLiteral("restore_token"), t);
    }
    request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))},
            options);
}

void ScreenCastPortal::startCast() {
    m_step = Step::Start;
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()},
            {});
}

void ScreenCastPortal::finishStart(const QVariantMap &results) {
    m_streams = parseStreams(results.value(QStringLiteral("streams")));
    if (m_streams.isEmpty())
        return fail(QStringLiteral("The desktop shares no monitor."));
    // A token is used once: the desktop hands out a new one each time.
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty() && !m_tokenFile.isEmpty()) {
        QDir().mkpath(QFileInfo(m_tokenFile).absolutePath());
        // QSaveFile replaces the old token only on commit, so a failed write leaves the earlier
        // file whole. A failure here may cost the user another question but does not stop the
        // capture.
        QSaveFile f(m_tokenFile);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(token.toUtf8());
            if (!f.commit())
                qWarning("capturo: cannot keep the screen capture permission in %s",
                         qPrintable(m_tokenFile));
        }
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, CastInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    const QDBusMessage reply = bus().call(call);
    const auto fd = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (reply.type() != QDBusMessage::ReplyMessage || !fd.isValid())
        return fail(QStringLiteral("The desktop portal gave no PipeWire connection (%1).")
                        .arg(reply.errorMessage()));
    // The reply's descriptor object closes its own descriptor when it goes out of scope. The
    // duplicate is ours and lasts until takePipeWireFd hands it over or close closes it.
    m_fd = ::dup(fd.fileDescriptor());
    m_step = Step::Running;
    emit started();
}

// Forgetting the descriptor here keeps close from closing one that the caller now owns.
int ScreenCastPortal::takePipeWireFd() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void ScreenCastPortal::onSessionClosed(const QVariantMap &) {
    m_session.clear(); // gone already: nothing to close
    if (m_step == Step::Running) {
        close();
        emit closedByDesktop();
        return;
    }
    // During the set-up the answer to the pending request follows (a declined question closes
    // the session first); should it not come, the session's end is the answer.
    QTimer::singleShot(kLateAnswerMs, this, [this, step = m_step] {
        if (m_step == step && m_step != Step::Idle && m_step != Step::Running)
            fail(QStringLiteral("The desktop ended the screen capture session."));
    });
}

// Cleans up first, so a slot connected to failed finds the object idle and can call open again.
void ScreenCastPortal::fail(const QString &message, bool refused) {
    close();
    emit failed(message, refused);
}

// Can be called in any step and more than once; it emits nothing and leaves the object ready for
// the next open.
void ScreenCastPortal::close() {
    unwatchRequest();
    if (!m_session.isEmpty()) {
        // Unsubscribed before Close is sent, so that our own ending does not come back as one by
        // the desktop.
        bus().disconnect(Service, m_session, SessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QVariantMap)));
        bus().call(QDBusMessage::createMethodCall(Service, m_session, SessionInterface,
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_session.clear();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_streams.clear();
    m_step = Step::Idle;
}
