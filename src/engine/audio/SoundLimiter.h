#pragma once

#include <cstdint>
#include <vector>

// Sums two sound tracks into one without clipping. Private to the sound code.
//  - Below the threshold (about -1 dB of full scale) the sum passes unchanged: one source alone,
//    or two quiet ones, keep their level to the sample.
//  - Above it a gain reduction follows the sum's peak envelope, fast down (about 1 ms) and slow
//    back up (about 150 ms), so a loud passage is turned down as a whole rather than squared off.
//  - What still overshoots while the gain comes down (the first millisecond of a loud onset) goes
//    through a soft knee that approaches full scale without reaching it and without flattening:
//    no sample leaves the 16-bit range and no run of equal samples is cut at its top.
// The gain is taken from the loudest channel of each frame, so the stereo image stays put.
// Not thread-safe: one limiter per track, called by whoever serialises the track.
class SoundLimiter {
public:
    SoundLimiter(int sampleRate, int channels);

    // out[i] = limited a[i] + b[i] for `frames` interleaved frames; `b` may be null (silence).
    // `out` may be `a`.
    void mix(const int16_t *a, const int16_t *b, int16_t *out, int frames);

    // 1.0 while the track passes unchanged.
    float gain() const { return m_gain; }

private:
    const int m_channels;
    const float m_attack;  // share of the distance to the target covered per frame, going down
    const float m_release; // the same, going back up
    float m_envelope = 0;
    float m_gain = 1;
};

// The whole of two equally long interleaved tracks through a fresh limiter (tests, tools).
std::vector<int16_t> mixWithLimiter(const std::vector<int16_t> &a, const std::vector<int16_t> &b,
                                    int sampleRate, int channels);
