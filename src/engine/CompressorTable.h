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

// ".avi" -> "avi", ".wmv"/".asf" -> "asf", case-insensitive; anything else -> "avi".
const char *containerForFileName(const QString &fileName);
