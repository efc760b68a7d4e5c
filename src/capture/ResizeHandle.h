#pragma once

#include <QWidget>

class WindowDragger;

// One of the eight sizing handles laid over the Record Tools window's frame. Pressing it with
// the left button sizes the window from its edge or corner (tag 1..8: top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right).
class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    ResizeHandle(int tag, QWidget *window);

    int tag() const { return m_tag; }
    Qt::Edges edges() const { return m_edges; }
    static Qt::Edges edgesForTag(int tag);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_tag;
    Qt::Edges m_edges;
    WindowDragger *m_dragger;
};
