#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QRegion;

// The capture rectangle is the inside of the Record Tools window, a 3-pixel frame border in from
// every edge. These are the rules tying the two together; the window applies them.
namespace CaptureGeometry {

inline constexpr int FrameBorder = 3;
// The toolbar panel (301 x 110) plus 12 pixels on each side.
inline constexpr QSize MinimumWindowSize{325, 134};
inline constexpr QSize MinimumCaptureSize{MinimumWindowSize.width() - 2 * FrameBorder,
                                          MinimumWindowSize.height() - 2 * FrameBorder};
inline constexpr QSize DefaultCaptureSize{640, 480};
// Side of the square corner handles.
inline constexpr int HandleCorner = 12;
// Qt's largest widget side.
inline constexpr int MaximumWindowSide = (1 << 24) - 1;

// Window bounds -> capture rectangle.
QRect captureRectFromWindow(const QRect &window);
// Capture rectangle -> window bounds.
QRect windowRectForCapture(const QRect &capture);
// The window size that shows a w x h capture rectangle, held at the minimum window size.
QSize windowSizeForCapture(int width, int height);
// The capture rectangle held to the desktop (the root window): no side larger than the
// desktop's, and moved onto it where it reaches past an edge, so the Record Tools window's
// toolbar, which lies inside the rectangle, stays on the screen.
QRect keepCaptureOnDesktop(const QRect &capture, const QRect &desktop);
// The recorded stream size of a capture size: each side rounded down to a multiple of 4.
QSize recordedFrameSize(const QSize &capture);

// A size-menu caption such as "1366 x 768 " or "480 x 320 - iPhone": the width is the text
// before the first blank, the height the text between the second and the third blank (0 when
// the caption has no third blank). Throws ConfigError when a part is not a decimal integer.
QSize parseSizeCaption(const QString &caption);

// The Record Tools window's shape: the border ring, the toolbar panel, the top-left corner
// handle always and the other three corner handles while they are shown.
QRegion toolsWindowShape(const QSize &window, const QRect &panel, bool cornerHandlesShown);

// The top-left corner that centres a window of `size` on `desktop` (integer halves).
QPoint centredTopLeft(const QSize &size, const QRect &desktop);

} // namespace CaptureGeometry
