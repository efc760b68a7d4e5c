#pragma once

#include <cstdint>

// Timing rules of the screen-sharing streams, kept apart so unit tests can call them. Times are
// steady-clock microseconds (the recording clock's base).

// The time a frame shows, from its buffer's stamp (`ptsNs`, the compositor's CLOCK_MONOTONIC
// nanoseconds, 0 or negative: none) seen on arrival at `arrivalUs`. -1 when the stamp is
// absent or cannot be on this clock (after the arrival, or implausibly old).
int64_t streamFrameTimeUs(int64_t ptsNs, int64_t arrivalUs);

// How long after the compositor made a frame the screen shows it: one refresh of the output,
// from the stream's largest frame rate (`num` / `den`, the output's refresh or the portal's cap);
// 0 when the stream names none. The compositor stamps a frame when it composes it, and the
// output presents it at its next refresh: a picture filed at its stamp would stand in the file
// a refresh before the moment it was seen, ahead of its sound.
int64_t streamRefreshUs(int num, int den);

// Which of `count` frames (times oldest first, -1: unknown) shows the screen at `momentUs`: the
// latest whose time is not after it, so no picture is filed ahead of its sound. A frame of
// unknown time counts as shown when it came (the newest wins). -1 when every frame is newer.
int pickStreamFrame(const int64_t *timesUs, int count, int64_t momentUs);

// Whether a frame showing a moment up to `momentUs` may still be on its way: the newest frame
// here shows `newestUs` (-1: frames carry no time, nothing to wait for) and the compositor
// makes frames no closer than `gapUs` apart (0: unknown).
bool streamFrameMayCome(int64_t newestUs, int64_t gapUs, int64_t momentUs);

// The slot's length from the last gaps between the stream thread's questions (`count` of
// them, 0: unknown): their median, as a thread that woke late asks again sooner once, and
// one that skipped slots later.
int64_t streamSlotUs(const int64_t *gapsUs, int count);

// How long past its moment a grab waits for the frame of that moment to come: the usual delay
// from the compositor's stamp to the frame's arrival with a little room, but never more than
// half the slot (`slotUs`, 0: unknown), so the stream thread keeps its grid.
int64_t streamFrameWaitUs(int64_t arrivalDelayUs, int64_t slotUs);
