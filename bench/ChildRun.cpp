/*
 * Launches a command with its output in a log file, waits for it, and turns its exit status,
 * resource usage and log lines into a Run. The two run functions share finish(), which stores the
 * kernel's figures first and then lets the log override them. Each child is reaped once, by wait4,
 * because that call delivers both the status and the usage.
 */
#include "ChildRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

int startProcess(const std::vector<std::string> &argv, const std::string &log, int channel) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (channel == 3)
            fcntl(3, F_SETFD, 0); // dup2 onto itself would leave it closed at exec
        else if (channel >= 0)
            dup2(channel, 3);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; 127 is the shell's code for a command not found, and
        // _exit leaves stdio buffers copied from the parent unflushed.
        _exit(127);
    }
    return pid;
}

namespace {
// The prefixes decide which field a line fills, and a later match overwrites an earlier one, so
// repeated progress lines leave the last count. A missing log leaves the defaults.
void readLog(const std::string &log, Run &r) {
    FILE *f = std::fopen(log.c_str(), "r");
    if (!f)
        return;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        double childCpu = 0;
        long childRss = 0;
        if (std::strncmp(line, "capturo engine: per frame", 25) == 0)
            r.profile = line;
        else if (std::strncmp(line, "capturo engine: the sound was put back", 38) == 0)
            r.soundJumps = line;
        else if (const char *at = std::strstr(line, "s of sound ("))
            std::sscanf(at, "s of sound (%lf", &r.mixPercent);
        else if (std::sscanf(line, "child_cpu_s=%lf child_maxrss_kb=%ld", &childCpu, &childRss) ==
                 2) {
            // A wrapper's report replaces the usage finish() stored, which is why finish() sets
            // cpu and maxRssKb before reading the log.
            r.cpu = childCpu;
            r.maxRssKb = childRss;
        }
        if (std::sscanf(line, "written=%lld skipped=%lld", &r.written, &r.skipped) != 2 &&
            std::sscanf(line, "started_us=%lld", &r.startedUs) != 1 &&
            std::sscanf(line, "frame=%lld", &r.ffFrames) != 1)
            std::sscanf(line, "dup_frames=%lld", &r.ffDups);
    }
    std::fclose(f);
}

Run finish(int status, const rusage &ru, const std::string &log) {
    Run r;
    // A child ended by SIGKILL (9) gives 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
            ru.ru_stime.tv_usec / 1e6;
    r.maxRssKb = ru.ru_maxrss;
    readLog(log, r);
    return r;
}

bool logHas(const std::string &log, const std::string &text) {
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

// Waits up to `limit` for the child's end; true when it ended.
bool waitEnd(pid_t pid, std::chrono::milliseconds limit, int &status, rusage &ru) {
    // Polls every 20 ms and at least once: a 50 ms limit looks at about 0, 20 and 40 ms and
    // returns false near 60.
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        if (wait4(pid, &status, WNOHANG, &ru) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}
} // namespace

Run runAndMeasure(const std::vector<std::string> &argv, const std::string &log) {
    const pid_t pid = startProcess(argv, log);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    return finish(status, ru, log);
}

Run runForSeconds(const std::vector<std::string> &argv, const std::string &log,
                  const std::string &ready, double duration) {
    using namespace std::chrono;
    const pid_t pid = startProcess(argv, log);
    int status = 0;
    rusage ru{};
    // The portal session of a wrapper opens within a few seconds; give up after 30.
    const auto giveUp = steady_clock::now() + seconds(30);
    // A child that ends before the ready text appears is returned at once, since waitEnd has
    // already reaped it and its pid must not be signalled.
    while (!ready.empty() && !logHas(log, ready) && steady_clock::now() < giveUp)
        if (waitEnd(pid, milliseconds(50), status, ru))
            return finish(status, ru, log);
    if (waitEnd(pid, milliseconds(int64_t(duration * 1000)), status, ru))
        return finish(status, ru, log);
    kill(pid, SIGINT);
    if (!waitEnd(pid, milliseconds(30000), status, ru)) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &ru);
    }
    return finish(status, ru, log);
}

// {4, 1, 2, 3} gives (2 + 3) / 2 = 2.5; an empty list gives 0, which runWaylandBench takes as no
// figure.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
