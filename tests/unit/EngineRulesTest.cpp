// Pure rules of the capture engine and its grabber: frame size, grid and pts, compressor
// names, containers, the overlay's blending.
#include "AvailableCores.h"
#include "Bgr0ToYuv420.h"
#include "BoundedQueue.h"
#include "ColorConverter.h"
#include "CompressorTable.h"
#include "EncoderSettings.h"
#include "FfmpegLog.h"
#include "FramePool.h"
#include "FrameTiming.h"
#include "ImageOverlay.h"
#include "RecordingClock.h"
#include "ResidentFrames.h"
#include "ScreenGeometry.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(EngineRules, FrameSizeByCaseRoundedDownToMultiplesOfFour) {
    const ScreenRect display{0, 0, 1920, 1080};
    struct Case {
        bool crop;
        int cw, ch, rw, rh, w, h;
    } cases[] = {
        {true, 333, 250, 333, 250, 332, 248},  {true, 640, 480, 0, 0, 640, 480},
        {false, 160, 120, 801, 603, 800, 600}, {false, 160, 120, 800, 0, 1920, 1080},
        {false, 160, 120, 0, 0, 1920, 1080},   {true, 3, 2, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int w = -1, h = -1;
        chooseFrameSize(c.crop, c.cw, c.ch, c.rw, c.rh, display, w, h);
        EXPECT_EQ(w, c.w) << c.cw << "x" << c.ch;
        EXPECT_EQ(h, c.h) << c.cw << "x" << c.ch;
    }
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    const ScreenRect in = intersect({1700, 900, 332, 248}, display);
    EXPECT_EQ(in.width, 220);
    EXPECT_EQ(in.height, 180);
    EXPECT_TRUE(intersect({2000, 0, 10, 10}, display).empty());
}

TEST(EngineRules, GridSlotsArePtsAndPausesAreGaps) {
    const FrameGrid g = FrameGrid::forRate(20);
    EXPECT_EQ(g.periodUs(), 50000);
    EXPECT_EQ(g.slotAt(0), 0);
    EXPECT_EQ(g.slotAt(49999), 0);
    EXPECT_EQ(g.slotAt(50000), 1);
    EXPECT_EQ(g.slotStartUs(3), 150000);
    // a non-integral rate: every slot start maps back to its own slot
    const FrameGrid ntsc = FrameGrid::forRate(29.97);
    for (int64_t n = 0; n < 100000; n += 997)
        EXPECT_EQ(ntsc.slotAt(ntsc.slotStartUs(n)), n);
    // hours of recording do not overflow
    EXPECT_EQ(g.slotAt(int64_t(10) * 3600 * 1000000), 720000);
    // pictures are taken in the middle of their slot, and belong to it until the next middle
    EXPECT_EQ(g.captureUs(0), 25000);
    EXPECT_EQ(g.captureUs(3), 175000);
    EXPECT_EQ(g.slotCapturedAt(0), 0);
    EXPECT_EQ(g.slotCapturedAt(25000), 0);
    EXPECT_EQ(g.slotCapturedAt(74999), 0);
    EXPECT_EQ(g.slotCapturedAt(75000), 1);
    for (int64_t n = 0; n < 100000; n += 997) {
        EXPECT_EQ(ntsc.slotCapturedAt(ntsc.captureUs(n)), n);
        EXPECT_EQ(ntsc.slotCapturedAt(ntsc.captureUs(n + 1) - 1), n);
    }
    EXPECT_EQ(g.slotCapturedAt(int64_t(10) * 3600 * 1000000), 719999);

    RecordingClock rc;
    rc.start(1000000);
    rc.pause(3000000);
    EXPECT_EQ(rc.mediaTimeUs(4000000), 2000000); // inside the pause: the pause point
    rc.resume(5000000);
    EXPECT_EQ(g.slotAt(rc.mediaTimeUs(5000000)), 40); // the 2 s pause is not in the pts
}

