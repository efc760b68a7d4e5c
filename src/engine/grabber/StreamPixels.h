#pragma once

#include "ScreenGeometry.h"

#include <cstdint>

// Pixel rules of the screen-sharing streams, kept apart so unit tests can call them.

// The layouts the desktop portals send; the 4th byte is ignored.
enum class StreamLayout { Bgrx, Rgbx };

// Copies a block of `width` x `height` pixels into BGRx, swapping red and blue for Rgbx.
void copyToBgrx(const uint8_t *src, int srcStride, StreamLayout layout, uint8_t *dst, int dstStride,
                int width, int height);

// Where a piece of the desktop (`part`, inside both `area` and `place`) lies in a stream's
// pixels and in the output picture: the stream is `streamW` x `streamH` for `place` (logical),
// the output `outW` x `outH` for `area`. Edges are rounded to the nearest pixel.
struct StreamBlockMap {
    ScreenRect src; // in the stream's pixels
    ScreenRect dst; // in the output picture
};
StreamBlockMap mapStreamBlock(const ScreenRect &part, const ScreenRect &place, int streamW,
                              int streamH, const ScreenRect &area, int outW, int outH);
