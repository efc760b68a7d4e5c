#include "SingleInstance.h"

#include "InstanceLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

// ":0", ":0.0" and "unix:0" are one display: keep the host and the display number only.
QString displayKey() {
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("nodisplay");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (dot > colon)
        display.truncate(dot);
    if (display.startsWith(QLatin1String("unix:")))
        display.remove(0, 4);
    QString key;
    for (const QChar ch : display)
        key += (ch.isLetterOrNumber() || ch == QLatin1Char('-')) ? ch : QLatin1Char('_');
    return key;
}

// The user's runtime folder, or a folder of our own in the temporary folder that nobody else
// owns (anyone could create files there under our names otherwise).
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/orvanta-capturo-%1").arg(getuid());
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo info(own);
    if (!info.isDir() || info.ownerId() != getuid())
        return {};
    return own;
}

constexpr int ConnectAttempts = 8;
constexpr int ConnectTimeoutMs = 100;
// A command that finds no socket tries a little longer: a copy may be starting right now.
constexpr int CommandConnectAttempts = 3;

const QByteArray CommandPrefix = "command ";
const QByteArray DonePrefix = "done ";
const QByteArray RefusedPrefix = "refused ";

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

QString SingleInstance::basePath() {
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/orvanta-capturo-") + displayKey();
}

SingleInstance::Role SingleInstance::claim() {
    const QString base = basePath();
    if (base.isEmpty()) {
        std::fprintf(stderr, "orvanta-capturo: no private runtime folder; not checking for "
                             "another running copy\n");
        return Role::First;
    }
    const QString socketPath = base + QStringLiteral(".socket");
    m_lock = std::make_unique<InstanceLock>(base + QStringLiteral(".lock"));
    if (m_lock->tryLock()) {
        listen(socketPath);
        return Role::First;
    }
    const QString openError = m_lock->openError();
    m_lock.reset();
    if (!openError.isEmpty()) {
        // No lock file at all says nothing about another copy: hand over to one that answers,
        // else start without the check rather than refuse to run.
        if (sendShowWindow(socketPath))
            return Role::Second;
        std::fprintf(stderr,
                     "orvanta-capturo: cannot open %s.lock (%s); starting without the check "
                     "for another running copy\n",
                     qPrintable(base), qPrintable(openError));
        listen(socketPath);
        return Role::First;
    }
    // The lock's holder listens right after taking it; a start that comes in between gets a
    // few short tries, so it neither starts a second copy nor waits long.
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        if (sendShowWindow(socketPath))
            return Role::Second;
        QThread::msleep(ConnectTimeoutMs / 2);
    }
    std::fprintf(stderr, "orvanta-capturo: another copy runs on this display but does not "
                         "answer; ending\n");
    return Role::Second;
}

void SingleInstance::listen(const QString &socketPath) {
    // A socket file left by a copy that was killed answers nobody: we hold the lock, so it
    // is ours to replace.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        std::fprintf(stderr, "orvanta-capturo: cannot listen on %s: %s\n", qPrintable(socketPath),
                     qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection())
            readPeer(peer);
    });
}

void SingleInstance::readPeer(QLocalSocket *peer) {
    // A later start writes one line and hangs up at once: read on both signals. A command's
    // sender stays for the answer.
    auto drain = [this, peer] {
        while (peer->canReadLine()) {
            const QByteArray line = peer->readLine().trimmed();
            if (line == QByteArray::number(ShowWindowMessage)) {
                emit showWindowRequested();
            } else if (line.startsWith(CommandPrefix)) {
                const QString name = QString::fromUtf8(line.mid(CommandPrefix.size()));
                QPointer<QLocalSocket> sender(peer);
                emit commandReceived(name, [sender](bool done, const QString &text) {
                    if (!sender)
                        return;
                    QString oneLine = text;
                    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
                    sender->write((done ? DonePrefix : RefusedPrefix) + oneLine.toUtf8() + '\n');
                    // Leaves once the answer is written.
                    sender->disconnectFromServer();
                });
            }
        }
    };
    connect(peer, &QLocalSocket::readyRead, this, drain);
    connect(peer, &QLocalSocket::disconnected, this, drain);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    drain();
}

SingleInstance::CommandAnswer SingleInstance::sendCommand(const QString &name,
                                                          int answerTimeoutMs) {
    using Outcome = CommandAnswer::Outcome;
    const QString base = basePath();
    if (base.isEmpty())
        return {Outcome::NoCopy, QStringLiteral("no private runtime folder to find it in")};
    QLocalSocket socket;
    for (int attempt = 0; attempt < CommandConnectAttempts; ++attempt) {
        socket.connectToServer(base + QStringLiteral(".socket"));
        if (socket.waitForConnected(ConnectTimeoutMs))
            break;
        QThread::msleep(ConnectTimeoutMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return {Outcome::NoCopy, QStringLiteral("Orvanta Capturo is not running on this display")};
    socket.write(CommandPrefix + name.toUtf8() + '\n');
    QElapsedTimer clock;
    clock.start();
    while (!socket.canReadLine()) {
        const qint64 left = answerTimeoutMs - clock.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState)
            break;
        socket.waitForReadyRead(static_cast<int>(left));
    }
    if (!socket.canReadLine())
        return {Outcome::NoAnswer,
                socket.state() == QLocalSocket::ConnectedState
                    ? QStringLiteral("the running copy did not answer in %1 s")
                          .arg(answerTimeoutMs / 1000)
                    : QStringLiteral("the running copy does not take commands (an older "
                                     "version?)")};
    const QByteArray answer = socket.readLine().trimmed();
    if (answer.startsWith(DonePrefix))
        return {Outcome::Done, QString::fromUtf8(answer.mid(DonePrefix.size()))};
    if (answer.startsWith(RefusedPrefix))
        return {Outcome::Refused, QString::fromUtf8(answer.mid(RefusedPrefix.size()))};
    return {Outcome::NoAnswer, QStringLiteral("the running copy gave no answer it could read")};
}

bool SingleInstance::sendShowWindow(const QString &socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(QByteArray::number(ShowWindowMessage) + '\n');
    const bool sent = socket.waitForBytesWritten(ConnectTimeoutMs * 5);
    socket.disconnectFromServer();
    return sent;
}