TEST(EngineRules, CompressorListsAndContainers) {
    const auto video = availableVideoCompressors();
    ASSERT_FALSE(video.empty());
    EXPECT_STREQ(video[size_t(recommendedIndex(video))].displayName,
                 "Microsoft MPEG-4 Video Codec V2");
    const auto audio = availableAudioCompressors();
    ASSERT_FALSE(audio.empty());
    EXPECT_STREQ(audio[size_t(recommendedIndex(audio))].displayName, "LAME Audio Encoder");
    const QStringList lines = compressorNames(video).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), int(video.size()));
    const struct {
        const char *file, *container;
    } names[] = {{"/x/Videoclip1.avi", "avi"},
                 {"/x/Videoclip1.WMV", "asf"},
                 {"/x/Videoclip1.mp4", "mp4"},
                 {"/x/Videoclip1.MKV", "matroska"},
                 {"/x/Videoclip1.mp4.x", "avi"}};
    for (const auto &n : names)
        EXPECT_STREQ(containerForFileName(QString::fromLatin1(n.file)), n.container) << n.file;
}

// What each container carries, what is recommended for it, and what a change of the output
// format does to the user's choice.
TEST(EngineRules, ModernContainersCarryWhatPlayersOpenAndRecommendH264WithAac) {
    const struct {
        const char *container, *encoder;
        bool carried;
    } carries[] = {
        {"mp4", "libx264", true},      {"mp4", "aac", true},          {"mp4", "wmv2", false},
        {"mp4", "msmpeg4v2", false},   {"mp4", "pcm_s16le", false},   {"mp4", "libopus", false},
        {"matroska", "libx264", true}, {"matroska", "libopus", true}, {"matroska", "wmav2", false},
        {"avi", "libopus", false},     {"avi", "msmpeg4v2", true},    {"asf", "wmv2", true},
    };
    for (const auto &c : carries) {
        if (!avcodec_find_encoder_by_name(c.encoder))
            continue; // not in this FFmpeg build
        EXPECT_EQ(containerCarries(c.container, c.encoder), c.carried)
            << c.encoder << " in " << c.container;
    }

    const auto video = availableVideoCompressors();
    const auto audio = availableAudioCompressors();
    const auto indexOf = [](const std::vector<CompressorEntry> &list, const char *encoder) {
        for (size_t i = 0; i < list.size(); ++i)
            if (std::string(list[i].encoder) == encoder)
                return int(i);
        return -1;
    };
    const int x264 = indexOf(video, "libx264"), aac = indexOf(audio, "aac");
    const int msmpeg = indexOf(video, "msmpeg4v2"), mjpeg = indexOf(video, "mjpeg");
    const int lame = indexOf(audio, "libmp3lame"), pcm = indexOf(audio, "pcm_s16le");
    ASSERT_GE(x264, 0);
    ASSERT_GE(aac, 0);
    for (const char *container : {"mp4", "matroska"}) {
        EXPECT_EQ(recommendedIndexFor(video, container), x264) << container;
        EXPECT_EQ(recommendedIndexFor(audio, container), aac) << container;
        // a choice the container carries stays; one it cannot carry becomes the recommended
        EXPECT_EQ(compressorForContainer(video, mjpeg, container), mjpeg) << container;
        EXPECT_EQ(compressorForContainer(video, msmpeg, container), x264) << container;
        EXPECT_EQ(compressorForContainer(audio, lame, container), lame) << container;
    }
    EXPECT_EQ(compressorForContainer(audio, pcm, "mp4"), aac);
    EXPECT_EQ(compressorForContainer(audio, pcm, "matroska"), pcm) << "MKV carries PCM";
    // back to AVI: H.264 is carried there too, so the choice stays
    EXPECT_EQ(compressorForContainer(video, x264, "avi"), x264);
    EXPECT_EQ(recommendedIndexFor(video, "avi"), recommendedIndex(video));
    const QStringList mkvAudio = carriedNames(audio, "matroska");
    EXPECT_TRUE(mkvAudio.contains("AAC"));
    EXPECT_EQ(mkvAudio.contains("Opus"), indexOf(audio, "libopus") >= 0);
    EXPECT_FALSE(carriedNames(audio, "mp4").contains("Opus"));
}

TEST(EngineRules, BoundedRingNeverGrows) {
    BoundedRing<int> r(3);
    EXPECT_TRUE(r.push(1) && r.push(2) && r.push(3));
    EXPECT_FALSE(r.push(4));
    EXPECT_EQ(r.pop(), 1);
    EXPECT_TRUE(r.push(4));
    EXPECT_EQ(r.pop(), 2);
    EXPECT_EQ(r.pop(), 3);
    EXPECT_EQ(r.pop(), 4);
    EXPECT_TRUE(r.empty());
}

