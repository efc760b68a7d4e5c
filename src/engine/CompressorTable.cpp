/*
 * Holds the fixed tables of video and audio encoders and picks entries from them to suit an output
 * container. The known lists are narrowed by looking up each encoder in FFmpeg, and the index and
 * name functions work on whichever list they are given. A file name becomes an FFmpeg muxer name,
 * which containerCarries tests against an encoder; the MP4 and MKV recommendations, the check
 * after a format change and the carried names rest on that test. An index has meaning only for the
 * list it was computed from.
 */
#include "CompressorTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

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
        // new entries go last: the settings store indexes into this order
        {"Opus", "libopus", false},
    };
    return list;
}

// Keeps the table order but closes the gaps, so positions can differ from the known list: without
// libx264, wmv1 moves from 4 to 3.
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

// Returns 0 for an empty list too, so a caller must check for entries before indexing with the
// result.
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
    if (lower.endsWith(QLatin1String(".mp4")))
        return "mp4";
    if (lower.endsWith(QLatin1String(".mkv")))
        return "matroska";
    return "avi";
}

QString containerDisplayName(const char *container) {
    if (std::strcmp(container, "asf") == 0)
        return QStringLiteral("WMV");
    if (std::strcmp(container, "matroska") == 0)
        return QStringLiteral("MKV");
    return QString::fromLatin1(container).toUpper();
}

bool containerCarries(const char *container, const char *encoder) {
    const AVOutputFormat *format = av_guess_format(container, nullptr, nullptr);
    const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
    if (!format || !codec)
        return false;
    // Compares the codec id rather than the encoder name, so every Opus encoder is refused, not
    // only libopus.
    if (std::strcmp(container, "mp4") == 0 && codec->id == AV_CODEC_ID_OPUS)
        return false;
    // The query can also return a negative error when the muxer cannot tell; comparing with 1
    // counts that as not carried.
    return avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

int recommendedIndexFor(const std::vector<CompressorEntry> &list, const char *container) {
    const bool modern =
        std::strcmp(container, "mp4") == 0 || std::strcmp(container, "matroska") == 0;
    if (!modern)
        return recommendedIndex(list);
    // Best first: what the container is usually shared with.
    const char *const video[] = {"libx264", "", "mpeg4"}; // "" = any other H.264 encoder
    const char *const audio[] = {"aac", "libopus", "libmp3lame"};
    const bool isVideo = !list.empty() && list.front().video;
    // The wish list is the outer loop, so preference beats list position: in the full audio table
    // AAC at 4 wins over LAME at 0 for MP4. Both arrays need the same length, or the conditional
    // yields a plain pointer that the loop cannot iterate.
    for (const char *want : isVideo ? video : audio) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!containerCarries(container, list[i].encoder))
                continue;
            const AVCodec *codec = avcodec_find_encoder_by_name(list[i].encoder);
            if (*want ? std::strcmp(list[i].encoder, want) == 0
                      : codec && codec->id == AV_CODEC_ID_H264)
                return int(i);
        }
    }
    // None of the preferred encoders fits, so the first entry the container carries is taken.
    for (size_t i = 0; i < list.size(); ++i)
        if (containerCarries(container, list[i].encoder))
            return int(i);
    return -1;
}

int compressorForContainer(const std::vector<CompressorEntry> &list, int current,
                           const char *container) {
    // The range test must come before the lookup; a `current` of -1, or of 5 in a list of 3, goes
    // straight to the recommendation.
    if (current >= 0 && current < int(list.size()) &&
        containerCarries(container, list[size_t(current)].encoder))
        return current;
    const int recommended = recommendedIndexFor(list, container);
    return recommended >= 0 ? recommended : current;
}

QStringList carriedNames(const std::vector<CompressorEntry> &list, const char *container) {
    QStringList names;
    for (const auto &e : list)
        if (containerCarries(container, e.encoder))
            names << QString::fromLatin1(e.displayName);
    return names;
}
