#include "RecordingRules.h"

#include <QRegion>

namespace RecordingRules {

QString clockText(int64_t elapsedMs) {
    const int64_t seconds = elapsedMs > 0 ? elapsedMs / 1000 : 0;
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600 % 24) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QRect stopBarGeometry(const QRect &toolsWindow, int screenHeight) {
    int top = toolsWindow.y() + toolsWindow.height();
    if (top > screenHeight)
        top = toolsWindow.y() - StopBarHeight;
    return QRect(toolsWindow.x(), top, toolsWindow.width(), StopBarHeight);
}

QRegion redFrameRegion(int width, int height, int side, int top) {
    const int reach = 20;
    QRegion band =
        QRegion(0, 0, width, height) - QRegion(side, top, width - 2 * side, height - top - side);
    band -= QRegion(reach, 0, width - 2 * reach, height);
    band -= QRegion(0, reach, width, height - 2 * reach);
    return band;
}

} // namespace RecordingRules
