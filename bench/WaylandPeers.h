#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

#include <string>
#include <vector>

// The command lines of the peers that capturo-bench --wayland runs beside the engine, encoding
// as the engine does. `ffmpegArgs` is the engine's encoding in ffmpeg's options
// (ffmpegVideoArgs: -c:v, -crf or -q:v or -b:v, -g, -preset, -tune, -pix_fmt); `area` the
// recorded part of an output of size `output`.

// wf-recorder (wlroots screencopy): the codec and its options as -c and -p, the area as -g.
std::vector<std::string> wfRecorderArgs(const QStringList &ffmpegArgs, const QRect &area,
                                        const QSize &output, const std::string &file);

// The elements after `pipewiresrc` of a gst-launch-1.0 pipeline: the stream at a constant `fps`,
// cropped to the area, encoded (x264enc for libx264, FFmpeg's own encoders as avenc_NAME) and
// muxed by the file's extension (avi, mp4, else Matroska). Empty when GStreamer has no such
// encoder.
std::vector<std::string> gstPipeline(const QStringList &ffmpegArgs, double fps, const QRect &area,
                                     const QSize &output, const std::string &file);
