// A recording beside programs that keep every core busy: the stream thread runs above them, the
// encoder thread stays ordinary, and the file is whole at its frame rate.
#include "EngineFixture.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>

using namespace EngineTest;

namespace {
struct Scheduling {
    int nice = 0;
    int policy = -1; // SCHED_OTHER, SCHED_RR, ...
};

// How the kernel schedules each named thread of process `pid` (fields 19 and 41 of its stat).
std::map<std::string, Scheduling> threadScheduling(pid_t pid) {
    std::map<std::string, Scheduling> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto &t : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream comm(t.path() / "comm"), stat(t.path() / "stat");
        std::string name, line;
        std::getline(comm, name);
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (name.empty() || close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string f;
        Scheduling &s = out[name];
        for (int i = 3; i <= 41 && fields >> f; ++i)
            if (i == 19)
                s.nice = std::stoi(f);
            else if (i == 41)
                s.policy = std::stoi(f);
    }
    return out;
}

// A process that only computes, as `yes > /dev/null` does; ended with the object.
struct BusyProcess {
    pid_t pid = fork();
    BusyProcess() {
        if (pid == 0) {
            volatile unsigned long n = 0;
            for (;;)
                n = n + 1;
        }
    }
    ~BusyProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};
} // namespace

TEST_F(EngineRecording, StreamThreadRunsAboveCpuBoundProgramsBeside) {
    BusyProcess busy1, busy2;
    ASSERT_GT(busy1.pid, 0);
    ASSERT_GT(busy2.pid, 0);
    unsetenv("CAPTURO_NORMAL_PRIORITY");
    Child c = startRecord({"--out", path("busy.avi"), "--crop", "103,53,640,480", "--fps", "30",
                           "--seconds", "4", "--no-cursor"});
    ASSERT_TRUE(c.waitFor("recording ", 30)) << c.output();
    std::map<std::string, Scheduling> threads;
    for (int i = 0; i < 50 && !(threads.count("capturo-stream") && threads.count("capturo-encode"));
         ++i) {
        threads = threadScheduling(c.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(c.wait(120), 0) << c.output();
    ASSERT_TRUE(threads.count("capturo-stream") && threads.count("capturo-encode"));
    const Scheduling ordinary = threads["capturo-record"];
    EXPECT_EQ(threads["capturo-encode"].policy, SCHED_OTHER) << "the encoder thread stays ordinary";
    EXPECT_EQ(threads["capturo-encode"].nice, ordinary.nice);
    if (geteuid() == 0)
        EXPECT_EQ(threads["capturo-stream"].policy, SCHED_RR) << "the lowest real-time class";
    else
        EXPECT_TRUE(threads["capturo-stream"].policy == SCHED_RR ||
                    threads["capturo-stream"].nice <= ordinary.nice);

    const Decoded d = decode(path("busy.avi"));
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(d.width, 640);
    // every slot the engine counted is in the file (when Stop comes is up to the busy machine)
    const std::string out = c.output();
    const size_t at = out.find("recorded=");
    ASSERT_NE(at, std::string::npos) << out;
    const int slots = std::stoi(out.substr(at + 9));
    EXPECT_GE(slots, 120);
    EXPECT_EQ(d.frames, slots);
}
