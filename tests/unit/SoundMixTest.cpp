// Two sound tracks summed into one: the limiter on whole signals, and the mixed recording track
// on sources that deliver their blocks unevenly, fail to open, or stop delivering.
#include "audio/MixedRecordingAudio.h"
#include "audio/SoundLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
using Track = std::vector<int16_t>;

// Stereo, both channels alike.
Track tone(double hz, double amplitude, double seconds) {
    const int n = int(seconds * kRate);
    Track t(size_t(n) * 2);
    for (int i = 0; i < n; ++i)
        t[size_t(i) * 2] = t[size_t(i) * 2 + 1] =
            int16_t(std::lrint(amplitude * 32767 * std::sin(2 * kPi * hz * i / kRate)));
    return t;
}
Track noise(double amplitude, double seconds, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-amplitude * 32767, amplitude * 32767);
    Track t(size_t(seconds * kRate) * 2);
    for (int16_t &s : t)
        s = int16_t(std::lrint(u(rng)));
    return t;
}
Track silence(double seconds) {
    return Track(size_t(seconds * kRate) * 2, 0);
}
Track concat(Track a, const Track &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Track tail(const Track &t, double seconds) {
    const size_t n = std::min(t.size(), size_t(seconds * kRate) * 2);
    return Track(t.end() - ptrdiff_t(n), t.end());
}

// The longest run of equal consecutive samples of one channel at or above `level` in magnitude:
// what a hard clip leaves at the top of every loud wave.
int longestPlateau(const Track &t, int level) {
    int longest = 0, run = 0;
    for (size_t i = 2; i < t.size(); i += 2) {
        run = (t[i] == t[i - 2] && std::abs(int(t[i])) >= level) ? run + 1 : 0;
        longest = std::max(longest, run + 1);
    }
    return longest;
}
// Samples whose sign differs from the true sum's where that sum is loud: a wrapped sample.
int wrapped(const Track &out, const Track &a, const Track &b) {
    int n = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const int sum = int(a[i]) + int(b[i]);
        if (std::abs(sum) > 2000 && (sum > 0) != (out[i] > 0))
            ++n;
    }
    return n;
}
double rms(const Track &t) {
    double e = 0;
    for (int16_t s : t)
        e += double(s) * s;
    return t.empty() ? 0 : std::sqrt(e / double(t.size()));
}

