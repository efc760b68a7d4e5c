#include "Bgr0ToYuv420.h"

#include <libyuv/convert.h>

#include <cstddef>

// Y  = ((66 R + 129 G + 25 B + 128) >> 8) + 16
// Cb = ((-38 R - 74 G + 112 B + 128) >> 8) + 128, Cr = ((112 R - 94 G - 18 B + 128) >> 8) + 128
// (BT.601, limited range, 8-bit fixed point; chroma from the sum of four pixels, hence >> 10)
namespace {
// One body, compiled twice: for the baseline and for AVX2 (picked at run time below; plain
// dispatch rather than an ifunc, which sanitizer builds cannot resolve at load time).
__attribute__((always_inline)) inline void convert(const uint8_t *src, int srcStride, uint8_t *Y,
                                                   int yStride, uint8_t *U, uint8_t *V,
                                                   int chromaStride, int width, int height) {
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t *s0 = src + size_t(row) * srcStride;
        const uint8_t *s1 = s0 + srcStride;
        uint8_t *y0 = Y + size_t(row) * yStride;
        uint8_t *y1 = y0 + yStride;
        for (int x = 0; x < width; ++x) {
            int b = s0[4 * x], g = s0[4 * x + 1], r = s0[4 * x + 2];
            y0[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            b = s1[4 * x];
            g = s1[4 * x + 1];
            r = s1[4 * x + 2];
            y1[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        }
        uint8_t *u = U + size_t(row / 2) * chromaStride;
        uint8_t *v = V + size_t(row / 2) * chromaStride;
        for (int x = 0; x < width / 2; ++x) {
            const int b = s0[8 * x] + s0[8 * x + 4] + s1[8 * x] + s1[8 * x + 4];
            const int g = s0[8 * x + 1] + s0[8 * x + 5] + s1[8 * x + 1] + s1[8 * x + 5];
            const int r = s0[8 * x + 2] + s0[8 * x + 6] + s1[8 * x + 2] + s1[8 * x + 6];
            u[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            v[x] = uint8_t(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

__attribute__((target("avx2"))) void convertAvx2(const uint8_t *src, int srcStride, uint8_t *Y,
                                                 int yStride, uint8_t *U, uint8_t *V,
                                                 int chromaStride, int width, int height) {
    convert(src, srcStride, Y, yStride, U, V, chromaStride, width, height);
}

void convertBase(const uint8_t *src, int srcStride, uint8_t *Y, int yStride, uint8_t *U, uint8_t *V,
                 int chromaStride, int width, int height) {
    convert(src, srcStride, Y, yStride, U, V, chromaStride, width, height);
}
} // namespace

void bgr0ToYuv420(const uint8_t *src, int srcStride, uint8_t *y, int yStride, uint8_t *u,
                  uint8_t *v, int chromaStride, int width, int height) {
    // libyuv's "ARGB" is B, G, R, A in memory: the grabber's BGR0
    libyuv::ARGBToI420(src, srcStride, y, yStride, u, chromaStride, v, chromaStride, width, height);
}

void bgr0ToYuv420Kernel(const uint8_t *src, int srcStride, uint8_t *y, int yStride, uint8_t *u,
                        uint8_t *v, int chromaStride, int width, int height) {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    (avx2 ? convertAvx2 : convertBase)(src, srcStride, y, yStride, u, v, chromaStride, width,
                                       height);
}
