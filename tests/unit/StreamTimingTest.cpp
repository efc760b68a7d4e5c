// The stream thread's timing: which slot a picture taken by a late thread goes to, and the
// priority the thread asks for so that it is seldom late.
#include "FrameTiming.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {
// The nice level the kernel holds for one thread of this process (field 19 of its stat line).
int niceOfThread(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string f;
    for (int i = 3; i <= 19 && fields >> f; ++i) {
    }
    return std::stoi(f);
}

// Takes CAP_SYS_NICE out of the calling thread's effective set (capabilities are per thread),
// so that it stands where an ordinary user's thread stands, also when the tests run as root.
void dropNiceCapabilityOfThisThread() {
    __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ASSERT_EQ(syscall(SYS_capget, &hdr, data), 0);
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    ASSERT_EQ(syscall(SYS_capset, &hdr, data), 0);
}

struct Raised {
    ThreadPriorityResult result;
    int niceAfter = 0;
    int policyAfter = -1; // the thread's scheduling class as the kernel has it
};

template <typename Before> Raised raiseOnAThread(Before before) {
    Raised r;
    std::thread t([&] {
        before();
        r.result = raiseThisThreadPriority();
        r.niceAfter = niceOfThread(pid_t(gettid()));
        r.policyAfter = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    });
    t.join();
    return r;
}
} // namespace

// A late stream thread still files its picture in the slot it came for while that slot's
// capture window lasts (up to the next capture moment); only a thread later than that leaves
// slots empty, and no picture goes to a slot whose capture moment had not come.
TEST(StreamTiming, LatePictureTakesItsSlotWhileTheCaptureWindowLasts) {
    const FrameGrid g = FrameGrid::forRate(30); // period 33333 us, capture moments at the middle
    const int64_t next = 5;
    const int64_t due = g.captureUs(next); // 183334
    const struct {
        int64_t wakeUs;
        int64_t slot;
        const char *what;
    } cases[] = {
        {due, 5, "on time"},
        {due + 1000, 5, "1 ms late"},
        {g.slotStartUs(next + 1), 5, "at the end of the slot"},
        {g.captureUs(next + 1) - 1, 5, "just before the next capture moment"},
        {g.captureUs(next + 1), 6, "at the next capture moment: slot 5 stays empty"},
        {g.captureUs(next + 3) + 500, 8, "three periods late"},
        {due - 2000, 5, "before its moment (a spurious wake-up): never an earlier slot"},
        {0, 5, "a clock read before the slot: never an earlier slot"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.slotForPicture(next, c.wakeUs), c.slot) << c.what;

    // the same at a rate whose period is not whole microseconds, over hours of slots
    const FrameGrid ntsc = FrameGrid::forRate(29.97);
    for (int64_t n = 0; n < 400000; n += 9973) {
        EXPECT_EQ(ntsc.slotForPicture(n, ntsc.captureUs(n)), n);
        EXPECT_EQ(ntsc.slotForPicture(n, ntsc.captureUs(n + 1) - 1), n);
        EXPECT_EQ(ntsc.slotForPicture(n, ntsc.captureUs(n + 1)), n + 1);
    }
}

// Where the kernel allows it (root, CAP_SYS_NICE) the thread gets the lowest real-time priority
// itself; the process's other threads keep their class, and so do threads it starts.
TEST(StreamTiming, StreamThreadPriorityIsRaisedForThatThreadOnly) {
    unsetenv("CAPTURO_NORMAL_PRIORITY");
    const int mainBefore = niceOfThread(pid_t(gettid()));
    int childPolicy = -1;
    const Raised r = raiseOnAThread([] {});
    EXPECT_EQ(r.niceAfter, r.result.nice) << r.result.how;
    if (geteuid() == 0) {
        EXPECT_TRUE(r.result.raised && r.result.realtime) << r.result.how;
        EXPECT_EQ(r.policyAfter, SCHED_RR);
    } else if (!r.result.raised) {
        EXPECT_EQ(r.niceAfter, mainBefore) << "a refused request changes nothing";
        EXPECT_EQ(r.policyAfter, SCHED_OTHER);
    }
    EXPECT_EQ(niceOfThread(pid_t(gettid())), mainBefore);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);

    // a thread started by a raised one is ordinary (the encoder's helpers, a child process)
    std::thread t([&] {
        raiseThisThreadPriority();
        std::thread inner([&] { childPolicy = sched_getscheduler(0); });
        inner.join();
    });
    t.join();
    EXPECT_EQ(childPolicy, SCHED_OTHER);
}

// A thread the kernel refuses, with no RealtimeKit to ask (no system bus), goes on at its
// ordinary priority, at once and without a word; so does one told to stay normal.
TEST(StreamTiming, RefusedOrDisabledPriorityLeavesTheThreadAsItWas) {
    unsetenv("CAPTURO_NORMAL_PRIORITY");
    const int mainNice = niceOfThread(pid_t(gettid()));
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/capturo-test-bus", 1);
    const Raised refused = raiseOnAThread([] { dropNiceCapabilityOfThisThread(); });
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_FALSE(refused.result.raised) << refused.result.how;
    EXPECT_EQ(refused.policyAfter, SCHED_OTHER);
    EXPECT_EQ(refused.niceAfter, mainNice);
    EXPECT_EQ(refused.result.nice, mainNice);

    setenv("CAPTURO_NORMAL_PRIORITY", "1", 1);
    const Raised off = raiseOnAThread([] {});
    unsetenv("CAPTURO_NORMAL_PRIORITY");
    EXPECT_FALSE(off.result.raised);
    EXPECT_EQ(off.niceAfter, mainNice);
}

// A real-time thread that runs past its budget without blocking (a fault: the stream thread
// blocks on the X server at every slot) is put back to the ordinary class; the process lives on.
TEST(StreamTiming, RealtimeThreadThatNeverBlocksIsPutBackToOrdinary) {
    unsetenv("CAPTURO_NORMAL_PRIORITY");
    int policyAfterSpin = -1;
    bool wasRealtime = false;
    std::thread t([&] {
        wasRealtime = raiseThisThreadPriority().realtime;
        if (!wasRealtime)
            return;
        // spin without a system call that blocks; the bound only keeps a broken guard from
        // hanging the test
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER &&
               std::chrono::steady_clock::now() < giveUp) {
        }
        policyAfterSpin = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    });
    t.join();
    if (!wasRealtime)
        GTEST_SKIP() << "no real-time class for this user";
    EXPECT_EQ(policyAfterSpin, SCHED_OTHER);
}
