#pragma once

// FFmpeg's own log lines ("clipping 3 dct coefficients", "Past duration too large") are
// written for FFmpeg's developers, not for our users: they stay off stderr. Failures reach the
// user in the engine's own words through its return values and error signals. A developer
// who wants them sets CAPTURO_FFMPEG_LOG=1 (or a level name: error, warning, info, verbose,
// debug) in the environment. Called by the engine once; safe to call again.
void quietFfmpegLog();
