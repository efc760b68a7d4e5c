#include "EncoderSettings.h"

#include <algorithm>
#include <cmath>

static bool isX264(const QString &e) {
    return e == QLatin1String("libx264");
}
static bool isLossless(const QString &e) {
    return e == QLatin1String("ffv1") || e == QLatin1String("rawvideo") ||
           e == QLatin1String("utvideo");
}

VideoEncoderSettings defaultVideoSettings(const QString &encoder) {
    VideoEncoderSettings s;
    if (isX264(encoder)) {
        s.quality = 23;
        // ultrafast + zerolatency: the 2-core budget of the issue (0.24 CPU s per recorded s).
        s.preset = QStringLiteral("ultrafast");
    } else if (encoder == QLatin1String("mjpeg")) {
        s.quality = 4;
    }
    return s;
}

AudioEncoderSettings defaultAudioSettings(const QString &encoder) {
    AudioEncoderSettings s;
    if (encoder == QLatin1String("ac3"))
        s.bitrateKbps = 192;
    return s;
}

bool videoQualityRange(const QString &encoder, int &min, int &max) {
    if (isLossless(encoder))
        return false;
    if (isX264(encoder)) {
        min = 0;
        max = 51;
    } else {
        min = 2;
        max = 31;
    }
    return true;
}

bool videoHasRateControl(const QString &encoder) {
    return !isLossless(encoder);
}
bool audioHasBitrate(const QString &encoder) {
    return encoder != QLatin1String("pcm_s16le");
}

int videoEncoderThreads(const QString &encoder, bool sliceThreads, int requested, unsigned cores,
                        int64_t pixels) {
    if (requested > 0)
        return requested;
    if (!isX264(encoder) && !sliceThreads)
        return 1;
    // Each thread codes one band of the frame, so the frame is done when the slowest band is.
    // Above 1080p the stream thread takes a good part of a core: with one band a core, the band
    // on that core comes last (4K on 2 cores: 34-59 of 300 slots lost), with two a core the
    // bands even out (3-10). At least 2: on one core a second thread costs nothing measurable;
    // at most 4, as more slices cost compression.
    const int perCore = pixels > int64_t(1920) * 1080 ? 2 : 1;
    return std::clamp(int(cores) * perCore, 2, 4);
}

QStringList ffmpegVideoArgs(const QString &encoder, const VideoEncoderSettings &s, double fps) {
    QStringList a{QStringLiteral("-c:v"), encoder};
    const int gop = std::max(1, int(std::lround(s.keyFrameSeconds * fps)));
    if (videoHasRateControl(encoder)) {
        if (s.useBitrate)
            a << QStringLiteral("-b:v") << QStringLiteral("%1k").arg(s.bitrateKbps);
        else if (isX264(encoder))
            a << QStringLiteral("-crf") << QString::number(s.quality);
        else
            a << QStringLiteral("-q:v") << QString::number(s.quality);
        a << QStringLiteral("-g") << QString::number(gop);
    }
    if (isX264(encoder))
        a << QStringLiteral("-preset")
          << (s.preset.isEmpty() ? QStringLiteral("ultrafast") : s.preset)
          << QStringLiteral("-tune") << QStringLiteral("zerolatency");
    if (encoder == QLatin1String("mjpeg"))
        a << QStringLiteral("-pix_fmt") << QStringLiteral("yuvj420p");
    else if (encoder == QLatin1String("ffv1"))
        a << QStringLiteral("-pix_fmt") << QStringLiteral("bgr0");
    else if (encoder == QLatin1String("rawvideo"))
        a << QStringLiteral("-pix_fmt") << QStringLiteral("bgr24");
    else
        a << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    return a;
}
