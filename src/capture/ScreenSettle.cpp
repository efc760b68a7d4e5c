#include "ScreenSettle.h"

#include "X11WindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

namespace ScreenSettle {

void settle(int ms) {
    X11WindowList::roundTrip();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void waitUntilOffScreen(QWidget *window, int timeoutMs) {
    if (window && window->internalWinId()) {
        const auto id = static_cast<uint32_t>(window->internalWinId());
        QElapsedTimer t;
        t.start();
        X11WindowList::roundTrip();
        while (X11WindowList::isViewable(id) && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
    settle();
}

} // namespace ScreenSettle