TEST(EngineRules, FramePoolHoldsAboutASecondWithinItsBudget) {
    const int64_t yuv420 = 3; // bytes per two pixels
    struct Case {
        int w, h;
        double fps;
        int frames;
    } cases[] = {
        {640, 480, 30, 30},   // a second of small frames
        {1920, 1080, 30, 21}, // the budget: 64 MB of 3 MB frames
        {1920, 1080, 10, 10}, // never more than a second
        {3840, 2160, 30, 10}, // never fewer than asked for
        {640, 480, 29.97, 30},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encoderPoolFrames(int64_t(c.w) * c.h * yuv420 / 2, c.fps, 10), c.frames)
            << c.w << "x" << c.h << " at " << c.fps;
    EXPECT_EQ(encoderPoolFrames(0, 0, 10), 10) << "nothing known: the minimum";
}

// The pool's frames share one block: each must own its planes (a write through one frame never
// reaches another), stay writable for the pool's reuse (a frame that is not would get fresh
// buffers at every release) and keep the block alive after the other frames are gone.
TEST(EngineRules, PoolFramesOwnTheirPlanesInOneBlock) {
    struct Case {
        AVPixelFormat format;
        int w, h;
    } cases[] = {{AV_PIX_FMT_YUV420P, 1920, 1080},
                 {AV_PIX_FMT_YUV420P, 642, 362}, // rows that need padding
                 {AV_PIX_FMT_BGR0, 640, 480},
                 {AV_PIX_FMT_NV12, 1280, 720}};
    for (const Case &c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        std::vector<AvFramePtr> frames = allocateResidentFrames(3, c.format, c.w, c.h);
        ASSERT_EQ(frames.size(), 3u);
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(c.format);
        auto planeRows = [&](int plane) {
            return plane == 0 || plane == 3 ? c.h : AV_CEIL_RSHIFT(c.h, d->log2_chroma_h);
        };
        for (size_t i = 0; i < frames.size(); ++i) {
            AVFrame *f = frames[i].get();
            EXPECT_TRUE(av_frame_is_writable(f));
            EXPECT_EQ(f->width, c.w);
            EXPECT_EQ(f->format, c.format);
            makeResidentFrame(f, i == 0);
            for (int p = 0; p < 4 && f->data[p]; ++p) {
                EXPECT_EQ(f->linesize[p] % 32, 0) << "plane " << p;
                std::memset(f->data[p], int(0x10 + i * 16 + p),
                            size_t(f->linesize[p]) * planeRows(p));
            }
        }
        frames.erase(frames.begin());       // the block outlives the first frame...
        frames.erase(frames.end() - 1);     // ...and the last
        const AVFrame *f = frames[0].get(); // the middle one, written second
        for (int p = 0; p < 4 && f->data[p]; ++p) {
            const uint8_t want = uint8_t(0x10 + 16 + p);
            const size_t n = size_t(f->linesize[p]) * planeRows(p);
            EXPECT_EQ(std::count(f->data[p], f->data[p] + n, want), ptrdiff_t(n)) << "plane " << p;
        }
    }
    EXPECT_TRUE(allocateResidentFrames(0, AV_PIX_FMT_YUV420P, 64, 64).empty());
}

