/*
 * Ties each FFmpeg object to a unique_ptr whose deleter calls the matching FFmpeg release
 * function, so early returns and exceptions free it too. Several of those functions take a
 * pointer's address and null it; here that is only the deleter's own parameter.
 */
#pragma once

// RAII holders for the FFmpeg objects of the engine (engine sources only; never in widget headers).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

struct AvCodecContextDeleter {
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct AvFrameDeleter {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct AvPacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext *p) const { sws_freeContext(p); }
};
struct SwrDeleter {
    void operator()(SwrContext *p) const { swr_free(&p); }
};
struct AvInputDeleter {
    void operator()(AVFormatContext *p) const { avformat_close_input(&p); }
};
// An output context: closes its file (if open) and frees the context.
struct AvOutputDeleter {
    void operator()(AVFormatContext *p) const {
        // The file must be closed while the context still exists, since `pb` is read from it.
        // Formats flagged AVFMT_NOFILE do their own I/O and are skipped. No trailer is written
        // here.
        if (p && p->pb && !(p->oformat->flags & AVFMT_NOFILE))
            avio_closep(&p->pb);
        avformat_free_context(p);
    }
};

using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputDeleter>;
using AvOutputPtr = std::unique_ptr<AVFormatContext, AvOutputDeleter>;

// Returns a copy of the text, so it outlives the local buffer.
inline std::string avErrorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}
