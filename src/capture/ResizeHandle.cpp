/*
 * Paints one resize handle of a window and works out from its tag which window edges it moves. The
 * constructor turns the tag into edges, which choose the cursor and are passed to a WindowDragger
 * set to watch this widget. The tag is also used in painting, to tell corners from edges.
 */
#include "ResizeHandle.h"

#include "WindowDragger.h"

#include <QPainter>

// Tags run left to right and top to bottom: 1 to 3 along the top, 4 and 5 at the sides, 6 to 8
// along the bottom. Any other tag gives no edges.
Qt::Edges ResizeHandle::edgesForTag(int tag) {
    switch (tag) {
    case 1:
        return Qt::TopEdge | Qt::LeftEdge;
    case 2:
        return Qt::TopEdge;
    case 3:
        return Qt::TopEdge | Qt::RightEdge;
    case 4:
        return Qt::LeftEdge;
    case 5:
        return Qt::RightEdge;
    case 6:
        return Qt::BottomEdge | Qt::LeftEdge;
    case 7:
        return Qt::BottomEdge;
    case 8:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

namespace {
Qt::CursorShape cursorFor(Qt::Edges e) {
    if (e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (e == Qt::TopEdge || e == Qt::BottomEdge)
        return Qt::SizeVerCursor;
    // Left and right edges end up here, and so does an empty set from an unknown tag.
    return Qt::SizeHorCursor;
}
} // namespace

// The dragger's initialiser reads m_edges, so the class must declare m_edges before m_dragger;
// members are initialised in declaration order, not in the order written here.
ResizeHandle::ResizeHandle(int tag, QWidget *window)
    : QWidget(window), m_tag(tag), m_edges(edgesForTag(tag)),
      m_dragger(new WindowDragger(window, m_edges, this)) {
    setObjectName(QStringLiteral("Image%1").arg(tag));
    setCursor(cursorFor(m_edges));
    m_dragger->watch(this);
}

void ResizeHandle::paintEvent(QPaintEvent *) {
    // Corner handles are small red squares with a white dot; edge handles are plain red, so
    // only the 3-pixel border of them shows through the window's shape.
    QPainter p(this);
    p.fillRect(rect(), QColor(Qt::red));
    const bool corner = m_tag == 1 || m_tag == 3 || m_tag == 6 || m_tag == 8;
    if (corner) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Insetting by 4 on each side leaves a 4 x 4 white square in a 12-pixel handle.
        p.drawRect(rect().adjusted(4, 4, -4, -4));
    }
}
