// End-to-end: record the test pattern through the engine (capturo-record) on the virtual
// desktop and check the files by decoding them with FFmpeg's libraries.
#include "EngineFixture.h"
#include "TestPattern.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace EngineTest;

namespace {
// The pointer's image and place as the X server has them, once it stands at (x, y).
struct PointerImage {
    int x = 0, y = 0, xhot = 0, yhot = 0, width = 0, height = 0;
    std::vector<uint32_t> argb;
};
bool pointerImageAt(int x, int y, PointerImage &out) {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    PatternDesktop::movePointer(x, y);
    xcb_xfixes_get_cursor_image_reply_t *cur =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    const bool got = cur != nullptr;
    if (got) {
        out = {cur->x, cur->y, cur->xhot, cur->yhot, cur->width, cur->height, {}};
        const uint32_t *px = xcb_xfixes_get_cursor_image_cursor_image(cur);
        out.argb.assign(px, px + size_t(cur->width) * cur->height);
        free(cur);
    }
    xcb_disconnect(c);
    return got;
}

// Mean colour of a size x size square at (x, y) of a BGR0 frame.
TestPattern::Rgb meanAt(const uint8_t *px, int stride, int x, int y, int size = 6) {
    int r = 0, g = 0, b = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const uint8_t *p = px + size_t(y + j) * stride + size_t(x + i) * 4;
            b += p[0];
            g += p[1];
            r += p[2];
        }
    const int n = size * size;
    return {r / n, g / n, b / n};
}

bool near(TestPattern::Rgb a, TestPattern::Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Counts sampled block centres of a frame that show the pattern of the desktop block whose
// top-left corner is (ox, oy); `samples` gets the number looked at.
int matchingBlocks(const uint8_t *px, int stride, int w, int h, int ox, int oy, int tol,
                   int &samples) {
    int ok = 0;
    samples = 0;
    const int B = TestPattern::kBlock;
    for (int by = (oy / B) * B; by < oy + h; by += B)
        for (int bx = (ox / B) * B; bx < ox + w; bx += B) {
            const int cx = bx + B / 2 - 3 - ox, cy = by + B / 2 - 3 - oy;
            if (cx < 0 || cy < 0 || cx + 6 > w || cy + 6 > h)
                continue;
            ++samples;
            if (near(meanAt(px, stride, cx, cy), TestPattern::at(bx + B / 2, by + B / 2), tol))
                ++ok;
        }
    return ok;
}
} // namespace

TEST_F(EngineRecording, CropRecordsTheBlockAtTheFrameRateWithItsPixels) {
    ASSERT_EQ(record({"--out", path("a.avi"), "--crop", "103,53,640,480", "--fps", "20",
                      "--seconds", "3", "--no-cursor"}),
              0)
        << m_log;
    int worst = 1000, worstTight = 1000, samples = 0;
    const Decoded d = decode(path("a.avi"), [&](int i, const uint8_t *px, int stride) {
        if (i % 10 != 5)
            return;
        const int ok = matchingBlocks(px, stride, 640, 480, 103, 53, 24, samples);
        worst = std::min(worst, ok * 100 / std::max(1, samples));
        // a wrong matrix or range shifts saturated colours by 15 or more
        const int tight = matchingBlocks(px, stride, 640, 480, 103, 53, 8, samples);
        worstTight = std::min(worstTight, tight * 100 / std::max(1, samples));
    });
    std::printf("blocks within 8: %d %%\n", worstTight);
    EXPECT_EQ(d.videoCodec, "msmpeg4v2");
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_NEAR(d.frames, 60, 3);
    EXPECT_EQ(d.errors, 0);
    EXPECT_GT(samples, 250);
    EXPECT_GE(worst, 98) << "share of pattern blocks decoded within tolerance";
    EXPECT_GE(worstTight, 90) << "colours as on screen: BT.601 limited range, as tagged";
}

