#pragma once

#include "ScreenGeometry.h"

#include <memory>

// Tells the stream thread whether the picture of a screen rectangle can differ from the one it
// took last, so that a still screen is neither grabbed, converted nor encoded. It listens on its
// own X connection to the DAMAGE extension (everything drawn on the root window and below) and,
// when the pointer is recorded, to XFIXES cursor-image changes and the pointer position.
// Without DAMAGE (or with CAPTURO_NO_DAMAGE=1, the tests' way to hide it) it is inactive and
// the caller grabs every frame.
// Thread contract: one thread owns an instance (the engine's stream thread).
class ScreenChangeWatch {
public:
    ScreenChangeWatch(const char *displayName, bool withPointer);
    ~ScreenChangeWatch();
    ScreenChangeWatch(const ScreenChangeWatch &) = delete;
    ScreenChangeWatch &operator=(const ScreenChangeWatch &) = delete;

    bool active() const;
    // True when `area` (root-window coordinates) may look different from the last call: drawing
    // touched it, the pointer moved or changed its image over it, the area itself moved, or this
    // is the first call. Answers true for good once the connection fails. Costs one round trip.
    bool changed(const ScreenRect &area);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
