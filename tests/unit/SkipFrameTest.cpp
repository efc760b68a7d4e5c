// The coded repeats of a still screen: a stream of encoder frames with repeats between them
// decodes without an error or a complaint of the decoder, each repeat shows exactly the picture
// before it, and the encoder's frames after repeats (key frames and not) still decode right.
#include "FfmpegPtr.h"
#include "SkipFrameMaker.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Global because the log callback has no argument for the test's own data, and atomic because
// codec threads may log at the same time.
std::atomic<int> g_decoderComplaints{0};

// FFmpeg's levels fall as severity rises, so this counts errors, fatal errors and panics but no
// warnings. The callback serves the whole process, so errors logged by the encoder count as well.
void countComplaints(void *, int level, const char *, va_list) {
    if (level <= AV_LOG_ERROR)
        ++g_decoderComplaints;
}

struct Codec {
    const char *encoder;
    const char *preset; // libx264 only
    bool globalHeader;  // parameter sets out of band, as MP4 and MKV store them
    bool repeats;       // whether a coded repeat exists for this setup
};

// The encoder may still hold a reference to the frame's buffer, so the frame is made writable
// before it is painted over. The seed shifts the whole pattern by 40: pixel (10, 2) of the first
// plane is 30 + 10 + 40 = 80 for seed 1. Neighbouring frames must differ, or a repeat of the wrong
// picture would pass unseen.
void paint(AVFrame *f, int seed) {
    av_frame_make_writable(f);
    for (int p = 0; p < 3; ++p) {
        const int w = p ? f->width / 2 : f->width, h = p ? f->height / 2 : f->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[p][y * f->linesize[p] + x] =
                    uint8_t((x * 3 + y * 5 + seed * 40 + p) & 0xff);
    }
}

// Copies only the visible pixels, row by row. The padding up to linesize has no defined content
// and would make equal pictures compare as different.
std::vector<uint8_t> picture(const AVFrame *f) {
    std::vector<uint8_t> out;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? (f->width + 1) / 2 : f->width, h = p ? (f->height + 1) / 2 : f->height;
        for (int y = 0; y < h; ++y)
            out.insert(out.end(), f->data[p] + y * f->linesize[p],
                       f->data[p] + y * f->linesize[p] + w);
    }
    return out;
}

} // namespace

