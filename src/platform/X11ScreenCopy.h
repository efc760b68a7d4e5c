#pragma once

#include <QImage>
#include <QRect>

// Copies a block of the screen (root window) as it is on the display now. Parts of the block
// outside the screen come out black. Returns a null image without an X11 display. UI thread.
QImage copyScreenBlock(const QRect &rect);
