/*
 * Reads a recording back: it opens the file, decodes the best video stream and collects size,
 * length and frame count, handing each picture to the caller if asked. Packets go to the decoder
 * one at a time, and a shared step takes out the frames that are ready, once more after the last
 * packet. A failure before the decoder is open returns early with `opened` false and the other
 * fields at zero.
 */
#include "RecordingVideoProbe.h"
#include "FfmpegPtr.h"

#include <cmath>
#include <memory>

RecordingVideoInfo probeRecording(const QString &path,
                                  const std::function<void(const QImage &)> &perFrame) {
    RecordingVideoInfo info;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return info;
    // Ownership is taken only after success: avformat_open_input() frees the context itself when
    // it fails.
    AvInputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return info;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return info;
    AVStream *stream = input->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return info;
    AvCodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), stream->codecpar);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return info;
    info.opened = true;
    info.width = dec->width;
    info.height = dec->height;

    AvPacketPtr packet(av_packet_alloc());
    AvFramePtr frame(av_frame_alloc());
    SwsPtr scale;
    int64_t lastPts = AV_NOPTS_VALUE, firstPts = AV_NOPTS_VALUE, lastSlot = -1;
    QImage last;
    const auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            // Frame slots the file leaves empty (a still screen) show the previous picture, as
            // in a player.
            const AVRational rate =
                stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            if (pts != AV_NOPTS_VALUE && rate.num > 0) {
                // The time stamp becomes a frame number: at 15 frames a second a picture at 0.4 s
                // is slot 6. If the one before was slot 3, slots 4 and 5 are counted as repeats of
                // it.
                const int64_t slot = std::llround(pts * av_q2d(stream->time_base) * av_q2d(rate));
                // Nothing is filled in before the first picture, as there is none to repeat.
                if (info.frames > 0)
                    for (int64_t s = lastSlot + 1; s < slot; ++s) {
                        if (perFrame && !last.isNull())
                            perFrame(last);
                        ++info.frames;
                    }
                lastSlot = slot;
            }
            ++info.frames;
            if (pts != AV_NOPTS_VALUE) {
                if (firstPts == AV_NOPTS_VALUE)
                    firstPts = pts;
                lastPts = pts;
            }
            if (perFrame) {
                // sws_getCachedContext() reuses or frees the context passed in, so the pointer
                // must give it up first or it would be freed twice.
                scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                                 AVPixelFormat(frame->format), frame->width,
                                                 frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                                 nullptr, nullptr));
                QImage img(frame->width, frame->height, QImage::Format_RGB32);
                uint8_t *dst[] = {img.bits()};
                const int stride[] = {int(img.bytesPerLine())};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, stride);
                perFrame(img);
                last = img;
            }
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(dec.get(), packet.get()) == 0)
            drain();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the stream is over; the frames it still holds back come
    // out in the last drain.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    if (lastPts != AV_NOPTS_VALUE) {
        // One frame's length is added so that n frames at r fps last n / r seconds.
        const double frameSeconds =
            stream->avg_frame_rate.num > 0 ? av_q2d(av_inv_q(stream->avg_frame_rate)) : 0;
        info.durationSeconds = (lastPts - firstPts) * av_q2d(stream->time_base) + frameSeconds;
    }
    return info;
}
