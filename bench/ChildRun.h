#pragma once

#include <string>
#include <vector>

// A recording run in a child process and what it cost, for the benchmark's side-by-side runs.
struct Run {
    double cpu = 0; // user + system seconds of the recording process
    long maxRssKb = 0;
    long long skipped = 0, written = 0;
    long long startedUs = -1; // steady clock at the recording's start, when the tool prints it
    int code = -1;
    std::string profile;    // the engine's own account of its frames (CAPTURO_PROFILE)
    std::string soundJumps; // the engine's note of sound put back in step, if any
    double mixPercent = -1; // the engine's time spent mixing two sources, % of one core
    // ffmpeg's own count from its -progress lines: frames written and those it repeated
    long long ffFrames = -1, ffDups = 0;
};

// Starts argv[0] (searched in PATH) with stdout and stderr in `log` and stdin on /dev/null;
// `channel`, when given, becomes the child's file descriptor 3.
int startProcess(const std::vector<std::string> &argv, const std::string &log, int channel = -1);
// Runs argv to its end and reads its log. A child that reports "child_cpu_s= child_maxrss_kb="
// (a wrapper that measured the process doing the work) is counted by those figures.
Run runAndMeasure(const std::vector<std::string> &argv, const std::string &log);
// Runs argv until `ready` appears in its log (at once when empty), then `seconds` longer, then
// stops it with SIGINT and waits for its end, measured as runAndMeasure does. A child that does
// not end within 30 s of the signal is killed (code 128 + SIGKILL).
Run runForSeconds(const std::vector<std::string> &argv, const std::string &log,
                  const std::string &ready, double seconds);
double median(std::vector<double> v);
