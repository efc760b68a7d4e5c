#pragma once

#include <cstdint>

// The known picture the test window paints: 32 x 32 blocks whose colour depends on the block's
// desktop position (shifted by `phase` for animated runs), so any crop of the desktop can be
// predicted pixel for pixel.
namespace TestPattern {
constexpr int kBlock = 32;
struct Rgb {
    int r, g, b;
};
inline Rgb at(int x, int y, int phase = 0) {
    const int bx = (x + phase) / kBlock, by = y / kBlock;
    return {(bx * 71 + 30) % 256, (by * 113 + 60) % 256, ((bx + by) * 47 + 90) % 256};
}
} // namespace TestPattern
