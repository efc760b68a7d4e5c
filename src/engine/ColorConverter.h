#pragma once

#include "FfmpegPtr.h"

#include <cstdint>

// Turns the grabber's BGR0 frames into the encoder's pixel format: 4:2:0 limited range with
// its own vectorised conversion (CAPTURO_SWSCALE=1 forces libswscale), everything else with
// libswscale. The matrix and
// range are set explicitly (BT.601; limited range, or full range for JPEG) and the encoder's
// stream is tagged with the same, so a colour bar decodes to the colours on screen.
// Thread contract: the stream thread only.
class ColorConverter {
public:
    bool init(int width, int height, AVPixelFormat dst, bool fullRange, bool flipRows);
    void convert(const uint8_t *bgr0, int stride, AVFrame *out);

private:
    SwsPtr m_sws;
    int m_w = 0, m_h = 0;
    AVPixelFormat m_dst = AV_PIX_FMT_NONE;
    bool m_flip = false;
    bool m_copy = false;
    bool m_fast = false;
};