// Threads are started for the cores this process may use, as nproc counts them.
TEST(EngineRules, AvailableCoresFollowTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(availableCores(), unsigned(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(availableCores(), 1u);
    sched_setaffinity(0, sizeof before, &before);
}

TEST(EngineRules, OverlayBlendsAlphaKeysWhiteOnlyWithoutAlphaAndClipsAtTheFrame) {
    QTemporaryDir dir;
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));     // opaque red
    img.setPixel(1, 0, qRgba(255, 255, 255, 255)); // opaque white
    img.setPixel(2, 0, qRgba(0, 0, 255, 128));     // half blue
    img.setPixel(3, 0, qRgba(0, 255, 0, 0));       // transparent
    const QString file = dir.filePath(QStringLiteral("o.png"));
    ASSERT_TRUE(img.save(file));
    ImageOverlaySettings s;
    s.enabled = s.useTransparentColor = s.alphaBlend = true;
    s.transparentColor = 0xFFFFFF;
    s.file = file;
    s.left = 1;
    PreparedOverlay o;
    ASSERT_TRUE(o.prepare(s));
    uint8_t frame[4 * 4]; // 4 x 1 BGR0, grey 100; the overlay's last column falls outside
    const auto blendOnGrey = [&] {
        for (uint8_t &b : frame)
            b = 100;
        o.blend(frame, 4, 1, 16);
    };
    blendOnGrey();
    const uint8_t *p = frame;
    EXPECT_EQ(p[0], 100);                                    // left of the overlay
    EXPECT_TRUE(p[4] == 0 && p[5] == 0 && p[6] == 255);      // red
    EXPECT_TRUE(p[8] == 255 && p[9] == 255 && p[10] == 255); // white: the alpha says it shows
    EXPECT_NEAR(p[12], 128 + 100 * 127 / 255, 2);            // blue half over grey
    EXPECT_NEAR(p[14], 100 * 127 / 255, 2);
    // a picture without alpha: white is the transparent colour
    const QString opaque = dir.filePath(QStringLiteral("o.bmp"));
    ASSERT_TRUE(img.convertToFormat(QImage::Format_RGB32).save(opaque));
    s.file = opaque;
    ASSERT_TRUE(o.prepare(s));
    blendOnGrey();
    EXPECT_TRUE(p[4] == 0 && p[5] == 0 && p[6] == 255);
    EXPECT_TRUE(p[8] == 100 && p[9] == 100 && p[10] == 100); // white let through
    s.file = file;
    s.alphaBlendValue = 255; // fully transparent picture
    ASSERT_TRUE(o.prepare(s));
    EXPECT_TRUE(o.empty());
}

TEST(EngineRules, FastConversionMatchesSwscaleBt601LimitedRange) {
    const int w = 64, h = 32;
    std::vector<uint8_t> src(size_t(w) * h * 4);
    uint32_t seed = 12345;
    for (uint8_t &b : src)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    // 2 x 2 blocks of one colour, so the chroma of both paths is defined the same way
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            for (int k = 0; k < 3; ++k) {
                const uint8_t v = src[(size_t(y) * w + x) * 4 + k];
                src[(size_t(y) * w + x + 1) * 4 + k] = v;
                src[(size_t(y + 1) * w + x) * 4 + k] = v;
                src[(size_t(y + 1) * w + x + 1) * 4 + k] = v;
            }
    std::vector<uint8_t> y1(size_t(w) * h), u1(size_t(w) * h / 4), v1(size_t(w) * h / 4);
    bgr0ToYuv420(src.data(), w * 4, y1.data(), w, u1.data(), v1.data(), w / 2, w, h);
    std::vector<uint8_t> y2(y1.size() + 64), u2(u1.size() + 64), v2(v1.size() + 64);
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P,
                                     SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const int *co = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, co, 1, co, 0, 0, 1 << 16, 1 << 16);
    const uint8_t *in[1] = {src.data()};
    const int is[1] = {w * 4};
    uint8_t *out[3] = {y2.data(), u2.data(), v2.data()};
    const int os[3] = {w, w / 2, w / 2};
    sws_scale(sws, in, is, 0, h, out, os);
    sws_freeContext(sws);
    int worst = 0;
    for (size_t i = 0; i < y1.size(); ++i)
        worst = std::max(worst, std::abs(y1[i] - y2[i]));
    for (size_t i = 0; i < u1.size(); ++i)
        worst = std::max({worst, std::abs(u1[i] - u2[i]), std::abs(v1[i] - v2[i])});
    EXPECT_LE(worst, 2);
}

namespace {
// A BGR0 picture of pseudo-random pixels (2 x 2 blocks not of one colour).
std::vector<uint8_t> noisePicture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    uint32_t seed = 777;
    for (uint8_t &b : px)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    return px;
}

