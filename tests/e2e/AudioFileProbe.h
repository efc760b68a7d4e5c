/*
 * Turns a media file into plain vectors that can be measured. probeFile opens the file, picks at
 * most one video and one audio stream, sends each packet to its stream's decoder and collects the
 * frames at once, then flushes both decoders. Picture frames fill frameTimes and brightness; sound
 * passes through detail::sampleAt into mono. Positions in the sound are sample counts over
 * sampleRate from the first decoded sample, not timestamps.
 */
#pragma once

// Decodes a recorded file with FFmpeg's libraries for the sound tests: the video frames' times
// and brightness of a spot, and the sound as mono samples.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <QString>

#include <cmath>
#include <string>
#include <vector>

namespace audiotest {

struct Probe {
    bool opened = false;
    // Set when the stream exists, even if no decoder could be opened for it; mono then stays
    // empty.
    bool hasAudio = false;
    bool hasVideo = false;
    std::string audioCodec; // FFmpeg's codec name, e.g. "mp3"
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> mono;        // decoded sound, channels averaged, -1..1
    std::vector<double> frameTimes; // seconds, one per decoded video frame
    std::vector<double> brightness; // 0..255 at the probed spot, one per frame
    double frameDuration = 0;       // seconds

    double audioSeconds() const { return sampleRate ? double(mono.size()) / sampleRate : 0; }
    // The last frame's start plus its length: at 30 fps a last frame at 4.967 s gives 5.0 s.
    double videoSeconds() const {
        return frameTimes.empty() ? 0 : frameTimes.back() + frameDuration;
    }
    // Mean power over [from, to) in dB of full scale, so a full-scale sine reads about -3 dB.
    double rmsDb(double from, double to) const {
        const size_t a = size_t(std::max(0.0, from) * sampleRate);
        const size_t b = std::min(mono.size(), size_t(std::max(0.0, to) * sampleRate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += double(mono[i]) * mono[i];
        // Also catches a range that starts past the end of the sound, where the unsigned b - a
        // would wrap, and pure digital silence, whose logarithm is minus infinity.
        if (b <= a || sum <= 0)
            return -200;
        return 10 * std::log10(sum / double(b - a));
    }
};

namespace detail {
// Returns sample i of channel ch as a float, whatever layout and number format the decoder chose.
inline float sampleAt(const AVFrame *f, int ch, int i) {
    const auto fmt = AVSampleFormat(f->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int channels = f->ch_layout.nb_channels;
    const uint8_t *base = planar ? f->extended_data[ch] : f->extended_data[0];
    // Planar sound has a buffer per channel; packed sound interleaves them in the first one, so in
    // stereo sample 3 of channel 1 is at 3 * 2 + 1 = 7.
    const int idx = planar ? i : i * channels + ch;
    // Mapping to the packed name lets one case serve both layouts of a number format.
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t *>(base)[idx] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return float(reinterpret_cast<const int32_t *>(base)[idx] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float *>(base)[idx];
    case AV_SAMPLE_FMT_DBL:
        return float(reinterpret_cast<const double *>(base)[idx]);
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit sound has its zero at 128: 0 becomes -1 and 255 about 0.99.
        return (base[idx] - 128) / 128.0f;
    default:
        return 0;
    }
}
} // namespace detail

// Decodes `path`; `spotX`, `spotY` is the video pixel whose brightness is followed.
inline Probe probeFile(const QString &path, int spotX = 0, int spotY = 0) {
    Probe p;
    AVFormatContext *fmt = nullptr;
    // On failure avformat_open_input has already freed the context, so there is nothing to close
    // here.
    if (avformat_open_input(&fmt, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return p;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return p;
    }
    p.opened = true;
    const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext *vc = nullptr, *ac = nullptr;
    // Gives null when the codec is unknown or fails to open, since avcodec_free_context also
    // clears c; the packet loop then skips that stream.
    auto openDecoder = [&](int index) -> AVCodecContext * {
        const AVCodecParameters *par = fmt->streams[index]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        AVCodecContext *c = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (c &&
            (avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, codec, nullptr) < 0))
            avcodec_free_context(&c);
        return c;
    };
    if (vi >= 0) {
        p.hasVideo = true;
        vc = openDecoder(vi);
        const AVRational r = fmt->streams[vi]->avg_frame_rate.num ? fmt->streams[vi]->avg_frame_rate
                                                                  : fmt->streams[vi]->r_frame_rate;
        p.frameDuration = r.num ? double(r.den) / r.num : 0;
    }
    if (ai >= 0) {
        p.hasAudio = true;
        p.audioCodec = avcodec_get_name(fmt->streams[ai]->codecpar->codec_id);
        p.sampleRate = fmt->streams[ai]->codecpar->sample_rate;
        p.channels = fmt->streams[ai]->codecpar->ch_layout.nb_channels;
        ac = openDecoder(ai);
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Takes every frame the decoder has ready; wanting more input and end of stream both end the
    // loop.
    auto drain = [&](AVCodecContext *c, bool video, double timeBase) {
        while (avcodec_receive_frame(c, frame) == 0) {
            if (video) {
                const int64_t ts = frame->best_effort_timestamp;
                // A frame without a timestamp is placed by its index: the tenth at 30 fps gets 9 /
                // 30 = 0.3 s.
                p.frameTimes.push_back(ts == AV_NOPTS_VALUE
                                           ? double(p.frameTimes.size()) * p.frameDuration
                                           : ts * timeBase);
                // Brightness as luma when the decoder gives YUV, else the mean of the channels.
                const uint8_t *row = frame->data[0] + spotY * frame->linesize[0];
                const auto f = AVPixelFormat(frame->format);
                double v = 0;
                // The colour bytes come first in all four formats, so their order doesn't matter
                // to the mean.
                if (f == AV_PIX_FMT_BGRA || f == AV_PIX_FMT_BGR0 || f == AV_PIX_FMT_RGBA ||
                    f == AV_PIX_FMT_RGB0)
                    v = (row[4 * spotX] + row[4 * spotX + 1] + row[4 * spotX + 2]) / 3.0;
                else if (f == AV_PIX_FMT_BGR24 || f == AV_PIX_FMT_RGB24)
                    v = (row[3 * spotX] + row[3 * spotX + 1] + row[3 * spotX + 2]) / 3.0;
                else
                    v = row[spotX];
                p.brightness.push_back(v);
            } else {
                const int ch = frame->ch_layout.nb_channels;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    float sum = 0;
                    for (int c2 = 0; c2 < ch; ++c2)
                        sum += detail::sampleAt(frame, c2, i);
                    p.mono.push_back(sum / float(ch));
                }
            }
            av_frame_unref(frame);
        }
    };
    const double vtb = vi >= 0 ? av_q2d(fmt->streams[vi]->time_base) : 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vi && vc) {
            if (avcodec_send_packet(vc, pkt) >= 0)
                drain(vc, true, vtb);
        } else if (pkt->stream_index == ai && ac) {
            if (avcodec_send_packet(ac, pkt) >= 0)
                drain(ac, false, 0);
        }
        av_packet_unref(pkt);
    }
    // A null packet starts the flush. Without it, frames the decoder still holds back would be
    // lost and the track would measure too short.
    if (vc) {
        avcodec_send_packet(vc, nullptr);
        drain(vc, true, vtb);
    }
    if (ac) {
        avcodec_send_packet(ac, nullptr);
        drain(ac, false, 0);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    avformat_close_input(&fmt);
    return p;
}

} // namespace audiotest
