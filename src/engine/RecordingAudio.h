#pragma once

#include "RecordingClock.h"

#include <QString>
#include <cstdint>
#include <functional>

// The seam between sound capture and the recording pipeline: the sound of one recording as a
// continuous track of interleaved signed 16-bit samples aligned to the recording clock.
// Contract for implementations:
//  - the track's first sample is at media time 0; each delivered block starts exactly where
//    the previous one ended (no gaps, no overlaps);
//  - while the clock is paused nothing is delivered and what the device captures is dropped;
//  - the delivered sample count stays within 40 ms of the clock's media time (the device's
//    clock drift is corrected by inserting or dropping samples, or by resampling);
//  - a device that vanishes is reported once through `lost` and the track goes on as silence.
class RecordingAudio {
public:
    struct Format {
        int sampleRate = 44100;
        int channels = 2;
    };
    using Deliver = std::function<void(const int16_t *samples, int frames)>;
    using Lost = std::function<void(const QString &reason)>;

    virtual ~RecordingAudio() = default;
    virtual Format format() const = 0;
    // Called on the engine's control thread before the first video frame; `deliver` and
    // `lost` are then called on the sound thread until stop() returns.
    virtual bool start(const RecordingClock &clock, Deliver deliver, Lost lost) = 0;
    virtual void stop() = 0;
};
