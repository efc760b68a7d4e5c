#include "ColorConverter.h"
#include "AvailableCores.h"
#include "Bgr0ToYuv420.h"

#include <cstdlib>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
}

bool ColorConverter::init(int width, int height, AVPixelFormat dst, bool fullRange, bool flipRows) {
    m_w = width;
    m_h = height;
    m_dst = dst;
    m_flip = flipRows;
    m_copy = dst == AV_PIX_FMT_BGR0 && !flipRows;
    // the usual case (4:2:0, limited range) has its own vectorised conversion
    m_fast = dst == AV_PIX_FMT_YUV420P && !fullRange && !flipRows && width % 2 == 0 &&
             height % 2 == 0 && !std::getenv("CAPTURO_SWSCALE");
    m_side.reset();
    if (m_fast && conversionSplits(width, height, availableCores()))
        m_side = std::make_unique<SideWorker>();
    if (m_copy || m_fast)
        return true;
    // Same size: no scaling, only the format change. SWS_BILINEAR decides how chroma is
    // filtered when it is halved (4:2:0); measured as cheap as SWS_FAST_BILINEAR here.
    m_sws.reset(sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, dst, SWS_BILINEAR,
                               nullptr, nullptr, nullptr));
    if (!m_sws)
        return false;
    const int *coeffs = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(m_sws.get(), coeffs, 1, coeffs, fullRange ? 1 : 0, 0, 1 << 16,
                             1 << 16);
    return true;
}

void ColorConverter::convert(const uint8_t *bgr0, int stride, AVFrame *out) {
    if (m_fast) {
        if (!m_side) {
            bgr0ToYuv420(bgr0, stride, out->data[0], out->linesize[0], out->data[1], out->data[2],
                         out->linesize[1], m_w, m_h);
            return;
        }
        // two bands of whole 2-row blocks, so each band's chroma rows are its own
        const int top = m_h / 4 * 2;
        const auto band = [&](int first, int rows) {
            const size_t c = size_t(first / 2) * out->linesize[1];
            bgr0ToYuv420(bgr0 + size_t(first) * stride, stride,
                         out->data[0] + size_t(first) * out->linesize[0], out->linesize[0],
                         out->data[1] + c, out->data[2] + c, out->linesize[1], m_w, rows);
        };
        m_side->runBoth([&] { band(0, top); }, [&] { band(top, m_h - top); });
        return;
    }
    if (m_copy) {
        const uint8_t *src[4] = {bgr0, nullptr, nullptr, nullptr};
        const int ss[4] = {stride, 0, 0, 0};
        av_image_copy(out->data, out->linesize, src, ss, m_dst, m_w, m_h);
        return;
    }
    const uint8_t *src[1] = {bgr0};
    const int ss[1] = {stride};
    if (m_flip) {
        // bottom-up rows: start at the last row and walk upwards
        uint8_t *dst[4] = {out->data[0] + size_t(out->linesize[0]) * (m_h - 1), nullptr, nullptr,
                           nullptr};
        const int ds[4] = {-out->linesize[0], 0, 0, 0};
        sws_scale(m_sws.get(), src, ss, 0, m_h, dst, ds);
        return;
    }
    sws_scale(m_sws.get(), src, ss, 0, m_h, out->data, out->linesize);
}

bool conversionSplits(int width, int height, unsigned cores) {
    return cores >= 2 && int64_t(width) * height > 1920 * 1088;
}
