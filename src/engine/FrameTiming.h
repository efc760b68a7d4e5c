#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>

// The constant-rate grid of a recording: frame slot n starts at media time n / fps. Frame pts are
// slot numbers (time base 1 / fps), computed here and nowhere else.
struct FrameGrid {
    int64_t num = 20, den = 1; // frames per second = num / den

    static FrameGrid forRate(double fps) {
        if (!(fps > 0))
            fps = 20;
        FrameGrid g;
        g.num = std::llround(fps * 1000);
        g.den = 1000;
        const int64_t k = std::gcd(g.num, g.den);
        g.num /= k;
        g.den /= k;
        return g;
    }
    // The slot a media moment falls in (floor); moments before 0 belong to slot 0.
    int64_t slotAt(int64_t mediaUs) const {
        if (mediaUs <= 0)
            return 0;
        return (mediaUs * num) / (den * 1000000);
    }
    // The first media microsecond that belongs to `slot` (ceil).
    int64_t slotStartUs(int64_t slot) const {
        const int64_t n = slot * den * 1000000;
        return (n + num - 1) / num;
    }
    int64_t periodUs() const { return den * 1000000 / num; }
    // When slot `slot`'s picture is taken: the middle of the slot (ceil). A picture stands for
    // its whole slot, so taking it in the middle keeps what it shows within half a period of
    // the sound, where taking it at the start would show everything up to a period late.
    int64_t captureUs(int64_t slot) const {
        const int64_t n = (2 * slot + 1) * den * 1000000;
        return (n + 2 * num - 1) / (2 * num);
    }
    // The slot of a picture taken at `mediaUs`: the last whose capture moment is not after it.
    int64_t slotCapturedAt(int64_t mediaUs) const {
        const int64_t x = 2 * mediaUs * num - den * 1000000;
        return x <= 0 ? 0 : x / (2 * den * 1000000);
    }
    // The slot of a picture taken at `mediaUs` by a stream thread whose next slot to fill is
    // `next`: a thread that comes late still files the picture in `next` while that slot's
    // capture window lasts (up to the next slot's capture moment); only past it do slots go
    // empty. Never a slot before `next`; the caller asks once `next`'s capture moment has come,
    // so no picture lands in a slot whose capture moment is after it (ahead of its sound).
    int64_t slotForPicture(int64_t next, int64_t mediaUs) const {
        const int64_t s = slotCapturedAt(mediaUs);
        return s > next ? s : next;
    }
};
