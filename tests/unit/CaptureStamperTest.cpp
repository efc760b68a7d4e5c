// Stamping captured sound from the server's timing reports: what goes to the aligner, when, and
// with which stamp.
#include "audio/CaptureStamper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// 1000 stereo 16-bit frames a second: a byte index of 4000 is one second of sound.
constexpr int64_t kBytesPerSecond = 4000;
constexpr int kFrameBytes = 4;

struct Sent {
    int64_t stampUs;
    bool hole;
    int frames;
    int16_t first; // the block's first sample, to tell blocks apart
};

struct Rig {
    std::vector<Sent> sent;
    CaptureStamper stamper{kBytesPerSecond, kFrameBytes,
                           [this](int64_t us, const int16_t *s, int frames) {
                               sent.push_back({us, s == nullptr, frames, s ? s[0] : int16_t(0)});
                           }};
    // A block of 20 ms (20 frames) read at `arrivalUs`, starting at stream byte `index`.
    void block(int64_t arrivalUs, int64_t index, int16_t tag, int64_t fallbackUs = -1,
               bool hole = false) {
        std::vector<int16_t> samples(40, tag);
        stamper.add(arrivalUs, index, hole ? nullptr : samples.data(), 20, fallbackUs);
    }
};
} // namespace

TEST(CaptureStamper, HeldSoundIsStampedFromTheFirstReport) {
    Rig r;
    // Sound flows from steady 10.000 s; the client library's own guess is 200 ms off.
    r.block(10020000, 0, 1, 9820000);
    r.block(10040000, 80, 2, 9840000);
    EXPECT_TRUE(r.sent.empty()) << "nothing goes out before the server says where capture stands";
    // At 10.050 s the server was capturing stream position 45 ms.
    r.stamper.report(10050000, 45000);
    ASSERT_EQ(r.sent.size(), 2u);
    EXPECT_EQ(r.sent[0].stampUs, 10005000); // byte 0 = position 0 ms, 45 ms before the report
    EXPECT_EQ(r.sent[1].stampUs, 10025000); // byte 80 = 20 ms later
    EXPECT_EQ(r.sent[0].first, 1);
    EXPECT_EQ(r.sent[1].first, 2);
    // Later blocks go out at once, from the newest report.
    r.stamper.report(10250000, 244000);
    r.block(10260000, 960, 3, 0);
    ASSERT_EQ(r.sent.size(), 3u);
    EXPECT_EQ(r.sent[2].stampUs, 10250000 - (244000 - 240000));
}

TEST(CaptureStamper, WithoutReportsTheFallbackStampsAreUsedInOrder) {
    Rig r;
    int64_t t = 5000000;
    int16_t tag = 0;
    // A second and a bit of sound with no report: held up to the limit, then let go in order.
    for (int64_t index = 0; t - 5000000 <= CaptureStamper::kHoldUs + 20000; index += 80, t += 20000)
        r.block(t, index, ++tag, t - 30000);
    ASSERT_FALSE(r.sent.empty());
    for (size_t i = 0; i < r.sent.size(); ++i) {
        EXPECT_EQ(r.sent[i].first, int16_t(i + 1));
        EXPECT_EQ(r.sent[i].stampUs, 5000000 + int64_t(i) * 20000 - 30000);
    }
    // From then on blocks are not held any more...
    const size_t before = r.sent.size();
    r.block(t, 4000, 99, t - 30000);
    ASSERT_EQ(r.sent.size(), before + 1);
    EXPECT_EQ(r.sent.back().stampUs, t - 30000);
    // ...and a report that comes after all takes over.
    r.stamper.report(t + 10000, 1000000 + 5000);
    r.block(t + 20000, 4080, 100, 0);
    EXPECT_EQ(r.sent.back().stampUs, t + 10000 - (1005000 - 1020000));
}

TEST(CaptureStamper, HolesStayHolesAndStopSendsWhatIsHeld) {
    Rig r;
    r.block(1000, 0, 7, 500);
    r.block(21000, 80, 0, 20500, true);
    r.stamper.flush();
    ASSERT_EQ(r.sent.size(), 2u);
    EXPECT_FALSE(r.sent[0].hole);
    EXPECT_TRUE(r.sent[1].hole);
    EXPECT_EQ(r.sent[1].frames, 20);
    EXPECT_EQ(r.sent[0].stampUs, 500); // no report came: the fallback stamps
    EXPECT_EQ(r.sent[1].stampUs, 20500);
}
