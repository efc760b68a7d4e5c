#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// Runs `action` once `ready` holds, polling from the event loop (also inside nested modal
// loops, which is where dialogs wait for their answer). Gives up silently after the timeout:
// the test's own checks then fail.
inline void when(std::function<bool()> ready, std::function<void()> action, int timeoutMs = 20000) {
    auto *timer = new QTimer;
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        const bool now = ready();
        if (!now && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (now)
            action();
    });
    timer->start(50);
}

// The modal window that is up now, as a T, or null.
template <class T> T *modal() {
    return qobject_cast<T *>(QApplication::activeModalWidget());
}
