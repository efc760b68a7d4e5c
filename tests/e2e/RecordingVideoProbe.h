#pragma once

#include <QImage>
#include <QString>
#include <functional>

// What a recorded file holds, read back with FFmpeg's libraries.
struct RecordingVideoInfo {
    bool opened = false;
    int width = 0;
    int height = 0;
    double durationSeconds = 0; // from the last decoded frame's time stamp
    int frames = 0; // frame slots as a player shows them (repeats of a still screen included)
};

// Decodes every video frame of `path`; `perFrame` (optional) sees each as an RGB32 image.
RecordingVideoInfo probeRecording(const QString &path,
                                  const std::function<void(const QImage &)> &perFrame = {});
