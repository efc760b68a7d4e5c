// Key-frame groups coded side by side (MS-MPEG4 V2, WMV 7/8 on two encoders): the file the
// writer makes from them decodes as one stream without a complaint, holds one picture per slot,
// each slot shows the picture given for it (repeats and skipped slots the one before), key
// frames sit where groups start, and a recording that stops inside a group keeps every frame.
#include "MediaWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240, kFps = 10, kBits = 8, kBarRows = 16;

std::atomic<int> g_complaints{0};
void countComplaints(void *, int level, const char *, va_list) {
    if (level <= AV_LOG_ERROR)
        ++g_complaints;
}

// The picture number `n` drawn as bars (one per bit: bright for 1, dark for 0) over grey.
void paint(AVFrame *f, int n) {
    for (int y = 0; y < kH; ++y) {
        const int bit = y / kBarRows;
        const uint8_t v = bit < kBits ? ((n >> bit) & 1 ? 200 : 50) : 128;
        std::memset(f->data[0] + y * f->linesize[0], v, kW);
    }
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < kH / 2; ++y)
            std::memset(f->data[p] + y * f->linesize[p], 128, kW / 2);
}

int pictureNumber(const AVFrame *f) {
    int n = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const uint8_t v = f->data[0][(bit * kBarRows + kBarRows / 2) * f->linesize[0] + kW / 2];
        if (v > 160)
            n |= 1 << bit;
        else if (v > 90)
            return -1; // neither bar: not one of the pictures
    }
    return n;
}

// What a player sees: the picture number of each slot (gaps show the picture before), and the
// slots whose packets are key frames.
struct Played {
    std::vector<int> shown;
    std::set<int> keys;
    int errors = 0;
};

Played play(const std::string &path) {
    Played out;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return out;
    AvInputPtr fmt(raw);
    avformat_find_stream_info(raw, nullptr);
    const AVStream *st = raw->streams[0];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    AvCodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return out;
    AvPacketPtr pkt(av_packet_alloc());
    AvFramePtr frame(av_frame_alloc());
    auto slotOf = [&](int64_t ts) { return int(std::llround(ts * av_q2d(st->time_base) * kFps)); };
    auto receive = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++out.errors;
            const int slot = slotOf(frame->best_effort_timestamp);
            while (!out.shown.empty() && int(out.shown.size()) < slot)
                out.shown.push_back(out.shown.back());
            out.shown.push_back(pictureNumber(frame.get()));
        }
    };
    while (av_read_frame(raw, pkt.get()) >= 0) {
        if (pkt->size > 0) {
            if (pkt->flags & AV_PKT_FLAG_KEY)
                out.keys.insert(slotOf(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts));
            if (avcodec_send_packet(dec.get(), pkt.get()) < 0)
                ++out.errors;
            receive();
        }
        av_packet_unref(pkt.get());
    }
    avcodec_send_packet(dec.get(), nullptr);
    receive();
    return out;
}