// For each setup and size, the encoder's packets and the maker's repeats go into one strict
// decoder in stream order, and each decoded repeat is compared with the picture before it.
TEST(SkipFrame, RepeatsDecodeAsThePictureBeforeAndTheStreamStaysWhole) {
    const Codec codecs[] = {
        {"libx264", "ultrafast", true, true}, {"libx264", "ultrafast", false, true},
        {"libx264", "veryfast", true, false}, // CABAC: none, encoded again
        {"msmpeg4v2", nullptr, false, true},  {"mjpeg", nullptr, false, true},
        {"mpeg4", nullptr, true, false}};
    // Only the first size is made of whole 16-pixel blocks. 100x60 and the height 1080 (67.5
    // blocks) need a coded area larger than the picture, which a repeat has to cover as well.
    const std::pair<int, int> sizes[] = {{320, 240}, {100, 60}, {1920, 1080}};
    av_log_set_callback(countComplaints);
    for (const Codec &k : codecs) {
        for (const auto &[w, h] : sizes) {
            SCOPED_TRACE(std::string(k.encoder) + " " + (k.preset ? k.preset : "") + " " +
                         std::to_string(w) + "x" + std::to_string(h) +
                         (k.globalHeader ? " global header" : ""));
            const AVCodec *codec = avcodec_find_encoder_by_name(k.encoder);
            ASSERT_NE(codec, nullptr);
            AvCodecContextPtr enc(avcodec_alloc_context3(codec));
            enc->width = w;
            enc->height = h;
            enc->time_base = AVRational{1, 30};
            enc->framerate = AVRational{30, 1};
            // Both formats halve the colour planes in each direction, so paint and picture handle
            // them alike; the mjpeg one is full range.
            enc->pix_fmt =
                std::strcmp(k.encoder, "mjpeg") ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUVJ420P;
            enc->gop_size = 8;
            // B-frames would make the decoding order differ from the display order, and the
            // picture before a repeat would no longer be the one decoded last.
            enc->max_b_frames = 0;
            if (k.globalHeader)
                enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (k.preset) {
                av_opt_set(enc->priv_data, "preset", k.preset, 0);
                // Without look-ahead each frame's packet comes out at once, so it is decoded
                // before its repeats are made. Slice threads keep this true, since frame threads
                // would add delay.
                av_opt_set(enc->priv_data, "tune", "zerolatency", 0);
                enc->thread_count = 2;
                enc->thread_type = FF_THREAD_SLICE;
            }
            ASSERT_EQ(avcodec_open2(enc.get(), codec, nullptr), 0);
            const AVCodecDescriptor *desc = avcodec_descriptor_get(codec->id);
            SkipFrameMaker maker;
            // Only after the encoder is opened, because opening fills extradata. With a global
            // header the parameter sets are there and not in the packets.
            maker.init(codec->id, desc->props & AV_CODEC_PROP_INTRA_ONLY, w, h, enc->extradata,
                       size_t(std::max(0, enc->extradata_size)));

            const AVCodec *dcodec = avcodec_find_decoder(codec->id);
            AvCodecContextPtr dec(avcodec_alloc_context3(dcodec));
            // The decoder context frees its extradata itself, so it needs its own copy from
            // FFmpeg's allocator; sharing the encoder's pointer would free it twice. The zeroed
            // padding is there because parsers may read past the end.
            if (enc->extradata_size > 0) {
                dec->extradata = static_cast<uint8_t *>(
                    av_mallocz(size_t(enc->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
                std::memcpy(dec->extradata, enc->extradata, size_t(enc->extradata_size));
                dec->extradata_size = enc->extradata_size;
            }
            dec->width = w;
            dec->height = h;
            // Makes the decoder report damage as an error instead of hiding it, so a faulty repeat
            // fails at avcodec_send_packet.
            dec->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
            ASSERT_EQ(avcodec_open2(dec.get(), dcodec, nullptr), 0);

            // Reset after both codecs are open, so messages from the setup or from an earlier
            // round do not count.
            g_decoderComplaints = 0;
            AvFramePtr in(av_frame_alloc()), out(av_frame_alloc());
            in->format = enc->pix_fmt;
            in->width = w;
            in->height = h;
            ASSERT_EQ(av_frame_get_buffer(in.get(), 0), 0);
            AvPacketPtr pkt(av_packet_alloc());
            std::vector<uint8_t> last; // the picture decoded last
            int decoded = 0, sent = 0, repeatsMade = 0;
            // Takes the packet from pkt. The last picture is updated after repeats too, so the
            // second repeat is compared with the first, and so on back to the encoder's frame. A
            // failed ASSERT in here leaves only the lambda, not the test.
            auto decode = [&](bool repeat) {
                ASSERT_EQ(avcodec_send_packet(dec.get(), pkt.get()), 0);
                ++sent;
                while (avcodec_receive_frame(dec.get(), out.get()) == 0) {
                    ++decoded;
                    EXPECT_EQ(out->decode_error_flags, 0);
                    const std::vector<uint8_t> pic = picture(out.get());
                    if (repeat) {
                        EXPECT_TRUE(pic == last) << "repeat " << sent << " differs";
                    }
                    last = pic;
                }
            };
            // Frames, each followed by repeats; after the third a key frame is asked for
            // (as the pipeline does after repeats).
            int64_t pts = 0;
            for (int i = 0; i < 24; ++i) {
                paint(in.get(), i % 5);
                in->pts = pts++;
                // Set on every round because the same frame is reused: without the NONE branch,
                // every frame after the first forced key frame would be one too.
                in->pict_type = i % 3 == 2 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                ASSERT_EQ(avcodec_send_frame(enc.get(), in.get()), 0);
                while (avcodec_receive_packet(enc.get(), pkt.get()) == 0) {
                    // The maker sees each encoder packet before it is asked for repeats, but is
                    // not shown the repeats it made.
                    maker.noteEncoded(*pkt);
                    decode(false);
                    av_packet_unref(pkt.get());
                }
                for (int r = 0; r < 3; ++r) {
                    const std::vector<uint8_t> data = maker.make();
                    // An empty result means this setup has no coded repeat. It uses up no
                    // timestamp and is not counted.
                    if (data.empty())
                        continue;
                    ++repeatsMade;
                    ASSERT_EQ(av_new_packet(pkt.get(), int(data.size())), 0);
                    std::memcpy(pkt->data, data.data(), data.size());
                    // Repeats draw on the same counter as the frames: frame 0 has pts 0, its
                    // repeats 1 to 3, and the next frame 4. Times therefore keep rising across
                    // both kinds of packet.
                    pkt->pts = pkt->dts = pts++;
                    decode(true);
                    av_packet_unref(pkt.get());
                }
            }
            // The null packet starts draining, so pictures the decoder still holds are counted
            // before the totals are compared.
            avcodec_send_packet(dec.get(), nullptr);
            while (avcodec_receive_frame(dec.get(), out.get()) == 0)
                ++decoded;
            EXPECT_EQ(decoded, sent) << "every packet is a picture";
            EXPECT_EQ(g_decoderComplaints.load(), 0);
            // Either every request gave a repeat, 24 * 3 = 72, or none did; a maker that gives up
            // partway fails here.
            EXPECT_EQ(repeatsMade, k.repeats ? 24 * 3 : 0);
        }
    }
    av_log_set_callback(av_log_default_callback);
}
