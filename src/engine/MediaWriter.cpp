#include "MediaWriter.h"
#include "AvailableCores.h"
#include "CompressorTable.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

bool isFragmented(const char *container) {
    return std::string(container) == "mp4" || std::string(container) == "matroska";
}

bool needsFinishingRemux(const char *container) {
    return std::string(container) == "mp4";
}

namespace {
AVPixelFormat chooseFormat(const AVCodec *codec, const QString &enc, bool &fullRange,
                           bool &bottomUpCapable) {
    fullRange = false;
    bottomUpCapable = false;
    if (enc == QLatin1String("mjpeg")) {
        fullRange = true; // JPEG is full range; swscale writes it so and the tag says so
        return AV_PIX_FMT_YUVJ420P;
    }
    if (enc == QLatin1String("ffv1"))
        return AV_PIX_FMT_BGR0; // lossless RGB: the screen's own pixels
    if (enc == QLatin1String("rawvideo")) {
        bottomUpCapable = true;
        return AV_PIX_FMT_BGR24;
    }
    if (enc == QLatin1String("utvideo"))
        return AV_PIX_FMT_GBRP;
    const AVPixelFormat *f = codec->pix_fmts;
    if (!f)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat *p = f; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P)
            return *p; // 4:2:0: what every player decodes
    return f[0];
}
} // namespace

MediaWriter::~MediaWriter() {
    if (!m_closed && m_fmt && m_headerWritten)
        abandon();
    if (m_audioFifo)
        av_audio_fifo_free(m_audioFifo);
}

bool MediaWriter::fail(const std::string &what, int err) {
    if (!m_failed) {
        m_failed = true;
        m_error = what + (err ? ": " + avErrorText(err) : std::string());
        std::fprintf(stderr, "capturo engine: %s\n", m_error.c_str());
    }
    return false;
}

bool MediaWriter::open(const Config &cfg, std::string &error) {
    m_config = cfg;
    const QByteArray path = QFile::encodeName(cfg.path);
    AVFormatContext *raw = nullptr;
    int r = avformat_alloc_output_context2(&raw, nullptr, cfg.container, path.constData());
    if (r < 0 || !raw) {
        error = "no muxer for " + std::string(cfg.container);
        return false;
    }
    m_fmt.reset(raw);
    m_fillGaps = std::string(cfg.container) != "avi";
    if (!openVideo(error))
        return false;
    if (cfg.audio && !openAudio(error))
        return false;
    r = avio_open(&m_fmt->pb, path.constData(), AVIO_FLAG_WRITE);
    if (r < 0) {
        error = "cannot create the file: " + avErrorText(r);
        return false;
    }
    AVDictionary *opts = nullptr;
    if (std::string(cfg.container) == "avi" && m_flipRows)
        av_dict_set(&opts, "flipped_raw_rgb", "1", 0);
    if (std::string(cfg.container) == "mp4") {
        // Written fragmented: a moov without samples first, then a self-contained fragment
        // about every second (at a key frame, which comes every second at most), so a kill,
        // a crash or a full disk leaves a file that plays up to its last fragment. Stop turns
        // it into a plain MP4 with the moov in front (RecordingPipeline, needsFinishingRemux).
        av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+default_base_moof+write_colr", 0);
        av_dict_set(&opts, "frag_duration", "1000000", 0);
        av_dict_set(&opts, "min_frag_duration", "900000", 0);
    } else if (std::string(cfg.container) == "matroska") {
        // A cluster is held in memory until it closes: close one every second, so a kill
        // loses no more. The cues are written at the end; without them it still plays.
        av_dict_set(&opts, "cluster_time_limit", "1000", 0);
    }
    if (isFragmented(cfg.container))
        m_fmt->flags |= AVFMT_FLAG_FLUSH_PACKETS; // a closed fragment goes to the kernel at once
    r = avformat_write_header(m_fmt.get(), &opts);
    av_dict_free(&opts);
    if (r < 0) {
        error = "the container cannot carry this compressor: " + avErrorText(r);
        m_fmt.reset();
        QFile::remove(cfg.path); // a refused start leaves no file behind
        return false;
    }
    m_headerWritten = true;
    m_pkt.reset(av_packet_alloc());
    if (!flushIo()) {
        error = m_error;
        abandon();
        QFile::remove(cfg.path);
        return false;
    }
    return true;
}

