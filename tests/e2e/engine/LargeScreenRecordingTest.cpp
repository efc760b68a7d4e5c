// A 4K screen recorded with the encoders that code on several threads (slices of a frame, or
// key-frame groups side by side for MS-MPEG4 V2 and WMV) and the conversion split across
// threads: every decoded frame is whole (one picture from top to bottom) and shows the
// picture drawn for its slot, within one frame, in every container. The test runs its own
// 3840 x 2160 X server.
#include "ChangeWindow.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

using namespace EngineTest;

namespace {

constexpr int kW = 3840, kH = 2160, kSquare = 64;

// A 4K X server of its own for the whole run; DISPLAY points to it for the test and its
// children.
class LargeDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "3840x2160x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

const TestPattern::Rgb kColours[] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},
                                     {220, 220, 40}, {40, 220, 220}, {230, 230, 230}};
TestPattern::Rgb dark(const TestPattern::Rgb &c) {
    return {c.r / 2, c.g / 2, c.b / 2};
}
// Media times of the changes to kColours[1..]: off the 10 fps grid.
const double kChangeAt[] = {0.33, 0.87, 1.38, 1.92, 2.46};

bool near(const uint8_t *p, const TestPattern::Rgb &c) {
    return std::abs(p[2] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[0] - c.b) < 40;
}

// Which picture a decoded frame shows, sampled in squares all over it (top, middle and bottom
// rows, so every band of a split conversion and every slice of the encoder): -1 when the
// samples do not all belong to one picture.
int pictureIndex(const uint8_t *px, int stride) {
    int found = -1;
    for (int sy = 0; sy * kSquare < kH; sy += 3)
        for (int sx = 0; sx * kSquare < kW; sx += 4) {
            const uint8_t *p =
                px + size_t(sy * kSquare + 24) * stride + size_t(sx * kSquare + 32) * 4;
            const bool isDark = (sx + sy) % 2 == 0; // the dark squares of the checker
            int here = -1;
            for (int i = 0; i < int(std::size(kColours)); ++i)
                if (near(p, isDark ? dark(kColours[i]) : kColours[i]))
                    here = i;
            if (here < 0 || (found >= 0 && here != found))
                return -1;
            found = here;
        }
    return found;
}

TEST_F(EngineRecording, FourKFramesAreWholeAndInOrderInEveryContainer) {
    struct Case {
        const char *file, *codec;
    };
    constexpr int fps = 10, seconds = 3;
    ChangeWindow window(0, 0, kW, kH);
    for (const Case &c : {Case{"big.avi", "mpeg4"}, Case{"big-default.avi", nullptr},
                          Case{"big-default.wmv", "msmpeg4v2"}, Case{"big.wmv", "wmv2"},
                          Case{"big.mp4", "libx264"}, Case{"big.mkv", "libx264"}}) {
        SCOPED_TRACE(c.file);
        window.fill(kColours[0], kSquare, dark(kColours[0]));
        std::vector<std::string> args{
            "--out",      path(c.file),        "--crop",    "0,0,3840,2160",
            "--fps",      std::to_string(fps), "--seconds", std::to_string(seconds),
            "--no-cursor"};
        if (c.codec)
            args.insert(args.end(), {"--codec", c.codec});
        std::filesystem::remove(path("record.log"));
        Child rec = startRecord(args);
        ASSERT_TRUE(rec.waitFor("started_us=", 30)) << rec.output();
        const int64_t started = logValue(rec.output(), "started_us");
        std::vector<std::pair<double, double>> drawn; // each change, in media seconds
        for (size_t k = 0; k < std::size(kChangeAt); ++k) {
            const int64_t at = started + int64_t(kChangeAt[k] * 1e6);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::max<int64_t>(0, at - steadyUs())));
            const double from = (steadyUs() - started) / 1e6;
            window.fill(kColours[k + 1], kSquare, dark(kColours[k + 1]));
            drawn.push_back({from, (steadyUs() - started) / 1e6});
        }
        ASSERT_EQ(rec.wait(120), 0) << rec.output();
        const long long recorded = logValue(rec.output(), "recorded");

        std::vector<int> shown;
        const Decoded d = decode(path(c.file), [&](int, const uint8_t *px, int stride) {
            shown.push_back(pictureIndex(px, stride));
        });
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.width, kW);
        EXPECT_EQ(d.height, kH);
        EXPECT_NEAR(recorded, fps * seconds, 2);
        EXPECT_EQ(d.frames, recorded) << "every slot of the recording is in the file";
        EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 0)
            << "frames that are not one picture from top to bottom: "
            << ::testing::PrintToString(shown);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()))
            << "frames out of order: " << ::testing::PrintToString(shown);
        for (size_t k = 0; k < std::size(kChangeAt); ++k) {
            const auto first = std::find(shown.begin(), shown.end(), int(k + 1));
            ASSERT_NE(first, shown.end())
                << "picture " << k + 1 << " is missing: " << ::testing::PrintToString(shown);
            // a picture shows first in the slot whose capture moment (its middle) follows it
            const int slot = int(first - shown.begin());
            EXPECT_GE(slot, int(std::ceil(drawn[k].first * fps - 0.5)) - 1)
                << "picture " << k + 1 << " drawn at " << drawn[k].first;
            EXPECT_LE(slot, int(std::ceil(drawn[k].second * fps - 0.5)) + 1)
                << "picture " << k + 1 << " drawn at " << drawn[k].second;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LargeDesktop);
    return RUN_ALL_TESTS();
}
