#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading the product page for the latest version and its release date, and deciding what
// the check tells the user. Plain rules; no network, no windows.
namespace UpdatePage {

// The page is read line by line; on each line the text between these markers is looked for.
inline constexpr char VersionStart[] = "<div class=\"product-version\">V";
inline constexpr char ReleaseStart[] = " <div class=\"product-release\">";
inline constexpr char MarkerEnd[] = "</div";

// The text between the first `start` on the line and the first `end` after it; empty when
// either is missing. Exact letter case.
QByteArray textBetween(const QByteArray &line, const QByteArray &start, const QByteArray &end);

// The first non-empty text between the markers, line by line, with blanks and control
// characters trimmed from both ends; empty when no line has one.
QString firstMarkedText(const QByteArray &page, const QByteArray &start, const QByteArray &end);

struct Latest {
    QString version; // without its "V"
    QString release;
};
// Both texts, or nothing when either is missing.
std::optional<Latest> parse(const QByteArray &page);

// Dotted decimal versions ("1.0.1", "2.10"): -1, 0 or 1 as `a` is lower, equal or higher;
// missing parts count as 0. Nothing when either text is not dotted numbers.
std::optional<int> compareVersions(const QString &a, const QString &b);

// What the end of a check shows.
enum class Outcome {
    Nothing,       // a quiet check that failed or found no newer version
    NewVersion,    // the result window, "A new version is available."
    LatestVersion, // the result window, "You are running the latest version."
    Error,         // "Check error, Please check your network connection."
    NotUnderstood, // the page was read, but its version is not dotted numbers
};
// `latest` is the found version (ignored when the download failed). A version that is not
// dotted numbers was read but not understood (a quiet check says nothing of it); only a
// higher version than ours is new.
Outcome outcome(bool success, const QString &latest, const QString &ours, bool interactive);

// Text from the page as our windows show it: without the characters that reorder or hide
// text (bidirectional overrides, embeddings, isolates and marks, other format characters) and
// shortened in the middle to `maxChars`.
QString displayText(const QString &text, int maxChars);

// The check's failure (a phrase such as "the site's certificate could not be verified") as a
// sentence under the error message.
QString failureSentence(const QString &failure);

} // namespace UpdatePage