struct Yuv420Frame {
    AVFrame *f = av_frame_alloc();
    Yuv420Frame(int w, int h) {
        f->width = w;
        f->height = h;
        f->format = AV_PIX_FMT_YUV420P;
        av_frame_get_buffer(f, 0);
    }
    ~Yuv420Frame() { av_frame_free(&f); }
    uint8_t at(int plane, int x, int y) const { return f->data[plane][y * f->linesize[plane] + x]; }
};
} // namespace

// The engine's conversion keeps the output of the kernel it replaced: luma to the bit, chroma
// within 1 (the 2 x 2 mean is rounded at another step), at sizes converted in one band and in two.
TEST(EngineRules, ConversionKeepsTheFormerKernelsOutputWithinOne) {
    for (const auto &[w, h] : {std::pair{640, 480}, {3840, 2160}, {2560, 1442}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<uint8_t> src = noisePicture(w, h);
        std::vector<uint8_t> y(size_t(w) * h), u(y.size() / 4), v(y.size() / 4);
        bgr0ToYuv420Kernel(src.data(), w * 4, y.data(), w, u.data(), v.data(), w / 2, w, h);
        ColorConverter conv;
        ASSERT_TRUE(conv.init(w, h, AV_PIX_FMT_YUV420P, false, false));
        Yuv420Frame out(w, h);
        conv.convert(src.data(), w * 4, out.f);
        int lumaOff = 0, chromaWorst = 0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                lumaOff += out.at(0, x, row) != y[size_t(row) * w + x];
        for (int row = 0; row < h / 2; ++row)
            for (int x = 0; x < w / 2; ++x) {
                const size_t i = size_t(row) * (w / 2) + x;
                chromaWorst = std::max({chromaWorst, std::abs(out.at(1, x, row) - u[i]),
                                        std::abs(out.at(2, x, row) - v[i])});
            }
        EXPECT_EQ(lumaOff, 0);
        EXPECT_LE(chromaWorst, 1);
    }
}

// Colour bars in every band of a 4K frame (split across threads) decode to the BT.601
// limited-range values of their colours, within 1.
TEST(EngineRules, ConversionGivesBt601LimitedRangeColoursInEveryBand) {
    const int w = 3840, h = 2160;
    const int bars[][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                           {0, 0, 255},     {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
                           {128, 128, 128}, {200, 100, 50}}; // R, G, B
    const int n = int(std::size(bars));
    const int barW = w / n / 2 * 2;
    std::vector<uint8_t> src(size_t(w) * h * 4);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // the bars shift by one place every 216 rows, so each band sees each colour
            const int *c = bars[(std::min(x / barW, n - 1) + row / 216) % n];
            uint8_t *p = &src[(size_t(row) * w + x) * 4];
            p[0] = uint8_t(c[2]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[0]);
            p[3] = 0;
        }
    ColorConverter conv;
    ASSERT_TRUE(conv.init(w, h, AV_PIX_FMT_YUV420P, false, false));
    Yuv420Frame out(w, h);
    conv.convert(src.data(), w * 4, out.f);
    long worst = 0;
    int checked = 0;
    for (int row = 0; row < h; row += 2)
        for (int x = 0; x < w; x += 2) {
            if (std::min(x / barW, n - 1) != std::min((x + 1) / barW, n - 1))
                continue; // a 2 x 2 block across two bars
            const int *c = bars[(std::min(x / barW, n - 1) + row / 216) % n];
            const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
            // the 8-bit values of the colour (e.g. red: 81, 90, 240)
            const long yy = std::lround(16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b));
            const long cb = std::lround(128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b));
            const long cr = std::lround(128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b));
            worst = std::max({worst, std::abs(out.at(0, x, row) - yy),
                              std::abs(out.at(0, x + 1, row + 1) - yy),
                              std::abs(out.at(1, x / 2, row / 2) - cb),
                              std::abs(out.at(2, x / 2, row / 2) - cr)});
            ++checked;
        }
    EXPECT_GT(checked, w * h / 5);
    EXPECT_LE(worst, 1);
}

TEST(EngineRules, ConversionSplitsAbove1080pWhenThereAreTwoCores) {
    EXPECT_FALSE(conversionSplits(1920, 1080, 2));
    EXPECT_FALSE(conversionSplits(3840, 2160, 1));
    EXPECT_TRUE(conversionSplits(2560, 1440, 2));
    EXPECT_TRUE(conversionSplits(3840, 2160, 8));
}

