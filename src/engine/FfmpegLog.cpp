/*
 * Sets FFmpeg's process-wide log level from an environment variable, silencing it when that is
 * unset, empty or "0".
 */
#include "FfmpegLog.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

void quietFfmpegLog() {
    const char *wanted = std::getenv("CAPTURO_FFMPEG_LOG");
    if (!wanted || !*wanted || std::strcmp(wanted, "0") == 0) {
        av_log_set_level(AV_LOG_QUIET);
        return;
    }
    const struct {
        const char *name;
        int level;
    } levels[] = {{"error", AV_LOG_ERROR},
                  {"warning", AV_LOG_WARNING},
                  {"info", AV_LOG_INFO},
                  {"verbose", AV_LOG_VERBOSE},
                  {"debug", AV_LOG_DEBUG}};
    // Stays in force for values outside the table, such as "1"; names match by exact case, so
    // "Debug" also gives info.
    int level = AV_LOG_INFO;
    for (const auto &l : levels)
        if (std::strcmp(wanted, l.name) == 0)
            level = l.level;
    av_log_set_level(level);
}
