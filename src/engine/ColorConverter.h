#pragma once

#include "FfmpegPtr.h"
#include "SideWorker.h"

#include <cstdint>
#include <memory>

// Turns the grabber's BGR0 frames into the encoder's pixel format: 4:2:0 limited range with
// libyuv (CAPTURO_SWSCALE=1 forces libswscale), everything else with libswscale. Frames larger
// than 1080p are converted in two bands at once (conversionSplits). The matrix and range are set
// explicitly (BT.601; limited range, or full range for JPEG) and the encoder's stream is tagged
// with the same, so a colour bar decodes to the colours on screen. Thread contract: the stream
// thread only.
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
    std::unique_ptr<SideWorker> m_side; // the second band's thread, when the frame splits
};

// Whether a width x height conversion is split across two threads on a machine of `cores`.
// One core converts a 1080p frame in under 1 ms (3 % of a 30 fps frame), a 4K frame in 5-13 ms
// on a busy machine, too much of the 33 ms a frame has beside grab and encode.
bool conversionSplits(int width, int height, unsigned cores);
