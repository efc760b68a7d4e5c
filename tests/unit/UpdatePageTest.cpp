// Reading the product page and deciding what the update check tells the user.
#include "UpdatePage.h"

#include <gtest/gtest.h>

using namespace UpdatePage;

namespace {

// The blank before the tag belongs to the marker that parse() looks for, so it must stay; one case
// below drops it and finds nothing.
const QByteArray Release = " <div class=\"product-release\">June-20-2015</div>\n";

// A result needs both texts. A page with a good release line but no usable version gives no result
// at all, and so does the reverse.
TEST(UpdatePage, VersionAndReleaseAreReadBetweenTheirMarkersLineByLine) {
    struct Case {
        const char *name;
        QByteArray page;
        bool found;
        const char *version;
        const char *release;
    };
    // In the second case the text between the markers is " \t1.0.2 \r", which trims to "1.0.2".
    // Where the text trims to nothing the line does not count as a find, so the search goes on to
    // V2.0; a non-empty V1.1 ends it, and V9.9 is ignored.
    const Case cases[] = {
        {"plain", "<p>\n<div class=\"product-version\">V1.0.2</div>\n" + Release, true, "1.0.2",
         "June-20-2015"},
        {"closing > after the end marker, blanks and tabs trimmed",
         "  <div class=\"product-version\">V \t1.0.2 \r</div>\r\n" + Release, true, "1.0.2",
         "June-20-2015"},
        {"no V after the tag: nothing on that line",
         "<div class=\"product-version\">1.0.2</div>\n" + Release, false, "", ""},
        {"the release tag without its leading blank is not found",
         "<div class=\"product-version\">V1.0.2</div>\n<div class=\"product-release\">June</div>\n",
         false, "", ""},
        {"tag and </div on different lines",
         "<div class=\"product-version\">V1.0.2\n</div>\n" + Release, false, "", ""},
        {"letter case of the markers must match",
         "<DIV class=\"product-version\">V1.0.2</DIV>\n" + Release, false, "", ""},
        {"an empty text lets a later line win",
         "<div class=\"product-version\">V </div>\n<div class=\"product-version\">V2.0</div>\n" +
             Release,
         true, "2.0", "June-20-2015"},
        {"the first non-empty line wins",
         "<div class=\"product-version\">V1.1</div>\n<div class=\"product-version\">V9.9</div>\n" +
             Release,
         true, "1.1", "June-20-2015"},
        {"both on one line", "<div class=\"product-version\">V3</div>" + Release, true, "3",
         "June-20-2015"},
        {"empty page", "", false, "", ""},
    };
    for (const Case &c : cases) {
        const auto latest = parse(c.page);
        // ASSERT stops the test on a mismatch; the check below keeps the optional from being read
        // when nothing was expected.
        ASSERT_EQ(latest.has_value(), c.found) << c.name;
        if (latest) {
            EXPECT_EQ(latest->version, QString::fromLatin1(c.version)) << c.name;
            EXPECT_EQ(latest->release, QString::fromLatin1(c.release)) << c.name;
        }
    }
}

// The end marker is searched for only after the start. In "a]x[b" the start is at index 3 and the
// only "]" is at index 1, so the result is empty. An empty text and a missing marker look the same
// to the caller.
TEST(UpdatePage, TextBetweenTakesTheFirstStartAndTheEndAfterIt) {
    EXPECT_EQ(textBetween("a[x]b[y]", "[", "]"), "x");
    EXPECT_EQ(textBetween("a]x[b", "[", "]"), "");
    EXPECT_EQ(textBetween("[]", "[", "]"), "");
    EXPECT_EQ(textBetween("no marker", "[", "]"), "");
}

// The result is exactly -1, 0 or 1, or no value when either text is not made purely of digit
// groups joined by dots.
TEST(UpdatePage, VersionsCompareAsDottedNumbers) {
    struct Case {
        const char *a, *b;
        std::optional<int> order;
    };
    // A part missing at the end counts as 0, but an empty part, as in "1..0" or "1.0.", makes the
    // whole text unreadable. Leading zeros carry no weight, so "01.000.01" equals "1.0.1". The
    // 21-digit pair exceeds 64 bits and differs only in its last digit, so a comparison that
    // overflowed or rounded would get it wrong.
    for (const Case &c : {
             Case{"1.0.1", "1.0.1", 0},
             Case{"1.0.2", "1.0.1", 1},
             Case{"1.0.0", "1.0.1", -1},
             Case{"1.0.10", "1.0.9", 1}, // numbers, not letters
             Case{"1.0", "1.0.0", 0},    // a missing part is 0
             Case{"1.0.1.1", "1.0.1", 1},
             Case{"01.000.01", "1.0.1", 0},
             Case{"2", "1.9.9", 1},
             Case{"123456789012345678901", "123456789012345678900", 1}, // no overflow
             Case{"1.0.x", "1.0.1", std::nullopt},
             Case{"1..0", "1.0.1", std::nullopt},
             Case{"1.0.", "1.0.1", std::nullopt},
             Case{"", "1.0.1", std::nullopt},
             Case{"V1.0.2", "1.0.1", std::nullopt},
             Case{"1.0 beta", "1.0.1", std::nullopt},
             Case{"-1.0", "1.0.1", std::nullopt},
         })
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
            << c.a << " vs " << c.b;
}

// 1.0.1 stands as the running version in every call. A quiet check turns each outcome except a
// newer version into Nothing, including errors and unreadable versions.
TEST(UpdatePage, OnlyAHigherVersionIsNewAndTheQuietCheckSpeaksOnlyThen) {
    struct Case {
        bool success;
        const char *latest;
        bool interactive;
        Outcome outcome;
    };
    // "1.0.2b" must not be cut down to 1.0.2, which would announce a new version. "0.9" is older
    // because its first part, 0, is below 1.
    for (const Case &c : {
             Case{true, "1.0.2", true, Outcome::NewVersion},
             Case{true, "1.0.1", true, Outcome::LatestVersion},
             Case{true, "1.0.0", true, Outcome::LatestVersion},
             Case{true, "1.0.x", true, Outcome::NotUnderstood}, // read, not a network error
             Case{true, "1.0.2b", true, Outcome::NotUnderstood},
             Case{false, "", true, Outcome::Error},
             Case{true, "1.0.2", false, Outcome::NewVersion},
             Case{true, "1.0.1", false, Outcome::Nothing},
             Case{true, "0.9", false, Outcome::Nothing},
             Case{true, "1.0.x", false, Outcome::Nothing},
             Case{false, "", false, Outcome::Nothing},
         })
        EXPECT_EQ(outcome(c.success, QString::fromLatin1(c.latest), "1.0.1", c.interactive),
                  c.outcome)
            << c.latest << (c.success ? " found" : " failed")
            << (c.interactive ? " interactive" : " quiet");
}

// What the page says reaches our windows without reordering marks and at a length the screen
// can show; the failure becomes a sentence under the error message.
TEST(UpdatePageDisplay, TextLosesReorderingMarksAndIsShortenedInTheMiddle) {
    // The marks are removed, not replaced, so the visible characters close up: "1.0", a mark, ".2"
    // and two more marks become "1.0.2".
    EXPECT_EQ(displayText(QString::fromUtf16(u"\u202EJune-20-2015\u202C"), 40), "June-20-2015");
    EXPECT_EQ(displayText(QString::fromUtf16(u"1.0\u2066.2\u2069\u200F"), 40), "1.0.2");
    // 900002 characters come down to exactly 40 with the ellipsis counted in, leaving 39 from the
    // two ends. The distinct first and last digits show that both ends survive.
    const QString shown = displayText("1" + QString(900000, '9') + "2", 40);
    EXPECT_EQ(shown.size(), 40);
    EXPECT_TRUE(shown.startsWith("19") && shown.endsWith("92") && shown.contains(QChar(0x2026)));
    EXPECT_EQ(displayText("1.0.2", 40), "1.0.2");
    // The first letter is raised and a full stop added; an empty reason stays empty instead of
    // becoming a lone full stop.
    EXPECT_EQ(failureSentence("the site's certificate could not be verified"),
              "The site's certificate could not be verified.");
    EXPECT_EQ(failureSentence(""), "");
}

} // namespace
