#pragma once

// Helpers of the engine's end-to-end tests: child processes (the pattern window, the recording
// tool) and decoding a recorded file with FFmpeg's libraries.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EngineTest {

struct Child {
    pid_t pid = -1;
    std::string outFile;
    std::string output() const {
        std::string s;
        if (FILE *f = std::fopen(outFile.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }
    bool waitFor(const std::string &text, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Exit code, or 128 + signal; -1 when it did not end within `seconds` (then it is killed).
    int wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
        return -1;
    }
    void terminate() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            wait(10);
        }
    }
};

// Starts `argv` with stdout and stderr into a file; `fileSizeLimit` > 0 sets RLIMIT_FSIZE in
// the child (with SIGXFSZ ignored, so a write past it fails instead of killing the child).
inline Child spawn(const std::vector<std::string> &argv, const std::string &outFile,
                   long fileSizeLimit = 0, const std::string &home = {}) {
    Child c;
    c.outFile = outFile;
    c.pid = fork();
    if (c.pid == 0) {
        const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        if (!home.empty()) {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        }
        if (fileSizeLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit rl{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return c;
}

struct Decoded {
    bool opened = false;
    int width = 0, height = 0;
    int frames = 0;           // frame slots as a player shows them (repeats included)
    int errors = 0;           // decode errors and corrupt frames
    double duration = 0;      // container duration, seconds
    double lastVideoTime = 0; // pts of the last frame + one frame, seconds
    std::string videoCodec, audioCodec, container;
    int audioSampleRate = 0, audioChannels = 0;
    int64_t audioSamples = 0;
    int audioZeroCrossings = 0; // first channel, for a tone's frequency
    double audioPeak = 0;
    // Where a player puts things: the first video frame's time, and the first sample louder
    // above a tenth of full scale (a burst's onset), both in seconds of the file's timeline.
    double firstVideoTime = -1;
    double audioOnset = -1;
    double audioEnd = 0; // where the last decoded sample ends, seconds of the file's timeline
    // The stream's colour tags as the demuxer and decoder see them.
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
};

// The types of an MP4/MOV file's top-level boxes in file order ("ftyp", "moov", "mdat", ...).
inline std::vector<std::string> topLevelBoxes(const std::string &path) {
    std::vector<std::string> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    for (;;) {
        unsigned char h[16];
        if (std::fread(h, 1, 8, f) != 8)
            break;
        uint64_t size =
            (uint64_t(h[0]) << 24) | (uint64_t(h[1]) << 16) | (uint64_t(h[2]) << 8) | h[3];
        out.emplace_back(reinterpret_cast<char *>(h + 4), 4);
        uint64_t header = 8;
        if (size == 1) {
            if (std::fread(h + 8, 1, 8, f) != 8)
                break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | h[i];
            header = 16;
        }
        if (size == 0 || size < header || fseeko(f, off_t(size - header), SEEK_CUR) != 0)
            break;
    }
    std::fclose(f);
    return out;
}

// Decodes every packet; `onFrame(index, bgr0, stride)` sees each video frame as packed BGR0.
inline Decoded decode(const std::string &path,
                      const std::function<void(int, const uint8_t *, int)> &onFrame = {}) {
    Decoded d;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return d;
    d.opened = true;
    avformat_find_stream_info(fmt, nullptr);
    d.container = fmt->iformat->name;
    d.duration = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0;
    std::vector<AVCodecContext *> ctx(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *par = fmt->streams[i]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec ||
            (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO))
            continue;
        ctx[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx[i], par);
        ctx[i]->thread_count = 1;
        if (avcodec_open2(ctx[i], codec, nullptr) < 0) {
            ++d.errors;
            avcodec_free_context(&ctx[i]);
            continue;
        }
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            d.colorSpace = par->color_space;
            d.colorRange = par->color_range;
            d.videoCodec = codec->name;
            d.width = par->width;
            d.height = par->height;
        } else {
            d.audioCodec = codec->name;
            d.audioSampleRate = par->sample_rate;
            d.audioChannels = par->ch_layout.nb_channels;
        }
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *sws = nullptr;
    std::vector<uint8_t> bgr;
    float lastSample = 0;
    double audioStart = 0;
    int64_t lastSlot = -1;
    auto receive = [&](unsigned si) {
        AVCodecContext *c = ctx[si];
        for (;;) {
            const int r = avcodec_receive_frame(c, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0) {
                ++d.errors;
                return;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++d.errors;
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                const AVRational tb = fmt->streams[si]->time_base;
                const int64_t ts = frame->best_effort_timestamp;
                // ASF gives no average rate; its real base rate is the recording's.
                const AVRational fr = fmt->streams[si]->avg_frame_rate.num
                                          ? fmt->streams[si]->avg_frame_rate
                                          : fmt->streams[si]->r_frame_rate;
                if (ts != AV_NOPTS_VALUE) {
                    d.lastVideoTime = ts * av_q2d(tb) + (fr.num ? double(fr.den) / fr.num : 0);
                    if (d.firstVideoTime < 0)
                        d.firstVideoTime = ts * av_q2d(tb);
                }
                // Frame slots the file leaves empty (a still screen: empty chunks in AVI, a
                // time-stamp gap in ASF) show the previous picture, as in a player.
                if (ts != AV_NOPTS_VALUE && fr.num) {
                    const int64_t slot = std::llround(ts * av_q2d(tb) * fr.num / fr.den);
                    if (d.frames > 0)
                        for (int64_t s = lastSlot + 1; s < slot; ++s) {
                            if (onFrame && !bgr.empty())
                                onFrame(d.frames, bgr.data(), frame->width * 4);
                            ++d.frames;
                        }
                    lastSlot = slot;
                }
                if (onFrame) {
                    sws = sws_getCachedContext(sws, frame->width, frame->height,
                                               AVPixelFormat(frame->format), frame->width,
                                               frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                               nullptr, nullptr);
                    bgr.resize(size_t(frame->width) * frame->height * 4 +
                               4096); // swscale may write past the last row
                    uint8_t *dst[1] = {bgr.data()};
                    const int ds[1] = {frame->width * 4};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, ds);
                    onFrame(d.frames, bgr.data(), ds[0]);
                }
                ++d.frames;
            } else {
                // The frame's place on the timeline: its own timestamp, or where the previous
                // frames end when the container gives none.
                const int64_t ts = frame->best_effort_timestamp;
                const double frameTime =
                    ts != AV_NOPTS_VALUE
                        ? ts * av_q2d(fmt->streams[si]->time_base)
                        : audioStart + double(d.audioSamples) / std::max(1, frame->sample_rate);
                if (d.audioSamples == 0)
                    audioStart = frameTime;
                d.audioSamples += frame->nb_samples;
                d.audioEnd =
                    frameTime + double(frame->nb_samples) / std::max(1, frame->sample_rate);
                // first channel as float, whatever the decoder's format
                for (int i = 0; i < frame->nb_samples; ++i) {
                    float v = 0;
                    switch (frame->format) {
                    case AV_SAMPLE_FMT_FLTP:
                        v = reinterpret_cast<float *>(frame->data[0])[i];
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        v = reinterpret_cast<float *>(
                            frame->data[0])[i * frame->ch_layout.nb_channels];
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        v = reinterpret_cast<int16_t *>(frame->data[0])[i] / 32768.f;
                        break;
                    case AV_SAMPLE_FMT_S16:
                        v = reinterpret_cast<int16_t *>(
                                frame->data[0])[i * frame->ch_layout.nb_channels] /
                            32768.f;
                        break;
                    case AV_SAMPLE_FMT_S32P:
                        v = reinterpret_cast<int32_t *>(frame->data[0])[i] / 2147483648.f;
                        break;
                    default:
                        break;
                    }
                    // crossings with hysteresis, so coding noise near zero does not count
                    if (std::abs(v) > 0.05f) {
                        if ((v > 0) != (lastSample > 0) && lastSample != 0)
                            ++d.audioZeroCrossings;
                        lastSample = v;
                    }
                    d.audioPeak = std::max(d.audioPeak, double(std::abs(v)));
                    if (d.audioOnset < 0 && std::abs(v) > 0.1f)
                        d.audioOnset = frameTime + double(i) / std::max(1, frame->sample_rate);
                }
            }
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        const unsigned si = unsigned(pkt->stream_index);
        if (si < ctx.size() && ctx[si]) {
            if (pkt->flags & AV_PKT_FLAG_CORRUPT)
                ++d.errors;
            if (avcodec_send_packet(ctx[si], pkt) < 0)
                ++d.errors;
            receive(si);
        }
        av_packet_unref(pkt);
    }
    for (unsigned si = 0; si < ctx.size(); ++si)
        if (ctx[si]) {
            avcodec_send_packet(ctx[si], nullptr);
            receive(si);
            avcodec_free_context(&ctx[si]);
        }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return d;
}

} // namespace EngineTest