TEST(EngineRules, EncodersWithThreadsUseOneACoreTwoAboveFullHdTheRestOne) {
    struct Case {
        const char *encoder;
        bool sliceThreads;
        int requested;
        unsigned cores;
        int64_t pixels;
        int threads;
    };
    constexpr int64_t hd = 1920 * 1080, uhd = 3840 * 2160;
    const Case cases[] = {
        {"libx264", false, 0, 2, hd, 2},  {"libx264", false, 0, 1, hd, 2},
        {"libx264", false, 0, 16, hd, 4}, {"libx264", false, 0, 2, uhd, 4},
        {"libx264", false, 0, 1, uhd, 2}, {"libx264", false, 0, 3, hd + 1, 4},
        {"mpeg4", true, 0, 2, hd, 2},     {"mpeg4", true, 0, 2, uhd, 4},
        {"mjpeg", true, 0, 3, hd, 3},     {"msmpeg4v2", false, 0, 2, uhd, 1},
        {"wmv2", false, 0, 8, hd, 1},     {"msmpeg4v2", false, 3, 2, hd, 3},
        {"libx264", false, 1, 8, uhd, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(videoEncoderThreads(QString::fromLatin1(c.encoder), c.sliceThreads, c.requested,
                                      c.cores, c.pixels),
                  c.threads)
            << c.encoder << " on " << c.cores << " cores, " << c.pixels << " pixels";
}

// What reaches stderr when FFmpeg logs a warning after the engine set its log up, with the
// developer switch given as `wanted` (null: not set). Run in a child so the level and the
// redirected stderr stay there.
static std::string ffmpegLineOnStderr(const char *wanted, const QString &file) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd =
            open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        if (wanted)
            setenv("CAPTURO_FFMPEG_LOG", wanted, 1);
        else
            unsetenv("CAPTURO_FFMPEG_LOG");
        quietFfmpegLog();
        av_log(nullptr, AV_LOG_WARNING, "clipping 3 dct coefficients to -127..127\n");
        av_log(nullptr, AV_LOG_ERROR, "a decoder error\n");
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

TEST(EngineRules, FfmpegLogStaysOffStderrUnlessADeveloperAsks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("stderr.txt");
    EXPECT_EQ(ffmpegLineOnStderr(nullptr, file), "");
    EXPECT_EQ(ffmpegLineOnStderr("0", file), "");
    const std::string shown = ffmpegLineOnStderr("1", file);
    EXPECT_NE(shown.find("clipping 3 dct coefficients"), std::string::npos) << shown;
    const std::string errorsOnly = ffmpegLineOnStderr("error", file);
    EXPECT_EQ(errorsOnly.find("clipping"), std::string::npos) << errorsOnly;
    EXPECT_NE(errorsOnly.find("a decoder error"), std::string::npos) << errorsOnly;
}

TEST(EngineRules, AResumeIsSeenWholeByOtherThreads) {
    // Pause k lies at k * 2^24 us and lasts 1 us, so every reading names its own state: paused
    // at pause k a far moment reads t_k - (k - 1); running after k resumes it reads Far - k. A
    // reader between the two halves of a resume would read t_k - k, which is neither.
    constexpr int64_t Step = int64_t(1) << 24, Far = int64_t(1) << 50;
    constexpr int64_t Cycles = 3'000'000;
    RecordingClock clock;
    clock.start(0);
    std::atomic<bool> reading{false}, done{false};
    std::atomic<int64_t> bad{0}, badValue{0};
    std::thread reader([&] {
        reading = true;
        while (!done.load(std::memory_order_relaxed)) {
            const int64_t v = clock.mediaTimeUs(Far);
            const int64_t k = (v + Step / 2) / Step;
            if (v < Far / 2 && v != k * Step - (k - 1)) {
                ++bad;
                badValue = v;
            }
        }
    });
    while (!reading)
        std::this_thread::yield();
    for (int64_t k = 1; k <= Cycles; ++k) {
        clock.pause(k * Step);
        clock.resume(k * Step + 1);
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0) << "e.g. " << badValue.load();
    EXPECT_EQ(clock.mediaTimeUs(Far), Far - Cycles);
}
