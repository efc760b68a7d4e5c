#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The compressors the engine offers, under names users recognise, limited to what this FFmpeg
// build has. The order is the engine's list order (the settings store indexes into it).
struct CompressorEntry {
    const char *displayName;
    const char *encoder; // FFmpeg encoder name
    bool video;
};

// Every entry the engine knows, available or not, in list order.
const std::vector<CompressorEntry> &knownVideoCompressors();
const std::vector<CompressorEntry> &knownAudioCompressors();
// The entries whose encoder this FFmpeg build has.
std::vector<CompressorEntry> availableVideoCompressors();
std::vector<CompressorEntry> availableAudioCompressors();
// One name a line, as GetVideoCompressors / GetAudioCompressors give them.
QString compressorNames(const std::vector<CompressorEntry> &list);
// Index of the recommended entry in `list` (msmpeg4v2 for video, LAME for audio), or 0.
int recommendedIndex(const std::vector<CompressorEntry> &list);

// ".avi" -> "avi", ".wmv"/".asf" -> "asf", ".mp4" -> "mp4", ".mkv" -> "matroska",
// case-insensitive; anything else -> "avi".
const char *containerForFileName(const QString &fileName);
// The kind of file users know the container by: "AVI", "WMV", "MP4", "MKV".
QString containerDisplayName(const char *container);
// Whether files of `container` can carry what `encoder` produces. MP4 is held to what players
// and browsers open: no Opus there (MKV carries it).
bool containerCarries(const char *container, const char *encoder);
// Index in `list` of the entry recommended for `container`: for AVI and WMV as
// recommendedIndex; for MP4 and MKV H.264 (libx264, else another H.264 encoder in the list,
// else MPEG-4) and AAC. -1 when the list has nothing the container carries.
int recommendedIndexFor(const std::vector<CompressorEntry> &list, const char *container);
// After the output format changed to `container`: `current` stays when the container carries
// it, else the entry recommended for the container (or `current` when there is none).
int compressorForContainer(const std::vector<CompressorEntry> &list, int current,
                           const char *container);
// The display names of the entries of `list` that `container` carries, in list order.
QStringList carriedNames(const std::vector<CompressorEntry> &list, const char *container);