const AVCodec *MediaWriter::findCarriedEncoder(const QString &encoder, std::string &error) const {
    const QByteArray name = encoder.toLatin1();
    const AVCodec *codec = avcodec_find_encoder_by_name(name.constData());
    if (!codec) {
        error = "no encoder " + name.toStdString();
        return nullptr;
    }
    // The container must be able to carry the codec (a tag for it), or the start is refused.
    if (!containerCarries(m_config.container, name.constData())) {
        QString shown = encoder;
        for (const auto *list : {&knownVideoCompressors(), &knownAudioCompressors()})
            for (const CompressorEntry &e : *list)
                if (encoder == QLatin1String(e.encoder))
                    shown = QString::fromLatin1(e.displayName);
        error = QStringLiteral("%1 files cannot carry %2; choose another compressor or format")
                    .arg(containerDisplayName(m_config.container), shown)
                    .toStdString();
        return nullptr;
    }
    return codec;
}

namespace {
// Memory the frames in flight may take when key-frame groups are coded side by side (the pool
// of RecordingPipeline): 15 frames of 3840 x 2160 in 4:2:0. Each encoder holds about four
// pictures of its own besides; at 4K the recording's peak stays under 400 MB.
constexpr size_t kGroupFramesBudget = size_t(192) << 20;
// The largest key-frame distance the MPEG-family encoders take without complaint: the groups'
// encoders are given it, so that only the forced key frames start groups.
constexpr int kGroupEncoderGop = 600;
} // namespace

AvCodecContextPtr MediaWriter::openVideoContext(const AVCodec *codec, int threads, bool sliced,
                                                int gopSize, std::string &error) const {
    AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
    AVCodecContext *c = ctx.get();
    const VideoEncoderSettings &s = m_config.video;
    c->width = m_config.width;
    c->height = m_config.height;
    c->framerate = m_config.frameRate;
    c->time_base = av_inv_q(m_config.frameRate);
    c->pix_fmt = m_pixFmt;
    c->sample_aspect_ratio = AVRational{1, 1};
    // Deliberate colour tagging: swscale converts with BT.601 (limited range, or full for JPEG),
    // and the stream says exactly that, so a colour bar decodes to the on-screen colours.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    c->color_range = m_fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (m_pixFmt == AV_PIX_FMT_BGR0 || m_pixFmt == AV_PIX_FMT_BGR24 ||
        m_pixFmt == AV_PIX_FMT_GBRP) {
        c->colorspace = AVCOL_SPC_RGB;
        c->color_range = AVCOL_RANGE_JPEG;
    }
    if (videoHasRateControl(m_config.videoEncoder)) {
        c->gop_size = gopSize;
        if (s.useBitrate) {
            c->bit_rate = int64_t(s.bitrateKbps) * 1000;
        } else if (m_config.videoEncoder == QLatin1String("libx264")) {
            av_opt_set_double(c->priv_data, "crf", s.quality, 0);
        } else {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = FF_QP2LAMBDA * s.quality;
        }
    }
    if (m_config.videoEncoder == QLatin1String("libx264")) {
        av_opt_set(c->priv_data, "preset",
                   s.preset.isEmpty() ? "ultrafast" : s.preset.toLatin1().constData(), 0);
        // no look-ahead, no B-frames: frames leave at once, AVI keeps plain decode order
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        c->max_b_frames = 0;
    } else if (m_config.videoEncoder == QLatin1String("ffv1")) {
        av_opt_set_int(c->priv_data, "slices", 4, 0);
        c->level = 3;
    }
    c->thread_count = threads;
    if (sliced)
        c->thread_type = FF_THREAD_SLICE;
    if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c, codec, nullptr);
    if (r < 0) {
        error = "cannot open the video encoder: " + avErrorText(r);
        return nullptr;
    }
    return ctx;
}