TEST_F(EngineRecording, SizesRoundDownToMultiplesOfFourAndPastTheDesktopIsBlack) {
    ASSERT_EQ(record({"--out", path("b.avi"), "--crop", "1700,900,333,250", "--fps", "10",
                      "--seconds", "1", "--no-cursor"}),
              0)
        << m_log;
    int blackOk = 0, blackSamples = 0, patternOk = 0, patternSamples = 0;
    const Decoded d = decode(path("b.avi"), [&](int i, const uint8_t *px, int stride) {
        if (i != 3)
            return;
        // desktop ends at x 1920, y 1080: frame columns >= 220 and rows >= 180 are outside
        for (int y = 10; y < 240; y += 20)
            for (int x = 230; x < 320; x += 20) {
                ++blackSamples;
                blackOk += near(meanAt(px, stride, x, y), {0, 0, 0}, 12);
            }
        for (int y = 190; y < 240; y += 20)
            for (int x = 10; x < 200; x += 20) {
                ++blackSamples;
                blackOk += near(meanAt(px, stride, x, y), {0, 0, 0}, 12);
            }
        patternOk = matchingBlocks(px, stride, 220, 180, 1700, 900, 24, patternSamples);
    });
    EXPECT_EQ(d.width, 332);
    EXPECT_EQ(d.height, 248);
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(blackOk, blackSamples);
    EXPECT_GT(patternSamples, 10);
    EXPECT_GE(patternOk * 100 / std::max(1, patternSamples), 95);
}

TEST_F(EngineRecording, PausedSpanIsCutFromTheFile) {
    ASSERT_EQ(record({"--out", path("p.avi"), "--crop", "0,0,320,240", "--fps", "20", "--seconds",
                      "3", "--pause-at", "1", "--pause-for", "2", "--no-cursor"}),
              0)
        << m_log;
    const Decoded d = decode(path("p.avi"));
    EXPECT_EQ(d.errors, 0);
    EXPECT_NEAR(d.frames, 60, 4) << "3 s recorded, 2 s paused";
    EXPECT_NEAR(d.lastVideoTime, 3.0, 0.25);
}

TEST_F(EngineRecording, MovingTheCropMidRecordingShowsTheNewBlock) {
    ASSERT_EQ(record({"--out", path("m.avi"), "--crop", "64,64,320,240", "--fps", "20", "--seconds",
                      "3", "--move-at", "1.5", "--move-to", "800,500", "--no-cursor"}),
              0)
        << m_log;
    int firstOk = 0, lastOk = 0, samples = 0, n = 0;
    const Decoded d = decode(path("m.avi"), [&](int i, const uint8_t *px, int stride) {
        if (i == 5)
            firstOk = matchingBlocks(px, stride, 320, 240, 64, 64, 24, samples) * 100 / samples;
        lastOk = matchingBlocks(px, stride, 320, 240, 800, 500, 24, samples) * 100 / samples;
        ++n;
    });
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);
    EXPECT_GE(firstOk, 95);
    EXPECT_GE(lastOk, 95);
}

