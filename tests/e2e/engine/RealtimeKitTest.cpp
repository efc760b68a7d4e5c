// The stream thread's priority through RealtimeKit, for a user the kernel refuses: a stand-in
// daemon on the test desktop's bus (given to the program as its system bus) does what the real
// one does, within its floor, and the thread then runs at that level.
#include "ThreadPriority.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {
class FakeRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MinNiceLevel READ minNiceLevel)
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
public:
    int minNiceLevel() const { return -10; }
    int maxRealtimePriority() const { return 20; }
    bool grantRealtime = true; // false: refuses the real-time class, as a daemon may
    std::atomic<qulonglong> askedThread{0};
    std::atomic<int> askedNice{1};
    std::atomic<uint> askedRealtime{0};

public slots:
    // What the real daemon does for this process's thread, within its limits.
    void MakeThreadRealtime(qulonglong thread, uint priority) {
        askedThread = thread;
        askedRealtime = priority;
        rlimit rl{};
        getrlimit(RLIMIT_RTTIME, &rl);
        const sched_param p{int(priority)};
        if (!grantRealtime || rl.rlim_max == RLIM_INFINITY ||
            sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &p) != 0)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
    }
    void MakeThreadHighPriority(qulonglong thread, int priority) {
        askedThread = thread;
        askedNice = priority;
        setpriority(PRIO_PROCESS, id_t(thread), priority);
    }
};

// Capabilities are per thread: without CAP_SYS_NICE the kernel refuses this thread a higher
// priority, as it refuses an ordinary user's.
bool dropNiceCapabilityOfThisThread() {
    __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &hdr, data) != 0)
        return false;
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    return syscall(SYS_capset, &hdr, data) == 0;
}

struct Outcome {
    bool dropped = false;
    ThreadPriorityResult result;
    pid_t tid = 0;
    int niceAfter = 99, policyAfter = -1;
};

// Raises a thread without CAP_SYS_NICE while `daemon` stands in for RealtimeKit on the desktop's
// bus, given to the program as its system bus.
Outcome raiseThroughDaemon(FakeRealtimeKit &daemon) {
    Outcome o;
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")))
        << bus.lastError().message().toStdString();
    EXPECT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &daemon,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    std::atomic<bool> done{false};
    std::thread t([&] {
        o.tid = gettid();
        o.dropped = dropNiceCapabilityOfThisThread();
        o.result = raiseThisThreadPriority();
        o.niceAfter = getpriority(PRIO_PROCESS, id_t(o.tid));
        o.policyAfter = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        done = true;
    });
    while (!done) // the stand-in answers on this thread
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.join();
    bus.unregisterObject(QStringLiteral("/org/freedesktop/RealtimeKit1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.RealtimeKit1"));
    return o;
}

class RealtimeKit : public ::testing::Test {
protected:
    void SetUp() override {
        const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(session) << "needs the test desktop's bus";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
        unsetenv("CAPTURO_NORMAL_PRIORITY");
    }
};
} // namespace

// The daemon grants the lowest real-time priority to the thread itself (by its id), once the
// process has limited its real-time CPU time as the daemon demands.
TEST_F(RealtimeKit, RefusedThreadGetsTheRealtimeClassFromTheDaemon) {
    FakeRealtimeKit daemon;
    const Outcome o = raiseThroughDaemon(daemon);
    ASSERT_TRUE(o.dropped);
    EXPECT_EQ(daemon.askedThread.load(), qulonglong(o.tid));
    EXPECT_EQ(daemon.askedRealtime.load(), uint(kStreamThreadRealtimePriority));
    EXPECT_TRUE(o.result.raised && o.result.realtime) << o.result.how;
    EXPECT_EQ(o.policyAfter, SCHED_RR);
    rlimit rl{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &rl), 0);
    EXPECT_LE(rl.rlim_max, rlim_t(kRealtimeBudgetUs));
}

// A daemon that refuses the real-time class still grants a high nice level, within its floor.
TEST_F(RealtimeKit, WithoutTheRealtimeClassTheDaemonGrantsANiceLevelWithinItsFloor) {
    FakeRealtimeKit daemon;
    daemon.grantRealtime = false;
    const Outcome o = raiseThroughDaemon(daemon);
    ASSERT_TRUE(o.dropped);
    EXPECT_EQ(daemon.askedNice.load(), -10) << "not past the daemon's MinNiceLevel";
    EXPECT_TRUE(o.result.raised) << o.result.how;
    EXPECT_FALSE(o.result.realtime);
    EXPECT_EQ(o.policyAfter, SCHED_OTHER);
    EXPECT_EQ(o.niceAfter, -10);
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "RealtimeKitTest.moc"
