#pragma once

#include <QString>

// An exclusive advisory lock on a file (flock). The kernel drops it when the process ends in
// any way, crash and kill -9 included, so a lock left behind never blocks the next start.
// The descriptor is close-on-exec: programs this one starts (a browser, a file manager) must
// not inherit the lock and keep it after we are gone.
class InstanceLock {
public:
    explicit InstanceLock(QString path) : m_path(std::move(path)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock (or already did); never waits.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // Why the last tryLock could not even open the lock file (a full or read-only runtime
    // folder); empty when it failed because another process holds the lock.
    const QString &openError() const { return m_openError; }

private:
    QString m_path;
    QString m_openError;
    int m_fd = -1;
};
