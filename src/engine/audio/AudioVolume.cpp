/*
 * Converts between the engine's integer scales and PulseAudio volumes, keeping no state; sending a
 * result to the server is left to the caller. Invalid volumes read as 0 and come back unchanged
 * from the setters.
 */
#include "AudioVolume.h"

#include <algorithm>
#include <cmath>

namespace AudioVolume {

int level(const pa_cvolume &volume) {
    if (!pa_cvolume_valid(&volume))
        return 0;
    const uint64_t v = pa_cvolume_max(&volume);
    return int(
        std::min<uint64_t>(kMaxLevel, (v * kMaxLevel + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
}

pa_cvolume withLevel(pa_cvolume volume, int level) {
    level = std::clamp(level, 0, kMaxLevel);
    // Rounding in both directions lets a level survive the round trip: 32768 becomes volume 32769,
    // which level() reads as 32768.
    const auto target = pa_volume_t((uint64_t(level) * PA_VOLUME_NORM + kMaxLevel / 2) / kMaxLevel);
    if (!pa_cvolume_valid(&volume))
        return volume;
    // With every channel at zero there are no proportions to scale, so all get the target;
    // AudioControl's applyLevel() then puts the balance back.
    if (pa_cvolume_max(&volume) == PA_VOLUME_MUTED)
        pa_cvolume_set(&volume, volume.channels, target);
    else
        pa_cvolume_scale(&volume, target);
    return volume;
}

int balance(const pa_cvolume &volume, const pa_channel_map &map) {
    if (!pa_cvolume_valid(&volume) || !pa_channel_map_valid(&map) ||
        volume.channels != map.channels || !pa_channel_map_can_balance(&map))
        return 0;
    const float b = pa_cvolume_get_balance(&volume, &map);
    // Full right gives 32768, one past the range, hence the clamp.
    return std::clamp(int(std::lround(b * 32768.0f)), -32768, 32767);
}

pa_cvolume withBalance(pa_cvolume volume, const pa_channel_map &map, int balance) {
    if (!pa_cvolume_valid(&volume) || !pa_channel_map_valid(&map) ||
        volume.channels != map.channels || !pa_channel_map_can_balance(&map))
        return volume;
    const float b = std::clamp(float(balance) / 32768.0f, -1.0f, 1.0f);
    pa_cvolume_set_balance(&volume, &map, b);
    return volume;
}

} // namespace AudioVolume
