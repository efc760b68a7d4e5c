/*
 * Whoever clears m_posted under the mutex runs the posted job, so exactly one of the caller and
 * the worker does.
 */
#include "SideWorker.h"

SideWorker::SideWorker() : m_thread([this](std::stop_token stop) { loop(stop); }) {}

void SideWorker::runBoth(const std::function<void()> &here, const std::function<void()> &beside) {
    {
        std::lock_guard lock(m_mutex);
        m_posted = &beside;
    }
    m_wake.notify_one();
    here();
    std::unique_lock lock(m_mutex);
    if (m_posted) { // the worker has not taken it: no waiting for a late thread
        m_posted = nullptr;
        lock.unlock();
        beside();
        return;
    }
    // `beside` is only borrowed by pointer, so returning before the worker finishes could leave it
    // dangling.
    m_done.wait(lock, [this] { return !m_running; });
}

void SideWorker::loop(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_wake.wait(lock, stop, [this] { return m_posted != nullptr; }))
            return; // stop requested
        const std::function<void()> *job = m_posted;
        m_posted = nullptr;
        // Set under the same lock that clears m_posted; otherwise the caller could see neither and
        // return early.
        m_running = true;
        lock.unlock();
        (*job)();
        lock.lock();
        m_running = false;
        m_done.notify_one();
    }
}
