#pragma once

#include <cmath>

// The pure geometry rules of the screen frame grabber, kept apart so unit tests can
// call them without a display.

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// W minus W mod 4: a 333 x 250 rectangle gives 332 x 248 frames.
inline int roundDownTo4(int v) {
    return v <= 0 ? 0 : v - v % 4;
}

// The frame size by three cases: crop size when cropping is on; the requested
// size when cropping is off and both requested values are non-zero; otherwise the display.
inline void chooseFrameSize(bool croppingEnabled, int cropW, int cropH, int reqW, int reqH,
                            const ScreenRect &display, int &w, int &h) {
    if (croppingEnabled) {
        w = cropW;
        h = cropH;
    } else if (reqW != 0 && reqH != 0) {
        w = reqW;
        h = reqH;
    } else {
        w = display.width;
        h = display.height;
    }
    w = roundDownTo4(w);
    h = roundDownTo4(h);
}

inline ScreenRect intersect(const ScreenRect &a, const ScreenRect &b) {
    const int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    const int x1 = (a.x + a.width) < (b.x + b.width) ? a.x + a.width : b.x + b.width;
    const int y1 = (a.y + a.height) < (b.y + b.height) ? a.y + a.height : b.y + b.height;
    if (x1 <= x0 || y1 <= y0)
        return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rounding of the pointer maths: nearest, halves to even (the default FP rounding mode).
inline int roundHalfEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}
