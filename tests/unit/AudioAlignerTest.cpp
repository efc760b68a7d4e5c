// The aligner on a simulated device and clock: every frame carries its device frame number, so
// the output tells exactly where each captured frame landed on the track.
#include "audio/AudioAligner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 882; // 20 ms
constexpr int64_t kStart = 1'000'000'000;
constexpr int64_t kSec = 1'000'000;

struct Case {
    const char *name;
    double drift;      // device rate error: +0.001 = its clock runs 0.1 % fast
    int jitterUs;      // stamps off by up to this much either way
    int64_t firstUs;   // capture time of the first frame, relative to the clock's start
    int64_t lengthUs;  // recording length (media time)
    int64_t pauseAtUs; // -1: no pause
    int64_t pauseForUs;
    int64_t lostFromUs; // -1: the source never goes away; else silent until lostToUs
    int64_t lostToUs;
    int64_t lossAtUs; // -1: no overflow; else frames of lossUs vanish at that moment
    int64_t lossUs;
    bool resyncOnLoss;       // the overflow is reported (resync) or not
    int64_t hiccupAtUs = -1; // stamps of two blocks from here are 50 ms late (a server hiccup)
};

struct Outcome {
    int64_t maxOffsetUs = 0; // largest |track time - capture media time| of any device frame
    int64_t endOffsetUs = 0; // the same for the last frame
    int64_t trackUs = 0;
    int64_t silentAfterStart = 0; // zero frames after the first captured one
    bool monotonic = true;        // device frames appear in order, each at most twice
    bool pausedFramesKept = false;
};

// Steady time -> media time as the real clock would have it, for frames outside the pause.
int64_t trueMedia(const Case &c, int64_t steadyUs) {
    int64_t m = steadyUs - kStart;
    if (c.pauseAtUs >= 0 && m >= c.pauseAtUs + c.pauseForUs)
        m -= c.pauseForUs;
    return m;
}

Outcome run(const Case &c) {
    RecordingClock clock;
    clock.start(kStart);
    std::vector<int16_t> track;
    AudioAligner aligner(clock, kRate, 2, [&](const int16_t *s, int frames) {
        track.insert(track.end(), s, s + 2 * frames);
    });
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> jitter(-c.jitterUs, c.jitterUs);
    const double deviceRate = kRate * (1.0 + c.drift);
    auto captureAt = [&](int64_t frame) {
        int64_t t = kStart + c.firstUs + int64_t(double(frame) * 1e6 / deviceRate);
        if (c.lossAtUs >= 0 && t - kStart >= c.lossAtUs)
            t += c.lossUs; // frames after the loss were captured later than their count says
        return t;
    };
    const int64_t endSteady = kStart + c.lengthUs + (c.pauseAtUs >= 0 ? c.pauseForUs : 0);
    bool paused = false, resumed = false, lossSeen = false;
    std::vector<int16_t> block(2 * kBlock);
    for (int64_t first = 0;; first += kBlock) {
        const int64_t t0 = captureAt(first);
        const int64_t arrival = t0 + 20000 + 15000; // block length plus transport
        if (arrival > endSteady)
            break;
        if (c.pauseAtUs >= 0 && !paused && arrival >= kStart + c.pauseAtUs) {
            clock.pause(kStart + c.pauseAtUs);
            paused = true;
        }
        if (paused && !resumed && arrival >= kStart + c.pauseAtUs + c.pauseForUs) {
            clock.resume(kStart + c.pauseAtUs + c.pauseForUs);
            resumed = true;
        }
        const int64_t rel = t0 - kStart;
        if (c.lostFromUs >= 0 && rel >= c.lostFromUs && rel < c.lostToUs) {
            aligner.fillSilenceTo(arrival);
            continue;
        }
        if (c.lossAtUs >= 0 && !lossSeen && rel >= c.lossAtUs) {
            lossSeen = true;
            if (c.resyncOnLoss)
                aligner.resync();
        }
        for (int j = 0; j < kBlock; ++j) {
            const int64_t id = first + j + 1; // 0 marks silence
            block[2 * j] = int16_t(id & 0x7fff);
            block[2 * j + 1] = int16_t(id >> 15);
        }
        const bool hiccup = c.hiccupAtUs >= 0 && rel >= c.hiccupAtUs && rel < c.hiccupAtUs + 40000;
        aligner.push(t0 + jitter(rng) + (hiccup ? 50000 : 0), block.data(), kBlock);
    }

    Outcome o;
    const int64_t frames = int64_t(track.size() / 2);
    EXPECT_EQ(frames, aligner.framesWritten());
    o.trackUs = frames * kSec / kRate;
    int64_t last = 0, repeats = 0, firstCaptured = -1;
    for (int64_t n = 0; n < frames; ++n) {
        const int64_t id = int64_t(track[2 * n]) | (int64_t(track[2 * n + 1]) << 15);
        if (id == 0) {
            if (firstCaptured >= 0)
                ++o.silentAfterStart;
            continue;
        }
        if (firstCaptured < 0)
            firstCaptured = n;
        repeats = id == last ? repeats + 1 : 0;
        if (id < last || repeats > 1)
            o.monotonic = false;
        last = id;
        const int64_t t = captureAt(id - 1) - kStart;
        if (c.pauseAtUs >= 0 && t >= c.pauseAtUs && t < c.pauseAtUs + c.pauseForUs) {
            // Stamps are only as exact as their jitter: frames that close to an edge of the
            // pause may go either way.
            const int64_t margin = c.jitterUs + 1000;
            if (t >= c.pauseAtUs + margin && t < c.pauseAtUs + c.pauseForUs - margin)
                o.pausedFramesKept = true;
            continue;
        }
        const int64_t offset = n * kSec / kRate - trueMedia(c, t + kStart);
        const bool justAfterLoss = c.lossAtUs >= 0 && !c.resyncOnLoss && t >= c.lossAtUs &&
                                   t < c.lossAtUs + c.lossUs + 100000;
        if (!justAfterLoss)
            o.maxOffsetUs = std::max(o.maxOffsetUs, std::abs(offset));
        o.endOffsetUs = offset;
    }
    return o;
}

