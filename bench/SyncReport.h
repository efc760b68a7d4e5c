#pragma once

#include "AvSyncBeacon.h"

#include <string>

// The sync figures of one recorded file, printed for its run as "run RUN WHO: av_offset_ms=...";
// false when no flash could be paired with a burst at both ends of the file. `startedUs`,
// `gapsAreRepeats` and `roughStart` as for AvSyncBeacon::measure.
bool syncFigures(const AvSyncBeacon &beacon, const std::string &file, double seconds,
                 long long startedUs, bool gapsAreRepeats, const char *who, int run,
                 audiotest::SyncFigures &out, bool roughStart = false);
// Keeps in `worst` the worst of each figure over the runs.
void keepWorst(audiotest::SyncFigures &worst, const audiotest::SyncFigures &f);
