/*
 * Polls the X server every few milliseconds while handling events, first until a hidden window and
 * its frame are gone or time runs out, then for a fixed repaint time.
 */
#include "ScreenSettle.h"

#include "X11WindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

namespace ScreenSettle {

void hideAndWait(QWidget *window, int timeoutMs) {
    const auto id = window && window->internalWinId() ? uint32_t(window->internalWinId()) : 0u;
    // Looked up before hide(): a window manager may take a withdrawn window out of its frame,
    // which could then no longer be found from it.
    const uint32_t frame = id ? X11WindowList::topLevelOf(id) : 0u;
    if (window)
        window->hide();
    if (id) {
        QElapsedTimer t;
        t.start();
        X11WindowList::roundTrip();
        while ((X11WindowList::isViewable(id) || (frame && X11WindowList::isViewable(frame))) &&
               t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
    settle();
}

void settle(int ms) {
    X11WindowList::roundTrip();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace ScreenSettle
