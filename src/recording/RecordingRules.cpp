/*
 * Plain arithmetic on times and rectangles, with no state and no windows touched, so results
 * depend on the arguments alone. Placement tries its candidate spots in a fixed order and returns
 * the first that fits, or nullopt when none does.
 */
#include "RecordingRules.h"

#include <QRegion>
#include <algorithm>

namespace RecordingRules {

QString clockText(int64_t elapsedMs) {
    const int64_t seconds = elapsedMs > 0 ? elapsedMs / 1000 : 0;
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 90061000 ms is 90061 seconds: 25 hours wrap to 01, and the text reads 01:01:01.
    return two(seconds / 3600 % 24) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

std::optional<QRect> stopBarGeometry(const QRect &toolsWindow, const QRect &screen) {
    const int width = std::min(toolsWindow.width(), screen.width());
    // The width was capped to the screen's first, so the upper bound cannot fall below the lower
    // one, which std::clamp requires.
    const int left = std::clamp(toolsWindow.x(), screen.x(), screen.x() + screen.width() - width);
    const int below = toolsWindow.y() + toolsWindow.height();
    const int above = toolsWindow.y() - StopBarHeight;
    if (below >= screen.y() && below + StopBarHeight <= screen.y() + screen.height())
        return QRect(left, below, width, StopBarHeight);
    if (above >= screen.y() && above + StopBarHeight <= screen.y() + screen.height())
        return QRect(left, above, width, StopBarHeight);
    return std::nullopt;
}

std::optional<QPoint> placeOutside(const QSize &size, const QRect &area, const QRect &screen) {
    const int sx = screen.x(), sy = screen.y();
    // Edges are x + width, one past the last pixel; QRect::right() would be one less.
    const int sr = sx + screen.width(), sb = sy + screen.height();
    // Must come before the clamps below, whose bounds would cross for an oversized window.
    if (size.width() > screen.width() || size.height() > screen.height())
        return std::nullopt;
    // Centred on the area along the free axis, then kept on the screen.
    const int cx = std::clamp(area.x() + (area.width() - size.width()) / 2, sx, sr - size.width());
    const int cy =
        std::clamp(area.y() + (area.height() - size.height()) / 2, sy, sb - size.height());
    const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
    // With a screen 0 to 1080 high and an area ending at 900, 180 pixels are free: a 150-high
    // window goes at y = 900, a 200-high one tries above.
    if (sb - std::max(areaBottom, sy) >= size.height())
        return QPoint(cx, std::max(areaBottom, sy));
    if (std::min(area.y(), sb) - sy >= size.height())
        return QPoint(cx, std::min(area.y(), sb) - size.height());
    if (sr - std::max(areaRight, sx) >= size.width())
        return QPoint(std::max(areaRight, sx), cy);
    if (std::min(area.x(), sr) - sx >= size.width())
        return QPoint(std::min(area.x(), sr) - size.width(), cy);
    return std::nullopt;
}

QRegion redFrameRegion(int width, int height, int side, int top) {
    const int reach = 20;
    QRegion band =
        QRegion(0, 0, width, height) - QRegion(side, top, width - 2 * side, height - top - side);
    // Cuts the middle out of the top and bottom edges; the next cut does the same for the sides.
    // At a width of 40 or less this rectangle is empty and those edges stay whole.
    band -= QRegion(reach, 0, width - 2 * reach, height);
    band -= QRegion(0, reach, width, height - 2 * reach);
    return band;
}

} // namespace RecordingRules