// The frames the test hands the writer, taken back through frameDone as the pipeline's pool.
class Pool {
public:
    explicit Pool(int size) {
        for (int i = 0; i < size; ++i) {
            AvFramePtr f(av_frame_alloc());
            f->format = AV_PIX_FMT_YUV420P;
            f->width = kW;
            f->height = kH;
            av_frame_get_buffer(f.get(), 0);
            m_free.push_back(f.get());
            m_all.push_back(std::move(f));
        }
    }
    AVFrame *take() {
        std::unique_lock lk(m_mutex);
        m_back.wait(lk, [&] { return !m_free.empty(); });
        AVFrame *f = m_free.back();
        m_free.pop_back();
        return f;
    }
    void giveBack(AVFrame *f) {
        {
            std::lock_guard lk(m_mutex);
            EXPECT_EQ(std::count(m_free.begin(), m_free.end(), f), 0) << "a frame came back twice";
            m_free.push_back(f);
        }
        m_back.notify_one();
    }
    size_t freeCount() {
        std::lock_guard lk(m_mutex);
        return m_free.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_back;
    std::vector<AVFrame *> m_free;
    std::vector<AvFramePtr> m_all;
};

TEST(GroupEncoder, JoinedGroupsPlayAsOneStreamWithEverySlotAndKeyFramesAtGroupStarts) {
    struct Case {
        const char *container, *encoder, *file;
    };
    // Per slot: F a new picture, K a new picture asked to be a key frame (after repeats), R a
    // still screen's repeat, S a slot the machine skipped (AVI: both leave the slot empty).
    // It ends inside a group; the leading S is a stream thread that woke late at the start
    // (not in AVI, whose muxer keeps no slot before the first picture).
    const std::string latePlan = "SFFFFFFFRRKFFSSFFFFFFFFFRF";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    av_log_set_callback(countComplaints);
    // (MP4 and MKV carry none of these codecs.)
    for (const Case &c : {Case{"avi", "msmpeg4v2", "g.avi"}, Case{"asf", "msmpeg4v2", "g.wmv"},
                          Case{"asf", "wmv2", "g2.wmv"}, Case{"avi", "wmv1", "g1.avi"},
                          Case{"asf", "wmv1", "g1.wmv"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.encoder);
        const bool avi = std::string(c.container) == "avi";
        const std::string plan = avi ? latePlan.substr(1) : latePlan;
        const std::string path = QDir(dir.path()).filePath(c.file).toStdString();
        std::unique_ptr<Pool> pool;
        MediaWriter w;
        MediaWriter::Config cfg;
        cfg.path = QString::fromStdString(path);
        cfg.container = c.container;
        cfg.videoEncoder = QString::fromLatin1(c.encoder);
        cfg.video = defaultVideoSettings(cfg.videoEncoder);
        cfg.video.threads = 2;
        cfg.width = kW;
        cfg.height = kH;
        cfg.frameRate = AVRational{kFps, 1};
        cfg.frameDone = [&](AVFrame *f) { pool->giveBack(f); };
        std::string error;
        ASSERT_TRUE(w.open(cfg, error)) << error;
        ASSERT_TRUE(w.takesFrames());
        const int group = w.keyFrameInterval();
        ASSERT_GE(group, 2);
        pool = std::make_unique<Pool>(std::max(2, w.poolFrames()));

        std::vector<int> expected; // the picture each slot shows
        std::set<int> keys;        // where groups start
        int picture = 0, inGroup = 0;
        for (int slot = 0; slot < int(plan.size()); ++slot) {
            const char what = plan[size_t(slot)];
            if (what == 'F' || what == 'K') {
                AVFrame *f = pool->take();
                paint(f, ++picture);
                f->pts = slot;
                f->pict_type = what == 'K' ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                // the first picture also fills the slots skipped before it (not in AVI)
                const bool lateStart = expected.empty() && slot > 0;
                for (int s = int(expected.size()); s < slot; ++s)
                    expected.push_back(picture);
                if (lateStart) {
                    keys.insert(0);
                    inGroup = 1; // the same frame again at its own slot: same group
                }
                if (keys.empty() || what == 'K' || inGroup >= group) {
                    keys.insert(slot);
                    inGroup = 0;
                }
                ++inGroup;
                expected.push_back(picture);
                ASSERT_TRUE(w.writeVideo(f));
            } else if (what == 'R' && !avi) {
                ASSERT_EQ(w.writeRepeat(slot), MediaWriter::Repeat::Written);
            }
            if (what == 'R' || what == 'S')
                if (!expected.empty())
                    expected.push_back(expected.back());
        }
        g_complaints = 0;
        ASSERT_TRUE(w.finish()) << w.error();
        EXPECT_EQ(pool->freeCount(), size_t(std::max(2, w.poolFrames())))
            << "every frame came back to the pool";

        const Played p = play(path);
        EXPECT_EQ(p.errors, 0);
        EXPECT_EQ(g_complaints.load(), 0) << "the decoder complained";
        EXPECT_EQ(p.shown, expected) << "picture per slot";
        // (the encoder may add one of its own where the picture changes a lot)
        EXPECT_TRUE(std::includes(p.keys.begin(), p.keys.end(), keys.begin(), keys.end()))
            << "key frames at the group starts " << ::testing::PrintToString(keys) << ", got "
            << ::testing::PrintToString(p.keys);
        const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1";
        std::string said;
        if (FILE *f = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, f))
                said += buf;
            pclose(f);
        }
        EXPECT_EQ(said, "") << "ffmpeg decodes the joined stream silently";
    }
    av_log_set_callback(av_log_default_callback);
}

} // namespace
