/*
 * Filters the mouse events of the watched widgets. A press that the window system does not take
 * over stores the pointer position and window bounds; each later move computes the bounds afresh
 * from that pair, so rounding or clamping never accumulates, and a release ends the drag.
 */
#include "WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDragger::WindowDragger(QWidget *window, Qt::Edges edges, QObject *parent)
    : QObject(parent), m_window(window), m_edges(edges) {}

void WindowDragger::watch(QWidget *widget) {
    widget->installEventFilter(this);
}

QRect WindowDragger::dragRect(const QRect &start, const QPoint &delta, Qt::Edges edges,
                              const QSize &minimum) {
    if (!edges)
        return start.translated(delta);
    QRect r = start;
    // QRect's right() is left + width - 1, hence the ones: bounds 100..299 with minimum width 150
    // stop the left edge at 299 + 1 - 150 = 150, leaving 150..299.
    if (edges & Qt::LeftEdge)
        r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge)
        r.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge)
        r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge)
        r.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    return r;
}

bool WindowDragger::eventFilter(QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // An unset m_allowed permits every drag; calling it empty would throw.
        if (e->button() != Qt::LeftButton || (m_allowed && !m_allowed()))
            return false;
        QWindow *handle = m_window->windowHandle();
        const bool system =
            handle && (m_edges ? handle->startSystemResize(m_edges) : handle->startSystemMove());
        // m_dragging stays false here, so later moves and the release pass through to the widget.
        if (system)
            return true;
        m_dragging = true;
        m_pressGlobal = e->globalPosition().toPoint();
        m_startRect = m_window->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        // Global coordinates, because widget-local ones shift as the window moves under the
        // pointer.
        const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
        const QRect r = dragRect(m_startRect, delta, m_edges, m_window->minimumSize());
        if (m_edges)
            m_window->setGeometry(r);
        else
            m_window->move(r.topLeft());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}
