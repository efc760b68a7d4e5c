#pragma once

#include "ScreenGeometry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the engine holds for the grabber (the grabber settings). Only cropX / cropY are
// read again for every frame; they are written by the UI thread at any time, without a lock.
struct ScreenGrabSettings {
    int monitor = 0;
    bool croppingEnabled = false;
    int cropWidth = 160, cropHeight = 120;
    int requestedWidth = 0, requestedHeight = 0;
    bool withCursor = true;
    const std::atomic<int> *cropX = nullptr;
    const std::atomic<int> *cropY = nullptr;
};

// The stream format: BGRA top-down (the pixels of DirectShow's bottom-up RGB32), 4th byte unused.
struct ScreenMediaType {
    int width = 0, height = 0;
    int stride = 0;            // bytes per row, width * 4
    size_t imageSize = 0;      // stride * height
    ScreenRect source;         // display rectangle in desktop coordinates
    double rx = 1.0, ry = 1.0; // stretch factors (stretched case only)
};

// The screen frame grabber on XCB: MIT-SHM (one reused segment) when present, otherwise
// GetImage; XFIXES for the pointer image and hot spot; RANDR for display 0 and its origin.
// Thread contract: one thread owns an instance (the engine's stream thread); construct, negotiate
// and grab there. Only the crop X/Y atomics are shared with other threads.
class ScreenFrameGrabber {
public:
    // Opens its own connection to `displayName` (null: $DISPLAY).
    explicit ScreenFrameGrabber(const char *displayName = nullptr);
    ~ScreenFrameGrabber();
    ScreenFrameGrabber(const ScreenFrameGrabber &) = delete;
    ScreenFrameGrabber &operator=(const ScreenFrameGrabber &) = delete;

    bool isOpen() const;
    const std::string &error() const;
    bool hasShm() const;
    bool hasXFixes() const;
    // The whole desktop (root window) and the rectangle of display `monitor`.
    ScreenRect desktop() const;
    ScreenRect displayRect(int monitor) const;

    // Fixes the stream format (W x H, origin) for the frames that follow.
    bool GetScreenMediaType(const ScreenGrabSettings &settings, ScreenMediaType &type);
    // The per-frame operation: copies the frame into `buffer` (BGRA top-down) when `length` is the
    // image size; otherwise leaves it unchanged. False only when the grabber cannot work at all.
    bool FillScreenFrame(uint8_t *buffer, size_t length);
    // The same frame without the final copy: the pixels stay in the grabber's own image (the
    // shared-memory segment) and are valid, and may be modified, until the next grab.
    uint8_t *grab();
    // Whether the last grab() put new pixels into the image; false when the image still holds
    // the frame before (the X connection is lost, or the copy failed), as it was left.
    bool lastGrabRenewed() const;
    const ScreenMediaType &mediaType() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
