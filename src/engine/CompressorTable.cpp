#include "CompressorTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

const std::vector<CompressorEntry> &knownVideoCompressors() {
    static const std::vector<CompressorEntry> list = {
        {"Microsoft MPEG-4 Video Codec V2", "msmpeg4v2", true},
        {"MPEG-4 Video (DivX/Xvid compatible)", "mpeg4", true},
        {"Motion JPEG", "mjpeg", true},
        {"H.264 (x264)", "libx264", true},
        {"Windows Media Video 7", "wmv1", true},
        {"Windows Media Video 8", "wmv2", true},
        {"FFV1 Lossless Video", "ffv1", true},
        {"Uncompressed RGB 24-bit", "rawvideo", true},
    };
    return list;
}

const std::vector<CompressorEntry> &knownAudioCompressors() {
    static const std::vector<CompressorEntry> list = {
        {"LAME Audio Encoder", "libmp3lame", false},
        {"PCM 16-bit (uncompressed)", "pcm_s16le", false},
        {"Windows Media Audio 2", "wmav2", false},
        {"AC-3 (Dolby Digital)", "ac3", false},
        {"AAC", "aac", false},
    };
    return list;
}

static std::vector<CompressorEntry> available(const std::vector<CompressorEntry> &all) {
    std::vector<CompressorEntry> out;
    for (const auto &e : all)
        if (avcodec_find_encoder_by_name(e.encoder))
            out.push_back(e);
    return out;
}

std::vector<CompressorEntry> availableVideoCompressors() {
    return available(knownVideoCompressors());
}
std::vector<CompressorEntry> availableAudioCompressors() {
    return available(knownAudioCompressors());
}

QString compressorNames(const std::vector<CompressorEntry> &list) {
    QStringList names;
    for (const auto &e : list)
        names << QString::fromLatin1(e.displayName);
    return names.join(QLatin1Char('\n'));
}

int recommendedIndex(const std::vector<CompressorEntry> &list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const QString enc = QString::fromLatin1(list[i].encoder);
        if (enc == QLatin1String("msmpeg4v2") || enc == QLatin1String("libmp3lame"))
            return int(i);
    }
    return 0;
}

const char *containerForFileName(const QString &fileName) {
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".wmv")) || lower.endsWith(QLatin1String(".asf")))
        return "asf";
    return "avi";
}
