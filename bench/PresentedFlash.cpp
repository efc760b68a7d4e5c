/*
 * Sends newline-ended commands over a stream socket it owns and parses the answers that come back.
 * Each answer carries its flash number, and bytes without a newline yet wait in m_pending for a
 * later reports() call.
 */
#include "PresentedFlash.h"

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

PresentedFlash::PresentedFlash(int socket) : m_fd(socket) {}

PresentedFlash::~PresentedFlash() {
    if (m_fd >= 0)
        close(m_fd);
}

bool PresentedFlash::send(const std::string &line) {
    // MSG_NOSIGNAL: a window that died is an error to report, not a reason to die of SIGPIPE.
    return ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
}

bool PresentedFlash::show(int n) {
    return send("on " + std::to_string(n) + "\n");
}

bool PresentedFlash::hide() {
    return send("off\n");
}

std::vector<PresentedFlash::Report> PresentedFlash::reports() {
    char buffer[4096];
    ssize_t got;
    while ((got = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        m_pending.append(buffer, size_t(got));
    std::vector<Report> out;
    size_t end;
    // A read may end inside a line: "shown 3 51" stays pending until "00" and a newline arrive,
    // then gives {3, 5100}.
    while ((end = m_pending.find('\n')) != std::string::npos) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        int n = 0;
        long long us = 0;
        if (std::sscanf(line.c_str(), "shown %d %lld", &n, &us) == 2 && us > 0)
            out.push_back({n, us});
        else if (std::sscanf(line.c_str(), "lost %d", &n) == 1)
            out.push_back({n, -1});
    }
    return out;
}
