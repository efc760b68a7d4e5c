// A still screen costs almost nothing to record, yet the file shows every change at its moment:
// a window changes colour at known moments during a recording; the decoded file must show each
// change in its frame (within one), keep its frame count and duration, and keep key frames at
// the encoder's interval; where the codec has a coded repeat (a picture of skipped blocks) the
// repeats are not encoded again, and players decode it without complaint. And a machine that
// cannot keep up is told so.
#include "ChangeWindow.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <optional>

using namespace EngineTest;

namespace {

constexpr int kX = 400, kY = 300, kW = 320, kH = 240;
const std::string kCrop = "400,300,320,240";

const TestPattern::Rgb kColours[] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},
                                     {220, 220, 40}, {40, 220, 220}, {230, 230, 230}};
// Media times of the changes to kColours[1..]: off the frame grid, one within the first second.
const double kChangeAt[] = {0.33, 1.18, 1.71, 2.46, 3.37};

int colourIndex(const uint8_t *px, int stride) {
    const uint8_t *p = px + size_t(kH / 2) * stride + size_t(kW / 2) * 4;
    for (int i = 0; i < int(std::size(kColours)); ++i)
        if (std::abs(p[2] - kColours[i].r) < 40 && std::abs(p[1] - kColours[i].g) < 40 &&
            std::abs(p[0] - kColours[i].b) < 40)
            return i;
    return -1;
}

// Slots (pts in frames) of the key frames of the video stream.
std::vector<int64_t> keyFrameSlots(const std::string &path) {
    std::vector<int64_t> keys;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return keys;
    avformat_find_stream_info(fmt, nullptr);
    const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *pkt = av_packet_alloc();
    while (v >= 0 && av_read_frame(fmt, pkt) >= 0) {
        const AVStream *st = fmt->streams[v];
        const AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (pkt->stream_index == v && (pkt->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE)
            keys.push_back(std::llround(ts * av_q2d(st->time_base) * av_q2d(rate)));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return keys;
}

// Coded pictures of the video stream, empty ones (AVI's repeats) left out.
long long videoPackets(const std::string &path) {
    long long n = 0;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *pkt = av_packet_alloc();
    while (v >= 0 && av_read_frame(fmt, pkt) >= 0) {
        n += pkt->stream_index == v && pkt->size > 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return n;
}

class IdleRecording : public EngineRecording {
protected:
    void TearDown() override {
        unsetenv("CAPTURO_NO_DAMAGE");
        unsetenv("CAPTURO_SLOW_ENCODER_MS");
        EngineRecording::TearDown();
    }
};

TEST_F(IdleRecording, ChangesAtKnownMomentsShowInTheirFrameWithCountDurationAndKeyFrames) {
    struct Case {
        const char *file, *codec;
        bool hideDamage;
        bool codedRepeats; // repeats cost no encoding (AVI: empty chunks; others: skip pictures)
    };
    constexpr int fps = 20, seconds = 4;
    ChangeWindow window(kX, kY, kW, kH);
    for (const Case &c :
         {Case{"still.avi", nullptr, false, true}, Case{"still.wmv", nullptr, false, true},
          Case{"stillwmv2.wmv", "wmv2", false, false}, Case{"still264.avi", "libx264", false, true},
          Case{"still.mp4", "libx264", false, true}, Case{"still.mkv", "libx264", false, true},
          Case{"stilljpeg.mkv", "mjpeg", false, true},
          Case{"nodamage.avi", nullptr, true, false}}) {
        SCOPED_TRACE(c.file);
        window.fill(kColours[0]);
        if (c.hideDamage)
            setenv("CAPTURO_NO_DAMAGE", "1", 1);
        else
            unsetenv("CAPTURO_NO_DAMAGE");
        std::vector<std::string> args{
            "--out",      path(c.file),        "--crop",    kCrop,
            "--fps",      std::to_string(fps), "--seconds", std::to_string(seconds),
            "--no-cursor"};
        if (c.codec)
            args.insert(args.end(), {"--codec", c.codec});
        // The log of the run before must not be taken for this one's.
        std::filesystem::remove(path("record.log"));
        Child rec = startRecord(args);
        ASSERT_TRUE(rec.waitFor("started_us=", 20)) << rec.output();
        const int64_t started = logValue(rec.output(), "started_us");
        // When each change was drawn, in media seconds: between `from` and `to`.
        std::vector<std::pair<double, double>> drawn;
        for (size_t k = 0; k < std::size(kChangeAt); ++k) {
            const int64_t at = started + int64_t(kChangeAt[k] * 1e6);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::max<int64_t>(0, at - steadyUs())));
            const double from = (steadyUs() - started) / 1e6;
            window.fill(kColours[k + 1]);
            drawn.push_back({from, (steadyUs() - started) / 1e6});
        }
        ASSERT_EQ(rec.wait(60), 0) << rec.output();
        const std::string log = rec.output();
        const long long recorded = logValue(log, "recorded"), written = logValue(log, "written");

        std::vector<int> shown;
        const Decoded d = decode(path(c.file), [&](int, const uint8_t *px, int stride) {
            shown.push_back(colourIndex(px, stride));
        });
        EXPECT_EQ(d.errors, 0);
        // FFmpeg's own decoder, as players use it, has nothing to say about the stream.
        Child check = spawn(
            {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", path(c.file), "-f", "null", "-"},
            path("ffmpeg-check.log"));
        EXPECT_EQ(check.wait(60), 0);
        EXPECT_EQ(check.output(), "") << "ffmpeg reports errors decoding " << c.file;
        EXPECT_NEAR(recorded, fps * seconds, 2);
        EXPECT_EQ(d.frames, recorded) << "every slot of the recording is in the file";
        EXPECT_NEAR(d.lastVideoTime, double(recorded) / fps, 1e-3);
        EXPECT_NEAR(d.duration, double(recorded) / fps, 1.0 / fps);

        // Each change first shows in the slot whose capture moment (its middle) follows it,
        // give or take one frame, and holds until the next one.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        for (size_t k = 0; k < std::size(kChangeAt); ++k) {
            const auto first = std::find(shown.begin(), shown.end(), int(k + 1));
            ASSERT_NE(first, shown.end()) << "change " << k + 1 << " is missing";
            const int slot = int(first - shown.begin());
            const int earliest = int(std::ceil(drawn[k].first * fps - 0.5));
            const int latest = int(std::ceil(drawn[k].second * fps - 0.5));
            EXPECT_GE(slot, earliest - 1) << "change " << k + 1 << " drawn at " << drawn[k].first;
            EXPECT_LE(slot, latest + 1) << "change " << k + 1 << " drawn at " << drawn[k].second;
        }
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()))
            << "a frame shows an older picture or none";

        // Key frames for seeking, still screen or not: at the encoder's interval (2 s), or up
        // to a second later on the next change; a late wake-up of the stream thread on a loaded
        // machine may move one by a slot.
        const std::vector<int64_t> keys = keyFrameSlots(path(c.file));
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), 0);
        for (size_t i = 1; i < keys.size(); ++i)
            EXPECT_LE(keys[i] - keys[i - 1], 3 * fps + 1)
                << "key frames at " << keys[i - 1] << ", " << keys[i];
        EXPECT_GE(keys.back(), recorded - 3 * fps);

        if (c.hideDamage) {
            EXPECT_NE(log.find("every frame is grabbed"), std::string::npos) << log;
            EXPECT_GE(written, recorded - 2) << "without DAMAGE every frame is encoded";
        } else {
            // changes, one frame a second, key frames and the last: a small part of the slots
            EXPECT_LE(written, recorded / 3) << "a still screen is not encoded again";
        }
        if (c.codedRepeats) {
            EXPECT_EQ(logValue(log, "repeats_encoded"), 0) << "a repeat is a coded skip picture";
        }
    }
}