TEST_F(EngineRecording, PointerIsDrawnAtItsHotSpotOnlyWhenAsked) {
    PointerImage cur;
    ASSERT_TRUE(pointerImageAt(400, 300, cur));
    const int cw = cur.width, ch = cur.height;
    const std::vector<uint32_t> &img = cur.argb;
    const int left = cur.x - cur.xhot - 103, top = cur.y - cur.yhot - 53;

    // opaque pointer pixels that differ clearly from the pattern under them
    auto check = [&](const std::string &file, int &asPointer, int &asPattern, int &n) {
        asPointer = asPattern = n = 0;
        decode(file, [&](int i, const uint8_t *px, int stride) {
            if (i != 5)
                return;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const uint32_t p = img[size_t(y) * cw + x];
                    if ((p >> 24) != 255)
                        continue;
                    const TestPattern::Rgb want{int(p >> 16 & 255), int(p >> 8 & 255),
                                                int(p & 255)};
                    const TestPattern::Rgb under = TestPattern::at(left + 103 + x, top + 53 + y);
                    if (near(want, under, 80))
                        continue;
                    const uint8_t *q = px + size_t(top + y) * stride + size_t(left + x) * 4;
                    const TestPattern::Rgb got{q[2], q[1], q[0]};
                    ++n;
                    asPointer += near(got, want, 70);
                    asPattern += near(got, under, 70);
                }
        });
    };
    ASSERT_EQ(record({"--out", path("on.avi"), "--crop", "103,53,640,480", "--fps", "10",
                      "--seconds", "1", "--codec", "ffv1"}),
              0)
        << m_log;
    ASSERT_EQ(record({"--out", path("off.avi"), "--crop", "103,53,640,480", "--fps", "10",
                      "--seconds", "1", "--codec", "ffv1", "--no-cursor"}),
              0)
        << m_log;
    PatternDesktop::movePointer(1700, 60);
    int asPointer, asPattern, n;
    check(path("on.avi"), asPointer, asPattern, n);
    ASSERT_GT(n, 20);
    EXPECT_GE(asPointer * 100 / n, 90) << "pointer pixels at pointer - hot spot";
    check(path("off.avi"), asPointer, asPattern, n);
    EXPECT_GE(asPattern * 100 / n, 95) << "no pointer when it is off";
}

TEST_F(EngineRecording, CropOffWithARequestedSizeStretchesTheDisplay) {
    ASSERT_EQ(record({"--out", path("s.avi"), "--size", "960x540", "--fps", "10", "--seconds", "1",
                      "--no-cursor", "--codec", "ffv1"}),
              0)
        << m_log;
    int ok = 0, n = 0;
    const Decoded d = decode(path("s.avi"), [&](int i, const uint8_t *px, int stride) {
        if (i != 3)
            return;
        // desktop block centres land at half their coordinates
        for (int by = 0; by < 1080; by += 3 * TestPattern::kBlock)
            for (int bx = 0; bx < 1920; bx += 3 * TestPattern::kBlock) {
                const int cx = bx + TestPattern::kBlock / 2, cy = by + TestPattern::kBlock / 2;
                ++n;
                ok +=
                    near(meanAt(px, stride, cx / 2 - 2, cy / 2 - 2, 4), TestPattern::at(cx, cy), 6);
            }
    });
    EXPECT_EQ(d.width, 960);
    EXPECT_EQ(d.height, 540);
    EXPECT_EQ(d.errors, 0);
    EXPECT_GT(n, 100);
    EXPECT_GE(ok * 100 / std::max(1, n), 95);
}

TEST_F(EngineRecording, StretchedPointerIsScaledWithThePicture) {
    PointerImage cur;
    ASSERT_TRUE(pointerImageAt(801, 401, cur));
    // half size: the pointer lands at (pointer - hot spot) / 2, scaled to half its size
    const int x0 = int(std::nearbyint((cur.x - cur.xhot) * 0.5));
    const int y0 = int(std::nearbyint((cur.y - cur.yhot) * 0.5));
    const int w = int(std::nearbyint(cur.width * 0.5)), h = int(std::nearbyint(cur.height * 0.5));
    std::vector<uint8_t> on, off;
    auto grabFrame = [&](const std::string &file, std::vector<uint8_t> &out) {
        decode(file, [&](int i, const uint8_t *px, int stride) {
            if (i == 3)
                out.assign(px, px + size_t(stride) * 540);
        });
    };
    ASSERT_EQ(record({"--out", path("pon.avi"), "--size", "960x540", "--fps", "10", "--seconds",
                      "1", "--codec", "ffv1"}),
              0)
        << m_log;
    ASSERT_EQ(record({"--out", path("poff.avi"), "--size", "960x540", "--fps", "10", "--seconds",
                      "1", "--codec", "ffv1", "--no-cursor"}),
              0)
        << m_log;
    PatternDesktop::movePointer(1700, 60);
    grabFrame(path("pon.avi"), on);
    grabFrame(path("poff.avi"), off);
    ASSERT_EQ(on.size(), off.size());
    ASSERT_FALSE(on.empty());
    int inside = 0, outside = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x) {
            const size_t i = (size_t(y) * 960 + x) * 4;
            const bool differs = std::abs(on[i] - off[i]) + std::abs(on[i + 1] - off[i + 1]) +
                                     std::abs(on[i + 2] - off[i + 2]) >
                                 30;
            if (!differs)
                continue;
            (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h ? inside : outside)++;
        }
    EXPECT_GT(inside, w * h / 8) << "the pointer, drawn at half size";
    EXPECT_EQ(outside, 0) << "nothing drawn outside its scaled box";
}

