#include "ThreadPriority.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sched.h>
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

bool isRealtime(pid_t tid) {
    const int p = sched_getscheduler(tid);
    return p >= 0 &&
           ((p & ~SCHED_RESET_ON_FORK) == SCHED_RR || (p & ~SCHED_RESET_ON_FORK) == SCHED_FIFO);
}

// SIGXCPU at the soft RLIMIT_RTTIME: the thread that ran too long without blocking goes back to
// the ordinary class (the kernel signals the running thread), so the hard limit's SIGKILL never
// comes. sched_setscheduler is a plain system call, safe in a handler.
void backToOrdinary(int) {
    const sched_param p{0};
    sched_setscheduler(0, SCHED_OTHER, &p);
}

// RealtimeKit grants a real-time class only to a process whose RLIMIT_RTTIME is within its
// ceiling; the kernel needs it as the guard against a runaway real-time thread.
void limitRealtimeRun() {
    static const bool once = [] {
        rlimit rl{};
        if (getrlimit(RLIMIT_RTTIME, &rl) == 0 &&
            (rl.rlim_max == RLIM_INFINITY || rl.rlim_max > rlim_t(kRealtimeBudgetUs))) {
            rl.rlim_cur = rlim_t(kRealtimeBudgetUs) * 3 / 4;
            rl.rlim_max = rlim_t(kRealtimeBudgetUs);
            setrlimit(RLIMIT_RTTIME, &rl);
        }
        struct sigaction sa {};
        sa.sa_handler = backToOrdinary;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGXCPU, &sa, nullptr);
        return true;
    }();
    (void)once;
}

// One call on RealtimeKit (it finds this process by the bus connection's credentials); false
// with `why` when there is no daemon or it refused.
bool askRealtimeKit(const char *method, pid_t tid, int value, const char *limitProperty,
                    bool limitIsFloor, std::string &why) {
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
    const QVariant limit = rtkit.property(limitProperty);
    if (limit.isValid())
        value = limitIsFloor ? std::max(value, limit.toInt()) : std::min(value, limit.toInt());
    const QVariant arg =
        limitIsFloor ? QVariant::fromValue(qint32(value)) : QVariant::fromValue(quint32(value));
    const QDBusMessage reply =
        rtkit.call(QString::fromLatin1(method), QVariant::fromValue(qulonglong(tid)), arg);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        why = "RealtimeKit refused: " + reply.errorMessage().toStdString();
        return false;
    }
    return true;
}
} // namespace

ThreadPriorityResult raiseThisThreadPriority() {
    ThreadPriorityResult r;
    const pid_t tid = gettid();
    r.nice = niceOf(tid);
    if (const char *off = std::getenv("CAPTURO_NORMAL_PRIORITY"); off && *off && *off != '0') {
        r.how = "left normal (CAPTURO_NORMAL_PRIORITY)";
        return r;
    }
    const int before = r.nice;
    auto done = [&](const char *how) {
        r.realtime = isRealtime(tid);
        r.nice = niceOf(tid);
        // a daemon may grant less than asked (its floor), still above ordinary threads
        r.raised = r.realtime || r.nice < before || r.nice <= kStreamThreadNice;
        r.how = how;
        return r;
    };
    if (isRealtime(tid))
        return done("already");

    limitRealtimeRun();
    const sched_param rt{kStreamThreadRealtimePriority};
    if (sched_setscheduler(tid, SCHED_RR | SCHED_RESET_ON_FORK, &rt) == 0)
        return done("kernel, real-time");
    std::string why;
    if (askRealtimeKit("MakeThreadRealtime", tid, kStreamThreadRealtimePriority,
                       "MaxRealtimePriority", false, why) &&
        isRealtime(tid))
        return done("RealtimeKit, real-time");

    // Linux keeps a nice level per thread: PRIO_PROCESS with a thread id changes that thread only.
    if (r.nice <= kStreamThreadNice)
        return done("already");
    if (setpriority(PRIO_PROCESS, id_t(tid), kStreamThreadNice) == 0)
        return done("kernel, nice");
    if (askRealtimeKit("MakeThreadHighPriority", tid, kStreamThreadNice, "MinNiceLevel", true,
                       why) &&
        niceOf(tid) < r.nice)
        return done("RealtimeKit, nice");
    r.how = why;
    return r;
}
