#include "SoundLimiter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kFullScale = 32767.0f;
// Where the limiter takes over: -1 dB leaves the knee room to round off the onsets.
constexpr float kThreshold = 0.89f * kFullScale;
constexpr float kKneeWidth = kFullScale - kThreshold;
// Time constants: fast enough down that only the first millisecond of an onset reaches the
// knee, slow enough up that the gain does not follow each wave of a low note (distortion).
constexpr float kAttackSeconds = 0.001f;
constexpr float kReleaseSeconds = 0.150f;

float coefficient(float seconds, int rate) {
    return 1.0f - std::exp(-1.0f / (seconds * float(std::max(1, rate))));
}

// Identity up to the threshold; above it a curve that keeps rising but never reaches full scale.
// Its slope stays above one step per input unit for any sum of two 16-bit tracks, so distinct
// inputs stay distinct after rounding: no plateau.
int16_t knee(float x) {
    const float m = std::fabs(x);
    if (m <= kThreshold)
        return int16_t(std::lrint(x));
    const float over = (m - kThreshold) / kKneeWidth;
    const float y = kThreshold + kKneeWidth * over / (1.0f + over);
    return int16_t(std::lrint(x < 0 ? -y : y));
}
} // namespace

SoundLimiter::SoundLimiter(int sampleRate, int channels)
    : m_channels(std::max(1, channels)), m_attack(coefficient(kAttackSeconds, sampleRate)),
      m_release(coefficient(kReleaseSeconds, sampleRate)) {}

void SoundLimiter::mix(const int16_t *a, const int16_t *b, int16_t *out, int frames) {
    float sum[8];
    const int channels = std::min(m_channels, 8);
    for (int f = 0; f < frames; ++f) {
        const int at = f * m_channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c) {
            sum[c] = float(a[at + c]) + (b ? float(b[at + c]) : 0.0f);
            peak = std::max(peak, std::fabs(sum[c]));
        }
        // Peak envelope: up fast, down slowly; the gain brings the envelope to the threshold.
        m_envelope += (peak - m_envelope) * (peak > m_envelope ? m_attack : m_release);
        const float target = m_envelope > kThreshold ? kThreshold / m_envelope : 1.0f;
        m_gain = target;
        if (m_gain >= 1.0f) {
            for (int c = 0; c < channels; ++c)
                out[at + c] = knee(sum[c]);
        } else {
            for (int c = 0; c < channels; ++c)
                out[at + c] = knee(sum[c] * m_gain);
        }
        for (int c = channels; c < m_channels; ++c) // layouts beyond 8 channels: plain sum
            out[at + c] = knee(float(a[at + c]) + (b ? float(b[at + c]) : 0.0f));
    }
}

std::vector<int16_t> mixWithLimiter(const std::vector<int16_t> &a, const std::vector<int16_t> &b,
                                    int sampleRate, int channels) {
    const size_t n = std::min(a.size(), b.size());
    std::vector<int16_t> out(n);
    SoundLimiter limiter(sampleRate, channels);
    limiter.mix(a.data(), b.data(), out.data(), int(n / size_t(std::max(1, channels))));
    return out;
}
