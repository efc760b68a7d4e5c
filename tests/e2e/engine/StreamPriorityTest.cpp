// A recording beside programs that keep every core busy: the stream thread runs above them, the
// encoder thread stays ordinary, and the file is whole at its frame rate.
#include "EngineFixture.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

using namespace EngineTest;

namespace {
// Nice level of each named thread of process `pid` (comm -> nice; field 19 of its stat line).
std::map<std::string, int> threadNices(pid_t pid) {
    std::map<std::string, int> out;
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
        for (int i = 3; i <= 19 && fields >> f; ++i) {
        }
        out[name] = std::stoi(f);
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
    std::map<std::string, int> nices;
    for (int i = 0; i < 50 && !(nices.count("capturo-stream") && nices.count("capturo-encode"));
         ++i) {
        nices = threadNices(c.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(c.wait(120), 0) << c.output();
    ASSERT_TRUE(nices.count("capturo-stream") && nices.count("capturo-encode"));
    const int ordinary = nices["capturo-record"];
    EXPECT_EQ(nices["capturo-encode"], ordinary) << "the encoder thread stays ordinary";
    if (geteuid() == 0)
        EXPECT_EQ(nices["capturo-stream"], kStreamThreadNice);
    else
        EXPECT_LE(nices["capturo-stream"], ordinary);

    const Decoded d = decode(path("busy.avi"));
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(d.width, 640);
    EXPECT_NEAR(d.frames, 120, 3) << "every slot of 4 s at 30 fps is in the file";
}
