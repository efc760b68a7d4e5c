/*
 * Converts between the Record Tools window's bounds and the capture rectangle inside it, and holds
 * the related rules for size, position and shape. The functions share no state. They calculate
 * with x, y, width and height, not with QRect's right() and bottom(), which lie one pixel short of
 * the true edge.
 */
#include "CaptureGeometry.h"

#include "IniFile.h"

#include <QRegion>
#include <algorithm>

namespace CaptureGeometry {

// The exact inverse of windowRectForCapture: a 325 x 134 window at (0, 0) gives a 319 x 128
// capture at (3, 3), and back.
QRect captureRectFromWindow(const QRect &window) {
    return QRect(window.x() + FrameBorder, window.y() + FrameBorder,
                 window.width() - 2 * FrameBorder, window.height() - 2 * FrameBorder);
}

QRect windowRectForCapture(const QRect &capture) {
    return QRect(capture.x() - FrameBorder, capture.y() - FrameBorder,
                 capture.width() + 2 * FrameBorder, capture.height() + 2 * FrameBorder);
}

QSize windowSizeForCapture(int width, int height) {
    // Qt widths are int: keep absurd requests from overflowing when the border is added.
    const auto side = [](int v, int minimum) {
        // The sum is widened first, as an int near its maximum would overflow when 6 is added. A
        // width of 100 becomes 106 and is then raised to the minimum of 325.
        const long long s = static_cast<long long>(v) + 2 * FrameBorder;
        return static_cast<int>(std::clamp<long long>(s, minimum, MaximumWindowSide));
    };
    return QSize(side(width, MinimumWindowSize.width()), side(height, MinimumWindowSize.height()));
}

QRect keepCaptureOnDesktop(const QRect &capture, const QRect &desktop) {
    // The size is cut before the position is clamped, so the upper bound never falls below the
    // lower one, which std::clamp requires. On a desktop 1920 wide starting at 0, a 640-wide
    // capture at x 1800 moves to 1280.
    const int w = std::min(capture.width(), desktop.width());
    const int h = std::min(capture.height(), desktop.height());
    const int x = std::clamp(capture.x(), desktop.x(), desktop.x() + desktop.width() - w);
    const int y = std::clamp(capture.y(), desktop.y(), desktop.y() + desktop.height() - h);
    return QRect(x, y, w, h);
}

QSize recordedFrameSize(const QSize &capture) {
    // Integer division drops the remainder: 1366 x 768 becomes 1364 x 768, and a side below 4
    // becomes 0.
    return QSize(capture.width() / 4 * 4, capture.height() / 4 * 4);
}

QSize parseSizeCaption(const QString &caption) {
    // Number of the blank being waited for. In "480 x 320 - iPhone" the blanks are at 3, 5 and 9:
    // the first ends the width "480", the second sets heightStart to 6, and the third ends the
    // height "320". The text between the first two is not checked.
    int spaces = 1;
    int width = 0, height = 0;
    qsizetype heightStart = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char(' '))
            continue;
        if (spaces == 1) {
            width = parseDecimalInteger(iniBytes(caption.left(i)));
            spaces = 2;
        } else if (spaces == 2) {
            heightStart = i + 1;
            spaces = 3;
        } else {
            height = parseDecimalInteger(iniBytes(caption.mid(heightStart, i - heightStart)));
            break;
        }
    }
    return QSize(width, height);
}

QPoint centredTopLeft(const QSize &size, const QRect &desktop) {
    // A window larger than the desktop gives a negative offset and overhangs both sides: 2000 on
    // 1920 starts 40 pixels before the edge.
    return QPoint(desktop.x() + (desktop.width() - size.width()) / 2,
                  desktop.y() + (desktop.height() - size.height()) / 2);
}

QRegion toolsWindowShape(const QSize &window, const QRect &panel, bool cornerHandlesShown) {
    const int w = window.width(), h = window.height();
    // Subtracting the inside leaves a 3-pixel ring, so the capture area stays out of the shape
    // except where the panel and handles are added back. Each 12-pixel handle reaches 9 pixels
    // past the ring into that area.
    QRegion shape = QRegion(0, 0, w, h) -
                    QRegion(FrameBorder, FrameBorder, w - 2 * FrameBorder, h - 2 * FrameBorder);
    shape += panel;
    shape += QRect(0, 0, HandleCorner, HandleCorner);
    if (cornerHandlesShown) {
        shape += QRect(w - HandleCorner, 0, HandleCorner, HandleCorner);
        shape += QRect(0, h - HandleCorner, HandleCorner, HandleCorner);
        shape += QRect(w - HandleCorner, h - HandleCorner, HandleCorner, HandleCorner);
    }
    return shape;
}

} // namespace CaptureGeometry
