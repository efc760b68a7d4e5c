#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

// Moves or sizes a top-level window when the left button is pressed on the widgets it watches:
// the window manager's interactive move/size (QWindow::startSystemMove/Resize) when it takes
// the request, else a plain drag that follows the pointer until the button is released.
// Edges empty = move. `allowed` is asked at each press (the Record Tools window refuses to move
// while recording).
class WindowDragger : public QObject {
    Q_OBJECT
public:
    WindowDragger(QWidget *window, Qt::Edges edges, QObject *parent = nullptr);

    void watch(QWidget *widget);
    void setAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    // The new window bounds of a plain drag from `start` by `delta`, held at `minimum`; the
    // edges that do not move stay where they were.
    static QRect dragRect(const QRect &start, const QPoint &delta, Qt::Edges edges,
                          const QSize &minimum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Qt::Edges m_edges;
    std::function<bool()> m_allowed;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QRect m_startRect;
};
