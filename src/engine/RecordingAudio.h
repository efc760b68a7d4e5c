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
//  - a device that vanishes is reported once through `lost` and the track goes on as silence;
//    one that comes back is reported through the restored handler and its sound follows again
//    in the track, in place.
class RecordingAudio {
public:
    struct Format {
        int sampleRate = 44100;
        int channels = 2;
    };
    using Deliver = std::function<void(const int16_t *samples, int frames)>;
    using Lost = std::function<void(const QString &reason)>;
    using Restored = std::function<void(const QString &message)>;

    virtual ~RecordingAudio() = default;
    virtual Format format() const = 0;
    // Called on the engine's control thread a few seconds before start() (the countdown), so
    // that the source is open and its sound flowing when the clock starts: a source the server
    // suspended when idle takes a while to run again. What it captures before start() is held
    // (the last moments only) and the part after the clock's start goes into the track.
    // Optional: start() opens a source that was not prepared.
    virtual void prepare() {}
    // Called before start(); `restored` is then called on the sound thread when a lost source
    // is recording again.
    virtual void setRestored(Restored restored) { (void)restored; }
    // Called on the engine's control thread before the first video frame; `deliver` and
    // `lost` are then called on the sound thread until stop() returns.
    virtual bool start(const RecordingClock &clock, Deliver deliver, Lost lost) = 0;
    virtual void stop() = 0;
};
