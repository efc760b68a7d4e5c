// The stream thread's priority through RealtimeKit, for a user the kernel refuses: a stand-in
// daemon on the test desktop's bus (given to the program as its system bus) does what the real
// one does, within its floor, and the thread then runs at that level.
#include "ThreadPriority.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {
class FakeRealtimeKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MinNiceLevel READ minNiceLevel)
public:
    int minNiceLevel() const { return -10; }
    std::atomic<qulonglong> askedThread{0};
    std::atomic<int> askedNice{1};

public slots:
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
} // namespace

TEST(RealtimeKit, RefusedThreadIsRaisedByTheDaemonWithinItsFloor) {
    const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(session) << "needs the test desktop's bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    unsetenv("CAPTURO_NORMAL_PRIORITY");

    FakeRealtimeKit daemon;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")))
        << bus.lastError().message().toStdString();
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &daemon,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));

    std::atomic<bool> done{false};
    bool dropped = false;
    ThreadPriorityResult r;
    pid_t tid = 0;
    int niceAfter = 99;
    std::thread t([&] {
        tid = gettid();
        dropped = dropNiceCapabilityOfThisThread();
        r = raiseThisThreadPriority();
        niceAfter = getpriority(PRIO_PROCESS, id_t(tid));
        done = true;
    });
    while (!done) // the stand-in answers on this thread
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.join();
    bus.unregisterService(QStringLiteral("org.freedesktop.RealtimeKit1"));
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

    ASSERT_TRUE(dropped);
    EXPECT_EQ(daemon.askedThread.load(), qulonglong(tid)) << "the thread itself, by its id";
    EXPECT_EQ(daemon.askedNice.load(), -10) << "not past the daemon's MinNiceLevel";
    EXPECT_TRUE(r.raised) << r.how;
    EXPECT_EQ(r.how, "RealtimeKit");
    EXPECT_EQ(niceAfter, -10);
    EXPECT_EQ(r.nice, -10);
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "RealtimeKitTest.moc"
