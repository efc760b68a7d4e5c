#include "ThreadPriority.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const char *const kRtkitService = "org.freedesktop.RealtimeKit1";
const char *const kRtkitPath = "/org/freedesktop/RealtimeKit1";

int niceOf(pid_t tid) {
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, id_t(tid));
    return errno ? 0 : n;
}

// RealtimeKit sets the nice level of a thread of the calling process (found by the bus's
// credentials of this connection) within its own floor, MinNiceLevel.
bool askRealtimeKit(pid_t tid, int nice, std::string &why) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        why = "no system bus";
        return false;
    }
    QDBusInterface rtkit(kRtkitService, kRtkitPath, kRtkitService, bus);
    if (!rtkit.isValid()) {
        why = "no RealtimeKit";
        return false;
    }
    const QVariant floor = rtkit.property("MinNiceLevel");
    if (floor.isValid())
        nice = std::max(nice, floor.toInt());
    const QDBusMessage reply =
        rtkit.call(QStringLiteral("MakeThreadHighPriority"), QVariant::fromValue(qulonglong(tid)),
                   QVariant::fromValue(qint32(nice)));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        why = "RealtimeKit refused: " + reply.errorMessage().toStdString();
        return false;
    }
    return true;
}
} // namespace

ThreadPriorityResult raiseThisThreadPriority(int nice) {
    ThreadPriorityResult r;
    const pid_t tid = gettid();
    r.nice = niceOf(tid);
    if (const char *off = std::getenv("CAPTURO_NORMAL_PRIORITY"); off && *off && *off != '0') {
        r.how = "left normal (CAPTURO_NORMAL_PRIORITY)";
        return r;
    }
    if (r.nice <= nice) {
        r.raised = true;
        r.how = "already";
        return r;
    }
    // Linux keeps a nice level per thread: PRIO_PROCESS with a thread id changes that thread only.
    if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0) {
        r.raised = true;
        r.nice = niceOf(tid);
        r.how = "kernel";
        return r;
    }
    std::string why;
    if (askRealtimeKit(tid, nice, why)) {
        const int before = r.nice;
        r.nice = niceOf(tid);
        r.raised = r.nice < before;
        r.how = "RealtimeKit";
        return r;
    }
    r.how = why;
    return r;
}