TEST_F(EngineRecording, WithoutSharedMemoryTheGrabFallsBackToGetImage) {
    setenv("CAPTURO_NO_SHM", "1", 1); // as on a server without MIT-SHM
    const int code = record({"--out", path("g.avi"), "--crop", "1700,900,333,250", "--fps", "10",
                             "--seconds", "1", "--no-cursor", "--codec", "ffv1"});
    unsetenv("CAPTURO_NO_SHM");
    ASSERT_EQ(code, 0) << m_log;
    EXPECT_NE(m_log.find("using GetImage"), std::string::npos) << m_log;
    int ok = 0, samples = 0, black = 0;
    const Decoded d = decode(path("g.avi"), [&](int i, const uint8_t *px, int stride) {
        if (i != 3)
            return;
        ok = matchingBlocks(px, stride, 220, 180, 1700, 900, 6, samples);
        black = near(meanAt(px, stride, 300, 200), {0, 0, 0}, 2);
    });
    EXPECT_EQ(d.width, 332);
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(ok, samples);
    EXPECT_TRUE(black);
}

// Every compressor in every container: refused at start, or a file that decodes cleanly.
TEST_F(EngineRecording, EveryCompressorInEveryContainerDecodesOrIsRefused) {
    const char *video[] = {"msmpeg4v2", "mpeg4", "mjpeg", "libx264",
                           "wmv1",      "wmv2",  "ffv1",  "rawvideo"};
    const char *audio[] = {"libmp3lame", "pcm_s16le", "wmav2", "ac3", "aac", "libopus"};
    int started = 0;
    for (const char *ext : {"avi", "wmv", "mp4", "mkv"}) {
        for (const char *v : video) {
            const std::string file = path(std::string("v_") + v + "." + ext);
            const int code = record({"--out", file, "--crop", "200,200,320,240", "--fps", "10",
                                     "--seconds", "1", "--codec", v});
            if (code == 2)
                continue; // not in this FFmpeg build
            if (code == 1) {
                EXPECT_FALSE(fs::exists(file)) << v << "." << ext << ": refused but left a file";
                continue;
            }
            ASSERT_EQ(code, 0) << v << "." << ext << "\n" << m_log;
            ++started;
            const Decoded d = decode(file);
            EXPECT_EQ(d.errors, 0) << v << "." << ext;
            EXPECT_NEAR(d.frames, 10, 3) << v << "." << ext;
            EXPECT_EQ(d.width, 320) << v << "." << ext;
        }
        for (const char *a : audio) {
            const std::string file = path(std::string("a_") + a + "." + ext);
            const int code = record({"--out", file, "--crop", "200,200,320,240", "--fps", "10",
                                     "--seconds", "2", "--tone", "--audio-codec", a});
            if (code == 2)
                continue;
            if (code == 1) {
                EXPECT_FALSE(fs::exists(file)) << a << "." << ext << ": refused but left a file";
                continue;
            }
            ASSERT_EQ(code, 0) << a << "." << ext << "\n" << m_log;
            ++started;
            const Decoded d = decode(file);
            EXPECT_EQ(d.errors, 0) << a << "." << ext;
            EXPECT_FALSE(d.audioCodec.empty()) << a << "." << ext;
            // the 1 kHz tone: 2000 zero crossings a second, for about 2 s
            const double seconds = double(d.audioSamples) / std::max(1, d.audioSampleRate);
            EXPECT_NEAR(seconds, 2.0, 0.3) << a << "." << ext;
            // sound and picture cover the same span (both start at media time 0); the ends
            // differ by up to the last frame's period and the encoder's last block
            EXPECT_NEAR(seconds, d.lastVideoTime, 0.3) << a << "." << ext;
            EXPECT_NEAR(d.audioZeroCrossings / std::max(0.1, seconds), 2000, 100)
                << a << "." << ext;
        }
    }
    EXPECT_GE(started, 20);
}