TEST(SoundLimiter, LoudSumsAreTurnedDownWithoutClippingOrWrapping) {
    struct Case {
        const char *name;
        Track a, b;
    };
    const Case cases[] = {
        {"two loud tones", tone(440, 0.8, 2), tone(880, 0.8, 2)},
        {"two full-scale tones in phase", tone(440, 1.0, 2), tone(440, 1.0, 2)},
        {"loud tone against loud noise", tone(440, 0.9, 2), noise(0.9, 2, 3)},
        {"a loud onset after silence", concat(silence(0.5), tone(440, 1.0, 1.5)),
         concat(silence(0.5), tone(660, 1.0, 1.5))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Track out = mixWithLimiter(c.a, c.b, kRate, 2);
        ASSERT_EQ(out.size(), c.a.size());
        EXPECT_EQ(wrapped(out, c.a, c.b), 0);
        EXPECT_LT(longestPlateau(out, 29000), 3) << "flattened tops";
        // Turned down as a whole, not squashed: after the attack the mix stays loud.
        EXPECT_GT(rms(tail(out, 1.0)), 0.4 * 32767 / std::sqrt(2.0));
    }
}

TEST(SoundLimiter, QuietSumsAndSingleSourcesPassUnchanged) {
    const Track loudA = tone(440, 0.85, 1), loudB = tone(880, 0.85, 1);
    struct Case {
        const char *name;
        Track a, b;
        Track expected; // the whole output, or its last second when `lastSecond`
        bool lastSecond = false;
    };
    const Case cases[] = {
        {"silence", silence(1), silence(1), silence(1)},
        {"one loud source alone", tone(440, 0.88, 1), silence(1), tone(440, 0.88, 1)},
        {"the other one alone", silence(1), noise(0.85, 1, 5), noise(0.85, 1, 5)},
        {"two quiet sources", tone(440, 0.3, 1), tone(880, 0.3, 1),
         [] {
             Track a = tone(440, 0.3, 1), b = tone(880, 0.3, 1);
             for (size_t i = 0; i < a.size(); ++i)
                 a[i] = int16_t(a[i] + b[i]);
             return a;
         }()},
        // After a loud mix the gain comes back: a source alone is untouched again.
        {"one source after a loud mix", concat(loudA, tone(440, 0.6, 2)), concat(loudB, silence(2)),
         tail(tone(440, 0.6, 2), 1.0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Track out = mixWithLimiter(c.a, c.b, kRate, 2);
        EXPECT_EQ(c.lastSecond ? tail(out, 1.0) : out, c.expected);
    }
}

// A source the test feeds by hand.
class FakeSource : public RecordingAudio {
public:
    explicit FakeSource(bool failsToOpen = false) : m_fails(failsToOpen) {}
    Format format() const override { return {}; }
    bool start(const RecordingClock &, Deliver deliver, Lost lost) override {
        m_deliver = std::move(deliver);
        if (m_fails)
            lost(QStringLiteral("gone"));
        return true;
    }
    void stop() override {
        if (m_atStop && !m_stopped)
            m_atStop();
        m_stopped = true;
    }
    void feed(const Track &t, size_t fromFrame, size_t frames) {
        m_deliver(t.data() + fromFrame * 2, int(frames));
    }
    std::function<void()> m_atStop; // the last blocks a source delivers while it stops

private:
    bool m_fails;
    bool m_stopped = false;
    Deliver m_deliver;
};

struct MixRun {
    FakeSource *a = new FakeSource, *b;
    MixedRecordingAudio mix;
    RecordingClock clock;
    Track out;
    explicit MixRun(bool secondFails = false)
        : b(new FakeSource(secondFails)),
          mix(std::unique_ptr<RecordingAudio>(a), std::unique_ptr<RecordingAudio>(b),
              QStringLiteral("second")) {
        mix.start(
            clock, [this](const int16_t *s, int n) { out.insert(out.end(), s, s + 2 * n); },
            [](const QString &) {});
    }
};

TEST(MixedRecordingAudio, SumsTracksFrameByFrameWhateverTheirBlocks) {
    const Track ta = tone(440, 0.5, 2), tb = tone(880, 0.5, 2);
    const size_t frames = ta.size() / 2;
    MixRun run;
    // Uneven blocks, the second source lagging behind the first.
    size_t atA = 0, atB = 0;
    for (size_t i = 0; atA < frames || atB < frames; ++i) {
        const size_t nA = std::min(frames - atA, size_t(441 + 97 * (i % 5)));
        const size_t nB = std::min(frames - atB, size_t(882 - 113 * (i % 3)));
        if (nA)
            run.a->feed(ta, atA, nA);
        atA += nA;
        if (i > 10 && nB) {
            run.b->feed(tb, atB, nB);
            atB += nB;
        }
    }
    run.mix.stop();
    EXPECT_EQ(run.out, mixWithLimiter(ta, tb, kRate, 2));
}

TEST(MixedRecordingAudio, GoesOnWithOneSourceWhenTheOtherFailsOrStops) {
    const Track ta = tone(440, 0.5, 6);
    const size_t frames = ta.size() / 2, block = 882;
    {
        SCOPED_TRACE("the second source cannot be opened: the first passes unchanged");
        MixRun run(true);
        for (size_t at = 0; at < frames; at += block)
            run.a->feed(ta, at, std::min(block, frames - at));
        run.mix.stop();
        EXPECT_EQ(run.out, ta);
    }
    {
        SCOPED_TRACE("the second source stops delivering after a second");
        MixRun run;
        run.b->feed(silence(1), 0, size_t(kRate));
        for (size_t at = 0; at < frames; at += block)
            run.a->feed(ta, at, std::min(block, frames - at));
        // The sound has not waited for the stalled source to the end.
        EXPECT_GT(run.out.size(), size_t(kRate) * 2 * 2);
        run.mix.stop();
        EXPECT_EQ(run.out, ta); // silence on one side changes nothing on the other
    }
    {
        SCOPED_TRACE("the tracks end unevenly at stop: the longer one is kept whole");
        MixRun run;
        const Track tb = tone(880, 0.5, 1);
        run.a->feed(ta, 0, size_t(kRate) / 2);
        run.b->m_atStop = [&] { run.b->feed(tb, 0, tb.size() / 2); };
        run.mix.stop();
        EXPECT_EQ(run.out.size(), tb.size());
        EXPECT_EQ(tail(run.out, 0.5), tail(tb, 0.5));
    }
}

} // namespace
