#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QRegion;

// The small rules of the recording windows, kept apart from the windows so they can be tested.
namespace RecordingRules {

// Elapsed time as "hh:mm:ss", the hours those of a day (a 25-hour recording reads 01:00:00).
// A negative span reads 00:00:00.
QString clockText(int64_t elapsedMs);

inline constexpr int StopBarHeight = 32;

// The stop bar under the Record Tools window's bounds, or above them when its top would lie
// beyond the screen's height.
QRect stopBarGeometry(const QRect &toolsWindow, int screenHeight);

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
