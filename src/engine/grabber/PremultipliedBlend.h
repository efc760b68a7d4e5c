#pragma once

#include <cstdint>

// Lays one premultiplied ARGB pixel over an opaque BGR0 pixel in place (the pointer image and
// the image overlays both use it). x/255 is computed as (x + 1 + (x >> 8)) >> 8, exact for the
// values that occur; the sum is clamped for sources that are not quite premultiplied.
inline void blendPremultiplied(uint8_t *bgr0, uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 0)
        return;
    if (a == 255) {
        bgr0[0] = uint8_t(argb);
        bgr0[1] = uint8_t(argb >> 8);
        bgr0[2] = uint8_t(argb >> 16);
        return;
    }
    const uint32_t inv = 255 - a;
    for (int c = 0; c < 3; ++c) {
        const uint32_t t = bgr0[c] * inv + 128;
        const uint32_t v = ((argb >> (8 * c)) & 0xFF) + ((t + (t >> 8)) >> 8);
        bgr0[c] = uint8_t(v > 255 ? 255 : v);
    }
}