// MP4 and MKV with H.264 and AAC, paused in the middle: a file every player opens from the
// start (MP4: the moov before the media data, no fragments left), both streams as long as each
// other, clean decoding, and the BT.601 limited-range tags the conversion writes.
TEST_F(EngineRecording, Mp4AndMkvOpenFromTheStartWithStreamsOfOneLength) {
    for (const char *ext : {"mp4", "mkv"}) {
        const std::string file = path(std::string("h264aac.") + ext);
        ASSERT_EQ(record({"--out", file, "--crop", "200,200,320,240", "--fps", "30", "--seconds",
                          "3", "--tone", "--codec", "libx264", "--audio-codec", "aac", "--pause-at",
                          "1", "--pause-for", "1"}),
                  0)
            << ext << "\n"
            << m_log;
        if (std::string(ext) == "mp4") {
            const std::vector<std::string> boxes = topLevelBoxes(file);
            const auto at = [&](const char *type) {
                return std::find(boxes.begin(), boxes.end(), type) - boxes.begin();
            };
            ASSERT_LT(at("moov"), at("mdat")) << "moov first";
            EXPECT_LT(at("mdat"), std::ptrdiff_t(boxes.size()));
            EXPECT_EQ(at("moof"), std::ptrdiff_t(boxes.size())) << "no fragments left";
        }
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0) << ext;
        EXPECT_EQ(d.videoCodec, "h264") << ext;
        EXPECT_EQ(d.audioCodec, "aac") << ext;
        EXPECT_NEAR(d.lastVideoTime, 3.0, 0.2) << ext << ": the paused second is not in the file";
        EXPECT_NEAR(d.audioEnd, d.lastVideoTime, 0.05) << ext << ": streams of one length";
        EXPECT_NEAR(d.firstVideoTime, 0.0, 1e-6) << ext;
        EXPECT_EQ(d.colorSpace, AVCOL_SPC_SMPTE170M) << ext;
        EXPECT_EQ(d.colorRange, AVCOL_RANGE_MPEG) << ext;
    }
}

// A stream thread kept from the CPU (a busy machine) can be behind when Stop comes: the picture
// still lasts to where the clock stopped, as the sound does, and the slots it missed count as
// skipped. Each grab here holds the thread 300 ms, so Stop finds it up to that far behind;
// three recordings, so that one at least stops in the middle of a grab.
TEST_F(EngineRecording, PictureLastsToTheStopWhenTheStreamThreadIsBehind) {
    setenv("CAPTURO_SLOW_GRAB_MS", "300", 1);
    setenv("CAPTURO_NO_DAMAGE", "1", 1); // every slot grabbed, also of a still screen
    for (const char *ext : {"avi", "wmv", "avi"}) {
        const std::string file = path(std::string("behind.") + ext);
        const char *audio = std::string(ext) == "avi" ? "pcm_s16le" : "libmp3lame";
        ASSERT_EQ(record({"--out", file, "--crop", "200,200,320,240", "--fps", "30", "--seconds",
                          "2", "--tone", "--audio-codec", audio}),
                  0)
            << m_log;
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0) << ext;
        EXPECT_NEAR(d.lastVideoTime, 2.0, 0.1) << ext;
        EXPECT_NEAR(d.audioEnd, d.lastVideoTime, 0.05) << ext << ": streams of one length";
    }
    unsetenv("CAPTURO_SLOW_GRAB_MS");
    unsetenv("CAPTURO_NO_DAMAGE");
}

