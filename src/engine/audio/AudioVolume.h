#pragma once

// The engine's input level (0..65535) and balance (-32768..32767) on a source's volume as the
// sound server holds it, so the system mixer shows the same. Private to the sound code.
//  - level: the loudest channel, linear in the volume value, 65535 <-> PA_VOLUME_NORM (100 %);
//    volumes above 100 % read as 65535.
//  - balance: the server's left/right balance, -1..1 scaled to -32768..32767; 0 for a channel
//    layout without left and right.

#include <pulse/volume.h>

namespace AudioVolume {

constexpr int kMaxLevel = 65535;

int level(const pa_cvolume &volume);
// `volume` with its loudest channel at `level`, the channels' proportions (balance) kept.
pa_cvolume withLevel(pa_cvolume volume, int level);
int balance(const pa_cvolume &volume, const pa_channel_map &map);
pa_cvolume withBalance(pa_cvolume volume, const pa_channel_map &map, int balance);

} // namespace AudioVolume
