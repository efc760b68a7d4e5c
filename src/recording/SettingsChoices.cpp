/*
 * Matches saved selections against the lists now on offer, and builds the summary texts and line
 * lists. Both compressor choosers share one helper and differ only in their recommended names,
 * which are tried in order.
 */
#include "SettingsChoices.h"

#include <algorithm>

int findListItem(const QStringList &items, const QString &text) {
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int chooseListEntry(const QStringList &items, int storedIndex, const QString &storedName) {
    if (!storedName.isEmpty()) {
        // A name match overrides the index: with items A, B, C, index 1 and name "c" give 2.
        const int byName = findListItem(items, storedName);
        if (byName >= 0)
            return byName;
    }
    return storedIndex >= 0 && storedIndex < items.size() ? storedIndex : -1;
}

namespace {
int chooseCompressor(const QStringList &items, int storedIndex, const QString &storedName,
                     std::initializer_list<const char *> recommended) {
    if (storedIndex != -1 || !storedName.isEmpty()) {
        const int chosen = chooseListEntry(items, storedIndex, storedName);
        // A stored index other than -1 ends here even when nothing matched: index 7 in a list of
        // three with an unknown name gives -1, not a recommendation. Index -1 with an unknown name
        // goes on to the recommended entries.
        if (chosen >= 0 || storedIndex != -1)
            return chosen;
    }
    for (const char *name : recommended) {
        const int at = findListItem(items, QString::fromLatin1(name));
        if (at >= 0)
            return at;
    }
    return items.isEmpty() ? -1 : 0;
}
} // namespace

int chooseVideoCompressor(const QStringList &items, int storedIndex, const QString &storedName) {
    return chooseCompressor(items, storedIndex, storedName,
                            {"Microsoft MPEG-4 VKI Codec V2", "Microsoft MPEG-4 Video Codec V2"});
}

int chooseAudioCompressor(const QStringList &items, int storedIndex, const QString &storedName) {
    return chooseCompressor(items, storedIndex, storedName, {"LAME Audio Encoder"});
}

int limitFrameRate(int fps, int minimum, int maximum) {
    // std::clamp requires minimum not to exceed maximum.
    return std::clamp(fps, minimum, maximum);
}

QString videoSettingsSummary(const QString &format, const QString &video, const QString &audio) {
    return QStringLiteral("Record ") + format + QStringLiteral(" with ") + video +
           QStringLiteral(", ") + audio;
}

QString audioSettingsSummary(const QString &device, const QString &input) {
    return QStringLiteral("Record from ") + device + QStringLiteral(", ") + input;
}

QStringList splitLines(const QString &text) {
    // Splitting an empty string would give one empty item instead of none. Blank lines elsewhere
    // are kept, so positions in the list match line numbers.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}
