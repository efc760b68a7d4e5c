// The toolbar's and the small buttons' icons, drawn on a 32 x 32 grid.
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor Ink(0x1d, 0x2b, 0x3a);
const QColor Blue(0x2f, 0x7d, 0xc4);
const QColor Red(0xe0, 0x3a, 0x3a);
const QColor Gold(0xe8, 0xb0, 0x2a);
const QColor Paper(0xf6, 0xf8, 0xfb);

// Painted back to front: the red dot comes last so that it covers the frame's lower right corner.
// Centred at 24 with radius 6, it ends at 30, inside the grid.
void recorder(QPainter &p) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(3, 5, 26, 18), 2, 2);
    p.setPen(QPen(Blue, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 9, 16, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawEllipse(QPointF(24, 24), 6, 6);
}

// Sixteen points, 22.5 degrees apart, alternate between radius 13 and 10, which gives eight teeth:
// i = 0 lands on (29, 16), i = 4 on (16, 29).
void config(QPainter &p) {
    QPainterPath gear;
    const QPointF c(16, 16);
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 13 : 10;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
    }
    gear.closeSubpath();
    // Under the path's default odd-even fill this inner circle becomes a hole.
    gear.addEllipse(c, 4.5, 4.5);
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Blue);
    p.drawPath(gear);
}

void hotKey(QPainter &p) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(2, 8, 28, 18), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    // Keys are 3 wide at a pitch of 4.5, leaving gaps of 1.5; the second row ends at 19, above the
    // bar that starts at 20.5.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(5.5 + col * 4.5, 11.5 + row * 4.5, 3, 3));
    p.setBrush(Blue);
    p.drawRect(QRectF(9, 20.5, 14, 3));
}

void schedule(QPainter &p) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(Paper);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(QPen(Blue, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawEllipse(QPointF(16, 16), 2, 2);
}

void mark(QPainter &p) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(Paper);
    p.drawRect(QRectF(3, 5, 26, 22));
    p.setPen(Qt::NoPen);
    // Alpha 150 of 255 lets the paper colour show through the drop.
    p.setBrush(QColor(Blue.red(), Blue.green(), Blue.blue(), 150));
    QPainterPath drop;
    drop.moveTo(16, 8);
    drop.cubicTo(22, 15, 23, 18, 23, 20);
    drop.cubicTo(23, 25, 9, 25, 9, 20);
    drop.cubicTo(9, 18, 10, 15, 16, 8);
    p.drawPath(drop);
}

void folder(QPainter &p, bool open) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(Gold);
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(15, 11);
    back.lineTo(29, 11);
    back.lineTo(29, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    if (open) {
        // The flap shares the bottom line y = 26, and its top edge is shifted 4 units right, so it
        // appears to lean.
        p.setBrush(Gold.lighter(125));
        QPolygonF front({QPointF(7, 15), QPointF(31, 15), QPointF(27, 26), QPointF(3, 26)});
        p.drawPolygon(front);
    }
}

void browse(QPainter &p) {
    folder(p, false);
    // folder() leaves its outline pen set, so it is switched off before the dots at x = 10, 16 and
    // 22.
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(10 + i * 6, 19), 2, 2);
}

void titleMenu(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPolygon(QPolygonF({QPointF(7, 12), QPointF(25, 12), QPointF(16, 22)}));
}

QPixmap draw(Artwork::Tool tool, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the drawing functions use the same coordinates at either size: 16 gives a factor of
    // 0.5, so a pen of 2 becomes one pixel wide. The divisor must stay 32.0, as integer division
    // would give 0 for 16.
    p.scale(size / 32.0, size / 32.0);
    switch (tool) {
    case Artwork::Tool::Recorder:
        recorder(p);
        break;
    case Artwork::Tool::Config:
        config(p);
        break;
    case Artwork::Tool::HotKey:
        hotKey(p);
        break;
    case Artwork::Tool::Schedule:
        schedule(p);
        break;
    case Artwork::Tool::Mark:
        mark(p);
        break;
    case Artwork::Tool::Browse:
        browse(p);
        break;
    case Artwork::Tool::OpenFolder:
        folder(p, true);
        break;
    case Artwork::Tool::TitleMenu:
        titleMenu(p);
        break;
    }
    return pixmap;
}

} // namespace

namespace Artwork {

// Both sizes are drawn from the shapes, so the small one is not a shrunken bitmap; QIcon picks the
// pixmap that suits the requested size.
QIcon toolIcon(Tool tool) {
    QIcon icon;
    icon.addPixmap(draw(tool, 16));
    icon.addPixmap(draw(tool, 32));
    return icon;
}

} // namespace Artwork
