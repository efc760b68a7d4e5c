#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class InstanceLock;
class QLocalServer;
class QLocalSocket;

// One running copy per user and X display.
//
// The first start takes a lock file and listens on a local socket beside it, both in the
// user's runtime folder and named after the display. A later start finds the lock taken,
// connects, sends the show-window message and ends. The lock is the kernel's (released when
// the process ends in any way) and the socket file is replaced by whoever holds the lock, so
// a crash or kill -9 of the first copy leaves nothing that stops the next start.
//
// The same socket carries commands (`orvanta-capturo --toggle`): the sender writes
// "command NAME", the running copy answers one line, "done TEXT" or "refused TEXT", once the
// command's outcome is known, and the sender waits for it.
// UI thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The message a second start sends to the first.
    static constexpr int ShowWindowMessage = 1126;

    enum class Role { First, Second };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides which copy this is. First: from now on the copy listens for later starts.
    // Second: the first copy has been sent the show-window message; this one should end.
    // Reads no settings file.
    Role claim();

    // Where the lock and the socket live, without extension: the runtime folder (or a private
    // folder in the temporary folder) + "orvanta-capturo-" + the display name.
    static QString basePath();

    // The answer to a command, from the running copy's side: (done, one line of text). Once;
    // a sender that has gone meanwhile is not an error.
    using Reply = std::function<void(bool done, const QString &text)>;

    // Sends a command to the copy running on this display and waits (up to `answerTimeoutMs`)
    // for its answer.
    struct CommandAnswer {
        enum class Outcome { Done, Refused, NoCopy, NoAnswer };
        Outcome outcome = Outcome::NoCopy;
        QString text;
    };
    static CommandAnswer sendCommand(const QString &name, int answerTimeoutMs = 30000);

signals:
    // A later start asked to show the main window (message 1126).
    void showWindowRequested();
    // Another process sent a command; answer it through `reply` (now or later).
    void commandReceived(const QString &name, const SingleInstance::Reply &reply);

private:
    void readPeer(QLocalSocket *peer);
    void listen(const QString &socketPath);
    static bool sendShowWindow(const QString &socketPath);

    std::unique_ptr<InstanceLock> m_lock;
    QLocalServer *m_server = nullptr;
};
