#pragma once

#include "ScreenFrameGrabber.h"

#include <cstdint>
#include <string>

// Where a recording's pictures come from: the X server (X11ScreenSource) or the desktop's
// screen-sharing stream (PipeWireScreenSource). The engine chooses one at the start of a
// recording and sees nothing else of it.
// Thread contract: one thread owns an instance (the engine's stream thread), except that it is
// constructed on the thread that starts the recording.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // False with `error()` saying why when the source cannot deliver pictures at all.
    virtual bool isOpen() const = 0;
    virtual const std::string &error() const = 0;
    // Fixes the stream format (W x H, origin) for the frames that follow.
    virtual bool GetScreenMediaType(const ScreenGrabSettings &settings, ScreenMediaType &type) = 0;
    // The picture of the capture area now, BGRA top-down in the source's own image, valid (and
    // modifiable) until the next grab. Null only when the source cannot work at all.
    virtual uint8_t *grab() = 0;
    // Whether the last grab() put new pixels into the image; false when the image still holds
    // the picture before, as it was left (overlays and all).
    virtual bool lastGrabRenewed() const = 0;
    // Whether the last grab renewed the image with exactly the pixels of the grab before (a
    // frame the desktop sent for a repaint that changed nothing). Sources that cannot tell
    // cheaply answer false.
    virtual bool lastGrabUnchanged() const { return false; }
    // True when `area` (desktop coordinates) may look different from the last call. A source
    // that cannot tell answers true every time, and every slot is grabbed.
    virtual bool changed(const ScreenRect &area) = 0;
};
