#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// A second thread for work that splits in two: the calling thread runs one part while this
// worker runs the other. When the worker is slow to wake (a busy machine), the caller runs the
// other part itself once its own is done, so a split never takes much longer than the whole
// job on one thread.
// Thread contract: runBoth() from one thread at a time (the stream thread); the worker thread
// is private and ends with the object.
class SideWorker {
public:
    SideWorker();
    SideWorker(const SideWorker &) = delete;
    SideWorker &operator=(const SideWorker &) = delete;

    // Runs `here` on the calling thread and `beside` on the worker (or, if it has not begun by
    // then, after `here` on the calling thread); returns when both are done.
    void runBoth(const std::function<void()> &here, const std::function<void()> &beside);

private:
    void loop(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_done;
    const std::function<void()> *m_posted = nullptr; // waiting for a thread to take it
    bool m_running = false;                          // taken by the worker, not finished
    std::jthread m_thread; // last: starts once the members it uses exist, stops first
};
