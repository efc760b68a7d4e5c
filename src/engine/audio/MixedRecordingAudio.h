#pragma once

// The sound track of a recording made of two sources mixed into one. Private to the sound code;
// the pipeline sees only RecordingAudio.

#include "../RecordingAudio.h"
#include "SoundLimiter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Each source delivers its own continuous track on the recording clock (its own capture
// thread, stamps and aligner), so frame n of either track belongs at the same media time: the
// mix is a sum of equal indexes, limited (SoundLimiter). Whichever source's thread completes a
// stretch that both tracks hold mixes it and hands it on; no thread of its own.
//  - A source that vanishes goes on as silence (its own contract), so the mix goes on.
//  - A track that runs more than kMaxLeadSeconds ahead of the other (a source that stopped
//    delivering altogether) is mixed with silence for the excess, so memory stays bounded and
//    the sound is not held back.
//  - The second source failing at start leaves the first alone, said on stderr; its loss later
//    in the recording is reported through `lost` like the first's.
//  - stop() stops both (each pads to where the clock stands), then mixes what is left, the
//    shorter padded with silence: nothing is delivered after it returns.
class MixedRecordingAudio : public RecordingAudio {
public:
    // Both sources must have the same format.
    MixedRecordingAudio(std::unique_ptr<RecordingAudio> first,
                        std::unique_ptr<RecordingAudio> second, QString secondLabel);
    ~MixedRecordingAudio() override;

    Format format() const override { return m_format; }
    void prepare() override;
    void setRestored(Restored restored) override;
    bool start(const RecordingClock &clock, Deliver deliver, Lost lost) override;
    void stop() override;

    // Steady microseconds spent mixing so far, and frames mixed (the cost of the mix alone).
    int64_t mixMicros() const { return m_mixUs; }
    int64_t framesMixed() const { return m_mixed; }

private:
    static constexpr int kMaxLeadSeconds = 3;
    void take(int which, const int16_t *samples, int frames);  // a source's thread
    void mixAvailable(bool final);                             // m_mutex held
    void hand(const int16_t *a, const int16_t *b, int frames); // m_mutex held

    std::unique_ptr<RecordingAudio> m_sources[2];
    const QString m_secondLabel;
    const Format m_format;

    std::mutex m_mutex;
    Deliver m_deliver;
    Lost m_lost;
    bool m_running = false;
    bool m_alone = false; // the second source is out: the first passes unchanged
    std::atomic<bool> m_secondStarting{false};
    QString m_secondFailure;
    std::vector<int16_t> m_pending[2]; // each track beyond what was mixed
    int64_t m_owed[2] = {0, 0};        // frames a track owes (already mixed as silence)
    std::vector<int16_t> m_out;
    SoundLimiter m_limiter;
    int64_t m_mixUs = 0;
    int64_t m_mixed = 0;
};
