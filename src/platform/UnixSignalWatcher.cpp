/*
 * Carries signals from the handler to the event loop through one pipe shared by the whole process.
 * catchEarly and the constructor both open it on first use and install the same handler, so bytes
 * written before the watcher exists wait there until readPipe emits them.
 */
#include "UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int sig) {
    // The handler may interrupt code that is about to read errno, so the write must not change it.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1); // async-signal-safe
    errno = saved;
}

bool openPipe() {
    if (g_pipe[0] >= 0)
        return true;
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the loop in readPipe
    // ends once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0)
        return true;
    std::perror("UnixSignalWatcher: pipe");
    return false;
}

bool catchSignal(int sig) {
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(sig, &sa, nullptr) == 0;
}
} // namespace

void UnixSignalWatcher::catchEarly(std::initializer_list<int> watched) {
    if (!openPipe())
        return;
    for (int sig : watched)
        catchSignal(sig);
}

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> watched, QObject *parent)
    : QObject(parent) {
    if (!openPipe())
        return;
    // Signals caught before this watcher existed are still in the pipe: the notifier reports
    // them as soon as the event loop runs.
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
    for (int sig : watched) {
        if (m_count >= int(std::size(m_watched)))
            break;
        if (catchSignal(sig))
            m_watched[m_count++] = sig;
    }
}

UnixSignalWatcher::~UnixSignalWatcher() {
    // Later signals get their default action again, which for SIGTERM ends the process.
    for (int i = 0; i < m_count; ++i)
        std::signal(m_watched[i], SIG_DFL);
}

void UnixSignalWatcher::readPipe() {
    unsigned char buf[64];
    ssize_t n;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit signalReceived(int(buf[i]));
}
