#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

class QRegion;

// The small rules of the recording windows, kept apart from the windows so they can be tested.
namespace RecordingRules {

// Elapsed time as "hh:mm:ss", the hours those of a day (a 25-hour recording reads 01:00:00).
// A negative span reads 00:00:00.
QString clockText(int64_t elapsedMs);

inline constexpr int StopBarHeight = 32;

// The stop bar under the Record Tools window's bounds, or above them when it would not fit
// under them on `screen` (the monitor the area is on). It never covers the area and never
// leaves the screen: when there is no room above nor below (Full Screen), there is no place
// and the bar is not shown; the tray and the hot keys then control the recording. The bar is
// as wide as the window, kept inside the screen.
std::optional<QRect> stopBarGeometry(const QRect &toolsWindow, const QRect &screen);

// Where a window of `size` goes so that it lies on `screen` and outside `area` (the recorded
// area): under, above, right of or left of the area, centred on it along the other axis and
// kept on the screen. No place when the screen has no room for it outside the area.
std::optional<QPoint> placeOutside(const QSize &size, const QRect &area, const QRect &screen);

// The red frame's shape for a window of w x h around the capture area: the border band (side s,
// top t) cut down to four L-shaped corner marks reaching 20 pixels along each edge.
QRegion redFrameRegion(int width, int height, int side = 3, int top = 3);

// Tray icon indices.
inline constexpr int TrayRecording = 0;
inline constexpr int TrayPausedA = 2;
inline constexpr int TrayPausedB = 3;
inline constexpr int TrayIdle = 4;

inline const QString IdleTitle = QStringLiteral("Orvanta Capturo - Stop");

} // namespace RecordingRules
