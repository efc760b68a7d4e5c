/*
 * Keeps the selectable capture formats in one fixed table; a row's position is the index that
 * names() lists and at() takes, so moving rows changes what a stored index means.
 */
#include "AudioFormats.h"

#include <QStringList>
#include <iterator>

namespace {
struct Entry {
    int rate;
    int channels;
};
// CD rate first (the default); the rates every audio compressor we offer accepts.
constexpr Entry kFormats[] = {
    {44100, 2}, {44100, 1}, {48000, 2}, {48000, 1}, {32000, 2}, {32000, 1}, {22050, 2},
    {22050, 1}, {16000, 2}, {16000, 1}, {11025, 2}, {11025, 1}, {8000, 2},  {8000, 1},
};
} // namespace

namespace AudioFormats {

int count() {
    return int(std::size(kFormats));
}

QString names() {
    QStringList lines;
    for (const Entry &e : kFormats)
        lines << QStringLiteral("%1 Hz, 16 Bit, %2")
                     .arg(e.rate)
                     .arg(e.channels == 2 ? QStringLiteral("Stereo") : QStringLiteral("Mono"));
    return lines.join(QLatin1Char('\n'));
}

RecordingAudio::Format at(int index) {
    // An index outside the table, such as the -1 AudioControl keeps for an invalid choice, gives
    // row 0, 44100 Hz stereo.
    const Entry &e = index >= 0 && index < count() ? kFormats[index] : kFormats[0];
    return {e.rate, e.channels};
}

} // namespace AudioFormats