bool MediaWriter::openVideo(std::string &error) {
    const AVCodec *codec = findCarriedEncoder(m_config.videoEncoder, error);
    if (!codec)
        return false;
    bool bottomUp = false;
    m_pixFmt = chooseFormat(codec, m_config.videoEncoder, m_fullRange, bottomUp);
    m_flipRows = bottomUp && std::string(m_config.container) == "avi";
    const VideoEncoderSettings &s = m_config.video;
    const double fps = av_q2d(m_config.frameRate);
    int gop = std::max(1, int(s.keyFrameSeconds * fps + 0.5));
    // a fragment starts at a key frame: one at least every second closes one every second
    if (isFragmented(m_config.container))
        gop = std::min(gop, std::max(1, int(fps + 0.5)));
    const unsigned cores = availableCores();
    // Sliced threads (x264's with zerolatency, FFmpeg's slice threads): each thread codes a band
    // of the same frame, so frames leave in order and at once; about the same CPU as one
    // thread (measured side by side), a fraction of the wall time per frame.
    // MJPEG's slice threads give frames that MP4's demuxer cannot read back: one thread there.
    const bool sliced = (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) &&
                        m_config.videoEncoder != QLatin1String("mjpeg");
    const int threads = videoEncoderThreads(m_config.videoEncoder, sliced, s.threads, cores,
                                            int64_t(m_config.width) * m_config.height);
    // An encoder without threads of its own (MS-MPEG4 V2, WMV 7/8) codes key-frame groups side
    // by side instead, when one cannot keep up (GroupEncoder.h); the frames then come back
    // through frameDone.
    const bool ownThreads =
        codec->capabilities & (AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_FRAME_THREADS |
                               AV_CODEC_CAP_OTHER_THREADS | AV_CODEC_CAP_DELAY);
    const bool groupable = !ownThreads && m_config.frameDone &&
                           videoHasRateControl(m_config.videoEncoder) &&
                           m_config.videoEncoder != QLatin1String("libx264");
    const int workers =
        groupable
            ? keyFrameGroupWorkers(s.threads, cores, double(m_config.width) * m_config.height * fps)
            : 1;
    std::vector<AvCodecContextPtr> contexts;
    int groupFrames = 0;
    if (workers > 1) {
        const int frameBytes =
            std::max(1, av_image_get_buffer_size(m_pixFmt, m_config.width, m_config.height, 1));
        const int maxPool = int(kGroupFramesBudget / size_t(frameBytes));
        groupFrames = keyFrameGroupFrames(gop, fps, maxPool, workers);
        for (int i = 0; i < workers; ++i) {
            AvCodecContextPtr c = openVideoContext(codec, 1, false, kGroupEncoderGop, error);
            if (!c)
                return false;
            // The joined stream is decoded as one: every encoder must describe it alike.
            const AVCodecContext *first = contexts.empty() ? c.get() : contexts.front().get();
            if (c->extradata_size != first->extradata_size ||
                (c->extradata_size > 0 &&
                 std::memcmp(c->extradata, first->extradata, size_t(c->extradata_size)) != 0)) {
                error = "the video encoders disagree on the stream's header";
                return false;
            }
            contexts.push_back(std::move(c));
        }
    } else {
        m_venc = openVideoContext(codec, threads, sliced, gop, error);
        if (!m_venc)
            return false;
    }
    const AVCodecContext *c = m_venc ? m_venc.get() : contexts.front().get();
    const AVCodecDescriptor *desc = avcodec_descriptor_get(codec->id);
    m_skip.init(codec->id, desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY), c->width, c->height,
                c->extradata, size_t(std::max(0, c->extradata_size)));
    m_vst = avformat_new_stream(m_fmt.get(), nullptr);
    avcodec_parameters_from_context(m_vst->codecpar, c);
    m_vst->time_base = c->time_base;
    m_vst->avg_frame_rate = m_config.frameRate;
    m_vtb = c->time_base;
    if (!contexts.empty()) {
        m_poolFrames = keyFrameGroupPoolFrames(groupFrames, workers);
        m_groups.start(std::move(contexts), m_skip, groupFrames, m_config.frameDone);
    }
    return true;
}

