/*
 * Pulls a version and a release text out of a page's bytes and turns them into what the user is
 * told. The page is scanned line by line for marked text, and both texts must be found to give a
 * result. The version is compared part by part with ours; that order, the success flag and whether
 * the check is interactive choose the outcome. The functions share no state.
 */
#include "UpdatePage.h"

#include <QList>
#include <algorithm>

namespace UpdatePage {

QByteArray textBetween(const QByteArray &line, const QByteArray &start, const QByteArray &end) {
    const qsizetype from = line.indexOf(start);
    if (from < 0)
        return {};
    // The end marker is searched for only behind the start marker, so one that closes an earlier
    // element does not count.
    const qsizetype after = from + start.size();
    const qsizetype to = line.indexOf(end, after);
    if (to < 0)
        return {};
    return line.mid(after, to - after);
}

namespace {
// Blanks and control characters: everything up to and including the space.
QByteArray trimmed(const QByteArray &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed, and
    // accented letters at the ends would be trimmed.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// Digits only, at least one.
bool isNumber(const QString &part) {
    if (part.isEmpty())
        return false;
    for (const QChar ch : part)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

// Decimal numbers of any length, compared without converting them.
int compareNumbers(QString a, QString b) {
    // With leading zeros gone, a longer number is the larger one: "007" becomes "7" and is below
    // "10". One digit stays, so "000" is "0".
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a.remove(0, 1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
} // namespace

QString firstMarkedText(const QByteArray &page, const QByteArray &start, const QByteArray &end) {
    qsizetype from = 0;
    while (from < page.size()) {
        qsizetype to = page.indexOf('\n', from);
        if (to < 0)
            to = page.size();
        const QByteArray text = trimmed(textBetween(page.mid(from, to - from), start, end));
        if (!text.isEmpty())
            return QString::fromUtf8(text);
        from = to + 1;
    }
    return {};
}

std::optional<Latest> parse(const QByteArray &page) {
    Latest latest{firstMarkedText(page, VersionStart, MarkerEnd),
                  firstMarkedText(page, ReleaseStart, MarkerEnd)};
    if (latest.version.isEmpty() || latest.release.isEmpty())
        return std::nullopt;
    return latest;
}

std::optional<int> compareVersions(const QString &a, const QString &b) {
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Both texts are checked whole before any comparison, so "2.x" against "1.0" gives nothing
    // although the first parts differ. Empty parts, as in "1..2", fail too.
    for (const QStringList *parts : {&pa, &pb})
        for (const QString &p : *parts)
            if (!isNumber(p))
                return std::nullopt;
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa[i] : QStringLiteral("0");
        const QString y = i < pb.size() ? pb[i] : QStringLiteral("0");
        // The first differing part decides: "2.10" is above "2.9" since 10 > 9, while "1.0" and
        // "1.0.0" reach the final 0.
        if (const int c = compareNumbers(x, y))
            return c;
    }
    return 0;
}

Outcome outcome(bool success, const QString &latest, const QString &ours, bool interactive) {
    if (!success)
        return interactive ? Outcome::Error : Outcome::Nothing;
    const std::optional<int> order = compareVersions(latest, ours);
    if (!order)
        return interactive ? Outcome::NotUnderstood : Outcome::Nothing;
    // A quiet check reports a newer version too. The page's version was passed first, so a
    // positive order means it is higher.
    if (*order > 0)
        return Outcome::NewVersion;
    return interactive ? Outcome::LatestVersion : Outcome::Nothing;
}

QString displayText(const QString &text, int maxChars) {
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), maxChars + 1));
    for (const QChar c : text)
        if (c.category() != QChar::Other_Format && c.category() != QChar::Other_Control)
            shown += c;
    if (shown.size() <= maxChars)
        return shown;
    // The ellipsis takes one of the maxChars: for 10, that is 4 characters from the front, the
    // ellipsis and 5 from the back.
    const int head = (maxChars - 1) / 2;
    return shown.left(head) + QChar(0x2026) + shown.right(maxChars - 1 - head);
}

QString failureSentence(const QString &failure) {
    if (failure.isEmpty())
        return {};
    QString sentence = failure;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

} // namespace UpdatePage
