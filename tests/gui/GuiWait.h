#pragma once

// Helpers for driving modal windows from a test: act once a condition holds, from the event
// loop (also inside the nested loops where modal dialogs wait for their answer).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace GuiWait {

// Runs `action` once `ready` holds; gives up silently after the timeout (the test's own checks
// then fail).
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

template <class T> T *modal() {
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

} // namespace GuiWait
