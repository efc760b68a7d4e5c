#pragma once

#include <sched.h>
#include <thread>

// The cores this process may run on: its affinity mask (taskset, a container's cpuset), as
// nproc, FFmpeg and x264 count them. The machine's count would start more encoder and
// conversion threads than there are cores to run them, which then take turns on the few.
inline unsigned availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return unsigned(n);
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}