// An encoder slowed down on purpose: the skipped frames are counted and told on stderr, and
// the file still keeps its frame count and duration.
TEST_F(IdleRecording, FramesTheMachineCouldNotKeepUpWithAreTold) {
    Child busy = spawn({CAPTURO_PATTERN_WINDOW, std::to_string(kX), std::to_string(kY),
                        std::to_string(kW), std::to_string(kH), "--animate", "30"},
                       path("busy.log"));
    ASSERT_TRUE(busy.waitFor("ready", 20)) << busy.output();
    setenv("CAPTURO_SLOW_ENCODER_MS", "150", 1);
    struct Case {
        const char *file, *codec;
        bool packetPerSlot; // the container has no empty chunk: a skipped slot is a repeat
    };
    for (const Case &c : {Case{"slow.avi", nullptr, false}, Case{"slow.wmv", nullptr, true},
                          Case{"slow.mp4", "libx264", true}, Case{"slow.mkv", "libx264", true}}) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"--out", path(c.file), "--crop", kCrop,        "--fps",
                                      "20",    "--seconds",  "3",      "--no-cursor"};
        if (c.codec)
            args.insert(args.end(), {"--codec", c.codec});
        const int code = record(args);
        ASSERT_EQ(code, 0) << m_log;
        const long long skipped = logValue(m_log, "skipped"),
                        recorded = logValue(m_log, "recorded");
        EXPECT_GT(skipped, 0) << m_log;
        EXPECT_NE(m_log.find(std::to_string(skipped) + " frames of " + std::to_string(recorded) +
                             " could not be recorded in time"),
                  std::string::npos)
            << m_log;
        const Decoded d = decode(path(c.file));
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.frames, recorded);
        EXPECT_NEAR(d.lastVideoTime, recorded / 20.0, 1e-3);
        // A constant rate, as editors expect: one picture per slot, the skipped ones included.
        if (c.packetPerSlot) {
            EXPECT_EQ(videoPackets(path(c.file)), recorded);
        }
    }
    busy.terminate();
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PatternDesktop);
    return RUN_ALL_TESTS();
}
