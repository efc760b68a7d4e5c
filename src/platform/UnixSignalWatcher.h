#pragma once

#include <QObject>
#include <initializer_list>

class QSocketNotifier;

// Turns POSIX signals (SIGTERM, SIGINT, SIGHUP, ...) into a Qt signal on the UI thread, so the
// program can run its Stop path and finalise a recording before it ends. The handler only
// writes the signal number into a self-pipe; a QSocketNotifier reads it in the event loop.
//
//     UnixSignalWatcher w({SIGTERM, SIGINT, SIGHUP});
//     connect(&w, &UnixSignalWatcher::signalReceived, [&](int) { stop(); qApp->quit(); });
//
// Thread contract: create and use on the UI thread; one instance per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::initializer_list<int> watched, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    // Catches `watched` from the first moment of the program, before any watcher exists: a
    // signal that comes during start-up is kept and reported by the watcher created later,
    // once the event loop runs, instead of ending the program half-started (or being lost).
    static void catchEarly(std::initializer_list<int> watched);

signals:
    void signalReceived(int signalNumber);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
    int m_watched[16] = {};
    int m_count = 0;
};
