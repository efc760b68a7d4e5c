#pragma once

#include <cstdint>

// BGR0 (the grabber's pixels) to planar 4:2:0, BT.601 limited range. Chroma is the mean of
// each 2 x 2 block. Width and height must be even.
//
// bgr0ToYuv420 is libyuv's conversion (hand-tuned SIMD): measured here (bench/, busy 2-core
// machine) 0.6-0.7 ms for a 1080p frame and 5-13 ms for 4K on one core, against 2.3 ms and
// 22-29 ms for our own kernel below. Luma is the same to the bit; chroma rounds the 2 x 2 mean
// first and may differ by 1.
void bgr0ToYuv420(const uint8_t *src, int srcStride, uint8_t *y, int yStride, uint8_t *u,
                  uint8_t *v, int chromaStride, int width, int height);
// The engine's own integer kernel, written for the compiler's vectoriser (an AVX2 build is
// picked at run time): kept as the reference the libyuv path is checked and measured against.
void bgr0ToYuv420Kernel(const uint8_t *src, int srcStride, uint8_t *y, int yStride, uint8_t *u,
                        uint8_t *v, int chromaStride, int width, int height);