const Case kCases[] = {
    // name, drift, jitter, first, length, pause at/for, lost from/to, loss at/for, resync
    {"exact device, exact stamps", 0, 0, 0, 10 * kSec, -1, 0, -1, 0, -1, 0, false},
    {"0.1 % fast over 60 s, first block before the start", 0.001, 5000, -300000, 60 * kSec, -1, 0,
     -1, 0, -1, 0, false},
    {"0.1 % slow over 60 s, first block late", -0.001, 5000, 50000, 60 * kSec, -1, 0, -1, 0, -1, 0,
     false},
    {"0.4 % fast, very jittery stamps", 0.004, 15000, 0, 30 * kSec, -1, 0, -1, 0, -1, 0, false},
    {"pause 10 s for 15 s", 0.001, 5000, 0, 30 * kSec, 10 * kSec, 15 * kSec, -1, 0, -1, 0, false},
    {"pause mid-block for 70 ms", 0, 2000, 0, 5 * kSec, 2 * kSec + 7000, 70000, -1, 0, -1, 0,
     false},
    {"source silent from 5 s to 10 s", 0.001, 5000, 0, 20 * kSec, -1, 0, 5 * kSec, 10 * kSec, -1, 0,
     false},
    {"overflow loses 200 ms, reported", 0.001, 5000, 0, 30 * kSec, -1, 0, -1, 0, 20 * kSec, 200000,
     true},
    {"overflow loses 200 ms, unreported", 0.001, 5000, 0, 30 * kSec, -1, 0, -1, 0, 20 * kSec,
     200000, false},
    {"stamps 50 ms off for two blocks", 0.001, 5000, 0, 10 * kSec, -1, 0, -1, 0, -1, 0, false,
     5 * kSec},
};

} // namespace

TEST(AudioAligner, TrackStaysOnTheClock) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c);
        std::printf("[ figures ] %-48s max offset %5.1f ms, end offset %5.1f ms\n", c.name,
                    o.maxOffsetUs / 1000.0, o.endOffsetUs / 1000.0);
        EXPECT_LT(o.maxOffsetUs, 40000);
        EXPECT_LT(std::abs(o.endOffsetUs), 40000);
        EXPECT_TRUE(o.monotonic);
        EXPECT_FALSE(o.pausedFramesKept);
        // The track covers the recording: it ends within a block plus transport of the end.
        EXPECT_NEAR(double(o.trackUs), double(c.lengthUs), 80000.0);
        if (c.hiccupAtUs >= 0) {
            EXPECT_LT(o.maxOffsetUs, 10000); // the track did not follow the hiccup
        }
        if (c.lostFromUs < 0 && c.lossAtUs < 0 && c.pauseAtUs < 0) {
            EXPECT_EQ(o.silentAfterStart, 0); // no gaps once sound began
        }
    }
}

TEST(AudioAligner, SilenceFillOnlyMovesForward) {
    RecordingClock clock;
    clock.start(kStart);
    int64_t delivered = 0;
    AudioAligner aligner(clock, kRate, 1, [&](const int16_t *, int n) { delivered += n; });
    aligner.fillSilenceTo(kStart - kSec); // before the start: nothing
    EXPECT_EQ(delivered, 0);
    aligner.fillSilenceTo(kStart + 2 * kSec);
    EXPECT_EQ(delivered, 2 * kRate);
    aligner.fillSilenceTo(kStart + kSec); // never backwards
    EXPECT_EQ(delivered, 2 * kRate);
    clock.pause(kStart + 3 * kSec);
    aligner.fillSilenceTo(kStart + 9 * kSec); // a pause holds the track at the pause point
    EXPECT_EQ(delivered, 3 * kRate);
    aligner.push(kStart + 4 * kSec, nullptr, kBlock); // captured while paused: dropped
    EXPECT_EQ(delivered, 3 * kRate);
}