bool MediaWriter::openAudio(std::string &error) {
    const AVCodec *codec = findCarriedEncoder(m_config.audioEncoder, error);
    if (!codec)
        return false;
    m_aenc.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = m_aenc.get();
    int rate = m_config.sampleRate;
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        for (const int *p = codec->supported_samplerates; *p; ++p) {
            if (*p == rate) {
                best = rate;
                break;
            }
            if (std::abs(*p - rate) < std::abs(best - rate))
                best = *p;
        }
        rate = best;
    }
    c->sample_rate = rate;
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, std::clamp(m_config.channels, 1, 2));
    c->time_base = AVRational{1, rate};
    if (audioHasBitrate(m_config.audioEncoder))
        c->bit_rate = int64_t(m_config.audioSettings.bitrateKbps) * 1000;
    if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c, codec, nullptr);
    if (r < 0) {
        error = "cannot open the audio encoder: " + avErrorText(r);
        return false;
    }
    AVChannelLayout in{};
    av_channel_layout_default(&in, m_config.channels);
    SwrContext *swr = nullptr;
    r = swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &in,
                            AV_SAMPLE_FMT_S16, m_config.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        error = "cannot set up the sound conversion";
        return false;
    }
    m_swr.reset(swr);
    m_audioFifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, rate);
    m_aframe.reset(av_frame_alloc());
    m_aframe->format = c->sample_fmt;
    av_channel_layout_copy(&m_aframe->ch_layout, &c->ch_layout);
    m_aframe->sample_rate = rate;
    m_aframe->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    if (av_frame_get_buffer(m_aframe.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    m_ast = avformat_new_stream(m_fmt.get(), nullptr);
    avcodec_parameters_from_context(m_ast->codecpar, c);
    m_ast->time_base = c->time_base;
    // An encoder's priming (MP3 about 1100 samples, AAC 1024, AC-3 256) comes out ahead of the
    // first real sample, and AVI and ASF cannot tell a player to skip it: the sound would play
    // that much late, or the muxer would push the picture back to make room. So the track's
    // first `initial_padding` samples are left out and the encoder's count starts there: the
    // priming takes their place and every later sample plays at its own moment.
    m_audioTrim = std::max(0, c->initial_padding);
    if (std::string(m_config.container) == "matroska" && c->codec_id == AV_CODEC_ID_OPUS) {
        // Opus players must skip its pre-skip, and MKV says how much (CodecDelay): the
        // container's own way, so nothing of the track is left out.
        m_audioTrim = 0;
    } else {
        // The priming is already taken out of the track; a container that can name a delay
        // (MKV) must not have a player skip it a second time.
        m_ast->codecpar->initial_padding = 0;
    }
    m_audioPts = m_audioTrim;
    return true;
}

bool MediaWriter::drain(AVCodecContext *ctx, AVStream *st, bool flushing) {
    for (;;) {
        int r = avcodec_receive_packet(ctx, m_pkt.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return fail("encoding failed", r);
        if (ctx == m_venc.get()) {
            ++m_videoPackets;
            if (!m_skip.noteEncoded(*m_pkt))
                return fail("out of memory", 0);
        }
        av_packet_rescale_ts(m_pkt.get(), ctx->time_base, st->time_base);
        m_pkt->stream_index = st->index;
        r = av_interleaved_write_frame(m_fmt.get(), m_pkt.get());
        if (r < 0 || m_fmt->pb->error < 0)
            return fail("writing the file failed", r < 0 ? r : m_fmt->pb->error);
    }
    (void)flushing;
}

bool MediaWriter::writeVideo(AVFrame *frame) {
    if (m_groups.running())
        return writeVideoInGroups(frame);
    if (m_failed || !m_venc)
        return false;
    // Slots the machine could not keep up with leave a gap before this frame. AVI fills it with
    // empty chunks itself; elsewhere a gap would make the rate vary (editors want it constant),
    // so it gets coded repeats where the codec has them: the picture before holds, as in AVI.
    if (frame && m_fillGaps && m_videoFrames == 0 && frame->pts > m_nextVideoPts) {
        // Slots skipped before the first picture have none to repeat (a stream thread that
        // woke late at the start): the first picture also takes the file's first slot, so the
        // picture starts with the sound and the rest of the gap gets repeats of it.
        const int64_t own = frame->pts;
        frame->pts = m_nextVideoPts;
        const bool sent = sendVideo(frame);
        frame->pts = own;
        if (!sent)
            return false;
        ++m_nextVideoPts;
    }
    if (frame && m_fillGaps)
        for (int64_t slot = m_nextVideoPts; slot < frame->pts; ++slot)
            if (writeRepeat(slot) != Repeat::Written)
                break;
    if (m_failed)
        return false;
    if (frame)
        m_nextVideoPts = frame->pts + 1;
    return sendVideo(frame);
}

bool MediaWriter::sendVideo(AVFrame *frame) {
    // constant quality: the MPEG-family encoders take the quantiser from each frame
    if (frame && (m_venc->flags & AV_CODEC_FLAG_QSCALE))
        frame->quality = m_venc->global_quality;
    int r = avcodec_send_frame(m_venc.get(), frame);
    if (r < 0)
        return fail("encoding failed", r);
    ++m_videoFrames;
    return drain(m_venc.get(), m_vst, false);
}

MediaWriter::Repeat MediaWriter::writeRepeat(int64_t pts) {
    if (m_groups.running()) {
        if (m_failed)
            return Repeat::Failed;
        if (!m_groups.repeat(pts))
            return Repeat::NeedsEncoding; // no picture yet to show again
        m_nextVideoPts = pts + 1;
        return writeGroupPackets(false) ? Repeat::Written : Repeat::Failed;
    }
    if (m_failed || !m_venc)
        return Repeat::Failed;
    // A frame still inside the encoder would come out after the repeat that follows it.
    if (m_videoPackets != m_videoFrames || m_videoFrames == 0)
        return Repeat::NeedsEncoding;
    int r = m_skip.makePacket(*m_pkt, pts);
    if (r == 0)
        return Repeat::NeedsEncoding;
    if (r < 0) {
        fail("out of memory", r);
        return Repeat::Failed;
    }
    av_packet_rescale_ts(m_pkt.get(), m_venc->time_base, m_vst->time_base);
    m_pkt->stream_index = m_vst->index;
    r = av_interleaved_write_frame(m_fmt.get(), m_pkt.get());
    if (r < 0 || m_fmt->pb->error < 0) {
        fail("writing the file failed", r < 0 ? r : m_fmt->pb->error);
        return Repeat::Failed;
    }
    m_nextVideoPts = pts + 1;
    return Repeat::Written;
}

bool MediaWriter::writeVideoInGroups(AVFrame *frame) {
    if (!frame)
        return !m_failed;
    if (m_failed) {
        m_config.frameDone(frame);
        return false;
    }
    // The frame is the workers' from the first encode() on: its fields are read before.
    const int64_t own = frame->pts;
    const bool key = frame->pict_type == AV_PICTURE_TYPE_I;
    if (m_fillGaps && m_videoFrames == 0 && own > m_nextVideoPts) {
        // as writeVideo: the first picture also takes the file's first slot
        m_groups.encode(frame, m_nextVideoPts, true);
        ++m_videoFrames;
        ++m_nextVideoPts;
    }
    if (m_fillGaps)
        for (int64_t slot = m_nextVideoPts; slot < own; ++slot)
            m_groups.repeat(slot);
    m_groups.encode(frame, own, key);
    ++m_videoFrames;
    m_nextVideoPts = own + 1;
    return writeGroupPackets(false);
}

bool MediaWriter::writeGroupPackets(bool all) {
    std::vector<AvPacketPtr> packets;
    const bool coded = m_groups.take(packets, all);
    for (AvPacketPtr &p : packets) {
        if (m_failed)
            break;
        ++m_videoPackets;
        av_packet_rescale_ts(p.get(), m_vtb, m_vst->time_base);
        p->stream_index = m_vst->index;
        const int r = av_interleaved_write_frame(m_fmt.get(), p.get());
        if (r < 0 || m_fmt->pb->error < 0)
            return fail("writing the file failed", r < 0 ? r : m_fmt->pb->error);
    }
    if (!coded)
        return fail(m_groups.error(), 0);
    return !m_failed;
}

bool MediaWriter::encodeAudioFrame(bool last) {
    AVCodecContext *c = m_aenc.get();
    const int want = m_aframe->nb_samples;
    const int have = av_audio_fifo_size(m_audioFifo);
    if (have <= 0 || (!last && have < want))
        return true;
    if (av_frame_make_writable(m_aframe.get()) < 0)
        return fail("out of memory", 0);
    const int n = std::min(have, want);
    av_audio_fifo_read(m_audioFifo, reinterpret_cast<void **>(m_aframe->data), n);
    int nb = n;
    if (n < want) {
        // the last frame: pad with silence unless the encoder takes a short one
        if (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME ||
            c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
            nb = n;
        else {
            av_samples_set_silence(m_aframe->data, n, want - n, c->ch_layout.nb_channels,
                                   c->sample_fmt);
            nb = want;
        }
    }
    const int keep = m_aframe->nb_samples;
    m_aframe->nb_samples = nb;
    m_aframe->pts = m_audioPts;
    m_audioPts += nb;
    int r = avcodec_send_frame(c, m_aframe.get());
    m_aframe->nb_samples = keep;
    if (r < 0)
        return fail("sound encoding failed", r);
    return drain(c, m_ast, false);
}

bool MediaWriter::writeAudio(const int16_t *samples, int frames) {
    if (m_failed || !m_aenc)
        return false;
    AVCodecContext *c = m_aenc.get();
    const int outMax = swr_get_out_samples(m_swr.get(), frames);
    if (outMax <= 0)
        return true;
    uint8_t **out = nullptr;
    if (av_samples_alloc_array_and_samples(&out, nullptr, c->ch_layout.nb_channels, outMax,
                                           c->sample_fmt, 0) < 0)
        return fail("out of memory", 0);
    const uint8_t *in[1] = {reinterpret_cast<const uint8_t *>(samples)};
    const int got = swr_convert(m_swr.get(), out, outMax, in, frames);
    if (got > 0) {
        av_audio_fifo_write(m_audioFifo, reinterpret_cast<void **>(out), got);
        const int trim = int(std::min<int64_t>(m_audioTrim, av_audio_fifo_size(m_audioFifo)));
        av_audio_fifo_drain(m_audioFifo, trim);
        m_audioTrim -= trim;
    }
    av_freep(&out[0]);
    av_freep(&out);
    while (av_audio_fifo_size(m_audioFifo) >= m_aframe->nb_samples)
        if (!encodeAudioFrame(false))
            return false;
    return true;
}

bool MediaWriter::flushIo() {
    if (m_failed || !m_fmt || !m_fmt->pb)
        return false;
    if (m_groups.running() && !writeGroupPackets(false))
        return false;
    avio_flush(m_fmt->pb);
    if (m_fmt->pb->error < 0)
        return fail("writing the file failed", m_fmt->pb->error);
    m_lastGoodPos = avio_tell(m_fmt->pb);
    return true;
}

bool MediaWriter::finish() {
    if (m_closed)
        return !m_failed;
    if (!m_failed) {
        if (m_venc) {
            avcodec_send_frame(m_venc.get(), nullptr);
            drain(m_venc.get(), m_vst, true);
        }
        if (m_groups.running())
            writeGroupPackets(true); // every group, in order
    }
    m_groups.stop();
    if (!m_failed) {
        if (m_aenc) {
            encodeAudioFrame(true);
            avcodec_send_frame(m_aenc.get(), nullptr);
            drain(m_aenc.get(), m_ast, true);
        }
    }
    if (!m_failed) {
        int r = av_write_trailer(m_fmt.get());
        if (r < 0 || m_fmt->pb->error < 0)
            fail("finishing the file failed", r < 0 ? r : m_fmt->pb->error);
        else
            flushIo();
    }
    if (m_fmt->pb)
        avio_closep(&m_fmt->pb);
    m_fmt.reset();
    m_closed = true;
    return !m_failed;
}

void MediaWriter::abandon() {
    m_groups.stop();
    if (m_closed)
        return;
    if (m_fmt && m_fmt->pb)
        avio_closep(&m_fmt->pb);
    m_fmt.reset();
    m_closed = true;
}

int MediaWriter::keyFrameInterval() const {
    if (m_groups.running())
        return m_groups.groupFrames();
    return m_venc && m_venc->gop_size > 0 ? m_venc->gop_size : 1;
}
