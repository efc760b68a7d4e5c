/*
 * Paints the tray and menu pictures with QPainter at run time, so no image files are loaded. For
 * the tray, trayIcon collects five pixmaps from 16 to 48 pixels into one QIcon; they come from
 * camera, either directly or through pauseBars, which paints over a finished camera. For the menu,
 * menuImage wraps a single 16-pixel glyph. Nothing is cached, so each call paints afresh, and
 * because QPixmap is used, a QGuiApplication must already exist.
 */
#include "TrayArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A camera body with a lens; `lens` shows the state.
QPixmap camera(int size, const QColor &body, const QColor &lens) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 32-unit grid. At size 48 the factor is 1.5, so the body's left
    // edge at 2 lands on pixel 3. The divisor has to be floating point: 16 / 32 in integers is 0
    // and would collapse the picture.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2, 8, 21, 17), 3, 3);
    QPainterPath finder;
    finder.moveTo(23, 13);
    finder.lineTo(30, 9);
    finder.lineTo(30, 24);
    finder.lineTo(23, 20);
    finder.closeSubpath();
    p.drawPath(finder);
    p.setBrush(lens);
    p.drawEllipse(QPointF(12.5, 16.5), 5.5, 5.5);
    return pixmap;
}

QPixmap pauseBars(int size, const QColor &color) {
    QPixmap pixmap = camera(size, QColor(90, 110, 140), QColor(240, 240, 240));
    QPainter p(&pixmap);
    // A new painter starts with an identity transform, so the scale is set again to make these
    // coordinates match camera's. The bars span 9 to 16 across and 12.5 to 20.5 down, which
    // centres them on the lens at (12.5, 16.5).
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(9, 12.5, 2.5, 8));
    p.drawRect(QRectF(13.5, 12.5, 2.5, 8));
    return pixmap;
}

// An index that matches no menu image gives a fully transparent pixmap, not a null one, so the
// menu item keeps its icon space.
QPixmap glyph(int index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (index) {
    case TrayArtwork::RecordImage:
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    case TrayArtwork::StopImage:
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    case TrayArtwork::PauseImage:
        p.setBrush(QColor(40, 80, 170));
        p.drawRect(QRectF(3, 2, 4, 12));
        p.drawRect(QRectF(9, 2, 4, 12));
        break;
    // The braces give the path its own scope; without them the later case labels would jump past
    // its initialisation, which C++ forbids.
    case TrayArtwork::ResumeImage: {
        p.setBrush(QColor(30, 150, 60));
        QPainterPath play;
        play.moveTo(4, 2);
        play.lineTo(14, 8);
        play.lineTo(4, 14);
        play.closeSubpath();
        p.drawPath(play);
        break;
    }
    case TrayArtwork::ExitImage:
        // Lines are drawn by the pen alone, so the NoPen set above has to be replaced here.
        p.setPen(QPen(QColor(170, 30, 30), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TrayArtwork::ShowWindowImage:
        p.setPen(QPen(QColor(40, 60, 110), 1.2));
        p.setBrush(QColor(235, 240, 250));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(40, 60, 110));
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        break;
    case TrayArtwork::OpenFolderImage:
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QIcon TrayArtwork::trayIcon(int index) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        switch (index) {
        case Recording:
            icon.addPixmap(camera(size, QColor(90, 110, 140), QColor(230, 20, 20)));
            break;
        case PausedA:
            icon.addPixmap(pauseBars(size, QColor(230, 140, 0)));
            break;
        case PausedB:
            icon.addPixmap(pauseBars(size, QColor(40, 40, 40)));
            break;
        // Index 1 and values outside the enum land here too, so the tray gets a picture for any
        // index.
        default: // idle, and the dark phase of the recording blink
            icon.addPixmap(camera(size, QColor(90, 110, 140), QColor(40, 40, 40)));
            break;
        }
    }
    return icon;
}

QIcon TrayArtwork::menuImage(int index) {
    return QIcon(glyph(index));
}
