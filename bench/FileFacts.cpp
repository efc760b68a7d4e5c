/*
 * Opens a recording with libavformat, counts the packets of its chosen video stream and takes the
 * duration; ok stays false when opening or finding a video stream fails.
 */
#include "FileFacts.h"

#include "FfmpegPtr.h"

extern "C" {
#include <libavformat/avformat.h>
}

FileFacts readFileFacts(const std::string &file) {
    FileFacts f;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        return f;
    AvInputPtr in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0)
        return f;
    const int video = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return f;
    AvPacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == video)
            ++f.frames;
        av_packet_unref(packet.get());
    }
    // An unknown duration gives 0 with ok still true, so callers test both.
    f.seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
    f.ok = true;
    return f;
}
