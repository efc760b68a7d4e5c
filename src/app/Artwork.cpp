/*
 * Paints the program's pictures and icon in code, so no image files are loaded here. Each public
 * function makes a transparent pixmap, then layers shared helpers on it in painting order:
 * background first, then motif, then text. The helpers leave their pen, brush and font set on the
 * painter, so each drawing step sets what it needs. QPixmap needs a running QGuiApplication, so
 * call these only after it exists.
 */
#include "Artwork.h"

#include "AppLinks.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor Ink(0x1d, 0x2b, 0x3a);
const QColor Deep(0x12, 0x3b, 0x5e);
const QColor Sky(0x3f, 0x8f, 0xd2);
const QColor Signal(0xe0, 0x3a, 0x3a);

QPixmap canvas(int width, int height) {
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined contents; without the fill, the area around the icon's motif and
    // the badge's rounded corners would show garbage.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A monitor with a dashed capture rectangle on it and a recording dot: the motif of the
// program, used by the pictures and the program icon.
void drawMotif(QPainter &p, const QRectF &box) {
    // The motif is laid out on a grid 16 units wide, and pen widths scale with it: u is 1 in a 16
    // pixel icon and 4 in a 64 pixel one. Only the box's width sets the scale, so callers pass
    // squares. The screen spans units 2 to 11 downwards, the stand 11 to 13, and the foot ends at
    // 13.9.
    const qreal u = box.width() / 16.0;
    const QRectF screen(box.left() + u, box.top() + u * 2, u * 14, u * 9);
    p.setPen(QPen(Ink, u * 0.6));
    p.setBrush(QColor(0xf4, 0xf8, 0xfc));
    p.drawRoundedRect(screen, u * 0.8, u * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawRect(QRectF(box.left() + u * 7, screen.bottom(), u * 2, u * 2));
    p.drawRoundedRect(QRectF(box.left() + u * 4.5, screen.bottom() + u * 2, u * 7, u * 0.9),
                      u * 0.3, u * 0.3);
    QPen dash(Sky, u * 0.5, Qt::DashLine);
    p.setPen(dash);
    // Without this the dashed rectangle would be filled with Ink, the brush left from the stand.
    p.setBrush(Qt::NoBrush);
    p.drawRect(screen.adjusted(u * 2, u * 1.6, -u * 2, -u * 1.6));
    p.setPen(Qt::NoPen);
    p.setBrush(Signal);
    // Drawn last so that it covers the top right corner of the dashed rectangle.
    p.drawEllipse(QPointF(screen.right() - u * 1.6, screen.top() + u * 1.6), u * 1.1, u * 1.1);
}

void drawBackground(QPainter &p, const QRect &rect) {
    QLinearGradient sky(rect.topLeft(), rect.bottomRight());
    sky.setColorAt(0, Deep);
    sky.setColorAt(1, Sky);
    p.fillRect(rect, sky);
    // Soft rings, like a lens.
    p.setBrush(Qt::NoBrush);
    // The centre lies on the bottom edge, a fifth of the width in from the right, so only the
    // upper parts of the rings show. At a height of 400 the radii run from 133 to 355, and the
    // alpha rises from 18 to 38 outwards.
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 18 + i * 4), 2));
        const int r = rect.height() / 3 + i * rect.height() / 9;
        p.drawEllipse(QPoint(rect.right() - rect.width() / 5, rect.bottom()), r, r);
    }
}

void drawTitle(QPainter &p, const QRect &rect, int size) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes, not points, keep the text in step with the fixed pixel rectangles at any screen
    // DPI.
    font.setPixelSize(size);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(AppLinks::ProgramTitle));
}

void drawCaption(QPainter &p, const QRect &rect, int size, const QString &text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

namespace Artwork {

QPixmap mainPicture() {
    QPixmap pixmap = canvas(530, 400);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawBackground(p, pixmap.rect());
    drawMotif(p, QRectF(150, 40, 230, 230));
    drawTitle(p, QRect(40, 290, 450, 44), 34);
    drawCaption(p, QRect(42, 334, 450, 26), 16,
                QStringLiteral("Record your screen, with sound, in a few clicks"));
    return pixmap;
}

QPixmap aboutPicture() {
    QPixmap pixmap = canvas(400, 280);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawBackground(p, pixmap.rect());
    // The version label sits at (344, 20): give it a quiet plate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(338, 16, 58, 24), 6, 6);
    drawMotif(p, QRectF(28, 40, 130, 130));
    // The text starts at x = 170, clear of the motif's box, which ends at 158.
    drawTitle(p, QRect(170, 70, 224, 40), 21);
    drawCaption(p, QRect(172, 110, 220, 24), 13, QStringLiteral("Screen recorder for Linux"));
    drawCaption(p, QRect(28, 230, 360, 20), 11,
                QStringLiteral("Copyright \u00a9 Orvanta. All rights reserved."));
    return pixmap;
}

QPixmap productPageBadge() {
    QPixmap pixmap = canvas(100, 20);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 20);
    fill.setColorAt(0, Sky);
    fill.setColorAt(1, Deep);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The half-pixel inset leaves the border pixels partly covered, so antialiasing gives a soft
    // edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, 99, 19), 4, 4);
    p.setBrush(Signal);
    p.drawEllipse(QPointF(10, 10), 4, 4);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(18, 0, 80, 20), Qt::AlignCenter, QStringLiteral("Product Page"));
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    // Each size is drawn afresh, not scaled from one picture, and QIcon chooses among them.
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap = canvas(size, size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawMotif(p, QRectF(0, 0, size, size));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace Artwork
