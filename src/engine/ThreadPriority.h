#pragma once

#include <string>

// Lifts the calling thread above the ordinary threads of the machine, so that a thread that
// must run at a given moment (the stream thread at its slot's capture moment) gets a processor
// then even while other programs keep both busy. It asks the kernel itself where that is
// allowed (root, CAP_SYS_NICE or RLIMIT_NICE), else RealtimeKit on the system bus, as sound
// servers do; without either the thread stays as it was, silently.
// Only a nice level is asked for, never a real-time class: the stream thread converts whole
// frames, and a real-time thread that does so at a large size could starve the desktop (and
// RealtimeKit's CPU-time limit would then kill the recorder, losing the recording).
// Thread contract: acts on the calling thread only; callable from any thread.

// The nice level asked for the stream thread: well above ordinary programs (0), within what
// RealtimeKit grants by default (down to -15), above the sound server's usual -11.
constexpr int kStreamThreadNice = -12;

struct ThreadPriorityResult {
    bool raised = false; // the thread now runs at `nice` (or better)
    int nice = 0;        // the thread's nice level afterwards
    std::string how;     // "kernel", "RealtimeKit", or why nothing changed
};

// Asks for `nice` for the calling thread (lower is more urgent); a thread already at `nice` or
// better is left alone. CAPTURO_NORMAL_PRIORITY=1 leaves every thread as it is (measurements
// of the difference).
ThreadPriorityResult raiseThisThreadPriority(int nice = kStreamThreadNice);
