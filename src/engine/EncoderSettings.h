#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the compressor dialogs set and the next recording uses, per encoder.
struct VideoEncoderSettings {
    bool useBitrate = false; // false: constant quality
    int quality = 4;         // qscale 2..31 (lower is better) or, for H.264, CRF 0..51
    int bitrateKbps = 6000;  // when useBitrate
    int keyFrameSeconds = 2; // key-frame interval; a recovered file is seekable at this grain
    QString preset;          // H.264 only: x264 preset
    int threads = 0;         // encoder threads, 0 = the engine's choice for that encoder
};

struct AudioEncoderSettings {
    int bitrateKbps = 128; // ignored by PCM
};

VideoEncoderSettings defaultVideoSettings(const QString &encoder);
AudioEncoderSettings defaultAudioSettings(const QString &encoder);
// Quality range of the encoder's constant-quality mode: [min, max], and whether it has one.
bool videoQualityRange(const QString &encoder, int &min, int &max);
bool videoHasRateControl(const QString &encoder);
bool audioHasBitrate(const QString &encoder);
// Threads for `encoder` on a machine of `cores` coding frames of `pixels`: `requested` when the
// settings give it, else one a core (two a core above 1080p; at most 4) for libx264 and for
// encoders that code slices of a frame on threads (`sliceThreads`: MPEG-4, MJPEG, FFV1); 1 for
// the rest (MS-MPEG4, WMV have no threads).
int videoEncoderThreads(const QString &encoder, bool sliceThreads, int requested, unsigned cores,
                        int64_t pixels);
// The ffmpeg command-line options that give the same encoding (for the benchmark's
// side-by-side run with `ffmpeg -f x11grab`).
QStringList ffmpegVideoArgs(const QString &encoder, const VideoEncoderSettings &s, double fps);
