#pragma once

#include <string>

// Lifts the calling thread above the ordinary threads of the machine, so that a thread that
// must run at a given moment (the stream thread at its slot's capture moment) gets a processor
// then even while other programs keep every core busy. Measured on 2 cores with a load of 15-20:
// a thread at nice -12 still woke more than a frame (33 ms) late about as often as one at nice
// 0 (up to half a second), one in the lowest real-time class never later than a millisecond.
// So it asks, in this order: the lowest real-time priority (round-robin) from the kernel where
// that is allowed (root, CAP_SYS_NICE, RLIMIT_RTPRIO), else from RealtimeKit on the system bus
// as sound servers do; else a high nice level from the kernel, else from RealtimeKit; else the
// thread stays as it was, silently.
// A real-time thread that kept a processor could freeze the desktop: the process's
// RLIMIT_RTTIME is set (as RealtimeKit demands), and a thread that runs that long without
// blocking is put back to the ordinary class at the soft limit (SIGXCPU) rather than killed at
// the hard one. Children and new threads do not inherit the class (SCHED_RESET_ON_FORK).
// Thread contract: acts on the calling thread only; callable from any thread.

// The nice level asked for when no real-time class is granted: above ordinary programs (0),
// within what RealtimeKit grants by default (down to -15).
constexpr int kStreamThreadNice = -12;
// The real-time priority: the lowest, below sound servers' threads and any other real-time work.
constexpr int kStreamThreadRealtimePriority = 1;
// CPU time a real-time thread may use without blocking (RealtimeKit's own ceiling, 200 ms); the
// stream thread blocks on the X server at every slot and converts a 4K frame in a few ms.
constexpr long kRealtimeBudgetUs = 200000;

struct ThreadPriorityResult {
    bool raised = false;   // the thread now runs above ordinary threads
    bool realtime = false; // ... in the real-time class (else by its nice level)
    int nice = 0;          // the thread's nice level afterwards
    std::string how;       // who granted it, or why nothing changed
};

// Raises the calling thread as above. CAPTURO_NORMAL_PRIORITY=1 leaves every thread as it is
// (measurements of the difference).
ThreadPriorityResult raiseThisThreadPriority();