// A sound at media time 1.000 s plays at 1.000 s of the file's timeline, whatever the sound
// compressor, container and frame rate: the silence an encoder puts before the first sound
// (MP3 about 25 ms, AAC 1024 samples) must move neither the sound nor the picture.
TEST_F(EngineRecording, SoundSitsAtItsMomentOnThePicturesTimeline) {
    struct Case {
        const char *audio, *ext;
        int fps;
    };
    const Case cases[] = {
        {"libmp3lame", "avi", 10}, {"libmp3lame", "avi", 20}, {"libmp3lame", "avi", 30},
        {"libmp3lame", "wmv", 20}, {"pcm_s16le", "avi", 20},  {"aac", "avi", 20},
        {"aac", "wmv", 20},        {"ac3", "avi", 20},        {"wmav2", "wmv", 20},
        {"wmav2", "avi", 20},      {"aac", "mp4", 20},        {"aac", "mp4", 30},
        {"libmp3lame", "mp4", 20}, {"aac", "mkv", 20},        {"libopus", "mkv", 20},
        {"ac3", "mkv", 30},
    };
    for (const Case &c : cases) {
        const std::string name =
            std::string(c.audio) + "." + c.ext + " at " + std::to_string(c.fps) + " fps";
        const std::string file =
            path(std::string("onset_") + c.audio + "_" + std::to_string(c.fps) + "." + c.ext);
        const int code = record({"--out", file, "--crop", "200,200,320,240", "--fps",
                                 std::to_string(c.fps), "--seconds", "1.5", "--tone",
                                 "--tone-burst-at", "1.0", "--audio-codec", c.audio});
        if (code == 2 || code == 1)
            continue; // not in this FFmpeg build, or refused in this container
        ASSERT_EQ(code, 0) << name << "\n" << m_log;
        const Decoded d = decode(file);
        EXPECT_EQ(d.errors, 0) << name;
        EXPECT_NEAR(d.firstVideoTime, 0.0, 1e-6) << name;
        // within 3 ms: an encoder's frame may smear the onset by a little
        EXPECT_NEAR(d.audioOnset - d.firstVideoTime, 1.0, 0.003) << name;
    }
}

TEST_F(EngineRecording, OverlayIsLaidOverEveryFrameWithWhiteAndAlphaLettingTheVideoThrough) {
    // 64 x 32 picture: left half opaque red, right half white (the transparent colour)
    const std::string png = path("overlay.ppm");
    {
        FILE *f = std::fopen(png.c_str(), "wb");
        std::fprintf(f, "P6 64 32 255\n");
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const unsigned char px[3] = {255, uint8_t(x < 32 ? 0 : 255),
                                             uint8_t(x < 32 ? 0 : 255)};
                std::fwrite(px, 1, 3, f);
            }
        std::fclose(f);
    }
    ASSERT_EQ(record({"--out", path("o.avi"), "--crop", "0,0,320,240", "--fps", "10", "--seconds",
                      "1", "--codec", "ffv1", "--no-cursor", "--overlay", png, "--overlay-left",
                      "40", "--overlay-top", "20"}),
              0)
        << m_log;
    int redOk = 0, throughOk = 0, frames = 0;
    decode(path("o.avi"), [&](int, const uint8_t *px, int stride) {
        ++frames;
        redOk += near(meanAt(px, stride, 50, 30), {255, 0, 0}, 4);
        throughOk += near(meanAt(px, stride, 80, 24, 4), TestPattern::at(81, 25), 4);
    });
    EXPECT_GT(frames, 5);
    EXPECT_EQ(redOk, frames);
    EXPECT_EQ(throughOk, frames);
}

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PatternDesktop);
    return RUN_ALL_TESTS();
}
