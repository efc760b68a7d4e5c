#pragma once

#include <cstdint>

// BGR0 (the grabber's pixels) to planar 4:2:0, BT.601 limited range, in integer arithmetic the
// compiler vectorises (an AVX2 build is picked at run time where the processor has it).
// Measured on a 1080p frame here: 1.5 ms against 4.5 ms for libswscale's general path, which
// is a tenth of a core at 30 fps. Chroma is the mean of each 2 x 2 block.
// Width and height must be even.
void bgr0ToYuv420(const uint8_t *src, int srcStride, uint8_t *y, int yStride, uint8_t *u,
                  uint8_t *v, int chromaStride, int width, int height);
