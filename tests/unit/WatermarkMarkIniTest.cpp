// Mark.ini: what is written reads back the same, older files read as they always did, and
// the load and save stop at a value that is not an integer.
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The order matters: the file stores a font as its index here, so "Beta Serif" is 1, and indexes
// outside 0 to 2 name no font.
const QStringList Fonts = {QStringLiteral("Alpha Sans"), QStringLiteral("Beta Serif"),
                           QStringLiteral("Gamma Mono")};

// The members initialise in declaration order, path from dir and ini from path, so they must not
// be reordered. Mark.ini does not exist until a test writes or saves it.
struct MarkFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Mark.ini"));
    IniFile ini{path};
    // Opening with WriteOnly truncates, so a call replaces the whole file and no key from an
    // earlier step survives.
    void write(const char *text) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Works on a copy of the start state, whose values show through wherever the file changes
    // nothing. When loadMarkIni throws, the partly loaded copy is lost; a test that needs it calls
    // loadMarkIni itself.
    WatermarkSettings load(WatermarkSettings from = {}) const {
        loadMarkIni(ini, from, Fonts);
        return from;
    }
};

// Also serves as the start state of load tests, which rely on position 5, font style 5, alignment
// 3 and text placement 3 to recognise kept values. The text mixes both kinds of line break with a
// literal backslash and n, which escaping must keep apart.
WatermarkSettings unusual() {
    WatermarkSettings s;
    s.enabled = true;
    s.position = 5;
    s.single = false;
    s.xStep = QStringLiteral("-12");
    s.yStep = QStringLiteral("100");
    s.textOn = true;
    s.text = QStringLiteral("First line\nC:\\new\\test\r\nthird \\n");
    s.fontName = QStringLiteral("Beta Serif");
    s.fontSize = QStringLiteral("36");
    s.fontStyle = 5;
    s.alignment = 3;
    s.textColor = QColor(0x12, 0x34, 0x56);
    s.textOpacity = 33;
    s.imageOn = true;
    s.imageFile = QStringLiteral("/pictures/my logo.png");
    s.imageSize = 250;
    s.textPlacement = 3;
    s.imageOpacity = 7;
    s.frameOn = true;
    s.borderSize = QStringLiteral("4");
    s.borderColor = QColor(255, 0, 0);
    s.background = QColor(0, 0, 255);
    s.frameOpacity = 80;
    return s;
}

} // namespace

TEST(WatermarkMarkIni, WhatIsSavedReadsBackTheSame) {
    MarkFile f;
    // The default settings are saved over the unusual ones in the same file, so a value left
    // behind by the first save would show up as a difference.
    for (const WatermarkSettings &s : {unusual(), WatermarkSettings{}}) {
        saveMarkIni(f.ini, s, Fonts);
        EXPECT_EQ(f.load(), s);
    }
    // the value forms other programs read: colours 0x00BBGGRR, the font as an index
    saveMarkIni(f.ini, unusual(), Fonts);
    EXPECT_EQ(f.ini.readString("Text", "FontColor"), "5649426"); // 0x563412
    EXPECT_EQ(f.ini.readString("Frame", "BorderColor"), "255");
    EXPECT_EQ(f.ini.readString("Frame", "Background"), "16711680");
    EXPECT_EQ(f.ini.readString("Text", "FontName"), "1");
    EXPECT_EQ(f.ini.readString("Text", "FontAlign"), "3");
    // This key holds the text on one line, with a blank for either kind of line break, yet the
    // load above returned the breaks intact.
    EXPECT_EQ(f.ini.readString("Text", "Text"), "First line C:\\new\\test third \\n");
}

TEST(WatermarkMarkIni, NoFileGivesTheAllZeroState) {
    MarkFile f;
    // Starting from unusual() proves that missing keys are read as 0 and overwrite the old values,
    // rather than leaving them.
    const WatermarkSettings s = f.load(unusual());
    EXPECT_FALSE(s.enabled || s.single || s.textOn || s.imageOn || s.frameOn);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.xStep, "0");
    EXPECT_EQ(s.yStep, "0");
    EXPECT_EQ(s.text, "0");
    EXPECT_EQ(s.fontName, "Alpha Sans"); // index 0
    EXPECT_EQ(s.fontSize, "0");
    EXPECT_EQ(s.fontStyle, 0);
    EXPECT_EQ(s.alignment, 3); // "0 changes nothing"
    EXPECT_EQ(s.textColor, QColor(Qt::black));
    EXPECT_EQ(s.imageFile, "0");
    EXPECT_EQ(s.imageSize, 10);
    EXPECT_EQ(s.textOpacity + s.imageOpacity + s.frameOpacity, 0);
    EXPECT_EQ(s.borderSize, "0");
    EXPECT_EQ(s.background, QColor(Qt::black));
}

TEST(WatermarkMarkIni, OlderFilesReadAsTheyAre) {
    MarkFile f;
    f.write("[Text]\r\nText=C:\\new\\test \\n\r\nFontName=2\r\nFontColor=-16777201\r\n"
            "FontStyle=8\r\nFontSize=500\r\n[Image]\r\nSize=0\r\nPosition=7\r\nOpacity=150\r\n"
            "[Position]\r\nPosition=9\r\n");
    // Two rules meet here. A choice out of range keeps the start state's value, as position 9
    // leaves 5, while a quantity is held to its limit, as font size 500 becomes 100.
    const WatermarkSettings s = f.load(unusual());
    EXPECT_EQ(s.text, "C:\\new\\test \\n"); // one line, backslashes and all
    EXPECT_EQ(s.fontName, "Gamma Mono");
    EXPECT_EQ(s.textColor, QColor(240, 240, 240)); // the system colour "button face"
    EXPECT_EQ(s.fontStyle, 5);                     // 8 changes nothing
    EXPECT_EQ(s.fontSize, "100");                  // the up-down's range
    EXPECT_EQ(s.imageSize, 10);
    EXPECT_EQ(s.textPlacement, 3); // 7 changes nothing
    EXPECT_EQ(s.imageOpacity, 100);
    EXPECT_EQ(s.position, 5); // 9 changes nothing

    // numbers beyond their limits are held to them; a border size that is no number stays
    // text for the composition to report
    for (const auto &[border, held] : {std::pair{"2147483647", "100"},
                                       {"-1", "0"},
                                       {"99999999999999", "100"},
                                       {"7", "7"},
                                       {"x1", "x1"}}) {
        f.write((QByteArray("[Frame]\r\nEnabled=1\r\nBorderSize=") + border + "\r\n").constData());
        EXPECT_EQ(f.load().borderSize, held) << border;
    }

    // an escaped text that an older program has since replaced is not used
    f.write("[Text]\nText=new text\nTextLines=old\\ntext\n");
    // The escaped value stands for "old" and "text" on two lines, which disagrees with Text, and
    // Text wins.
    EXPECT_EQ(f.load().text, "new text");
}

TEST(WatermarkMarkIni, TheFamilyNameWinsOverTheIndexWhenInstalled) {
    MarkFile f;
    struct Case {
        const char *file;
        const char *family;
    };
    // An installed family beats index 0, and a family missing from Fonts falls back to index 1.
    // The indexes 3 and -1 lie just outside the list and give an empty name, not the nearest font.
    const Case cases[] = {
        {"[Text]\nFontName=0\nFontFamily=Gamma Mono\n", "Gamma Mono"},
        {"[Text]\nFontName=1\nFontFamily=Removed Font\n", "Beta Serif"},
        {"[Text]\nFontName=3\n", ""},
        {"[Text]\nFontName=-1\n", ""},
    };
    for (const Case &c : cases) {
        f.write(c.file);
        EXPECT_EQ(f.load().fontName, QString::fromLatin1(c.family)) << c.file;
    }
}

TEST(WatermarkMarkIni, LoadAndSaveStopAtAValueThatIsNotAnInteger) {
    MarkFile f;
    f.write("[Other]\nWaterMark=1\n[Position]\nPosition=4\nSingle=1\nX=abc\nY=9\n");
    WatermarkSettings s = unusual();
    try {
        // The load fills s in place, so the fields read before the exception keep their new values
        // and the checks below can tell how far it got.
        loadMarkIni(f.ini, s, Fonts);
        ADD_FAILURE() << "no error";
    } catch (const ConfigError &e) {
        // The standard message, then where the value stands.
        EXPECT_EQ(e.message().section('\n', 0, 0), "'abc' is not a valid integer value");
        EXPECT_TRUE(e.message().section('\n', 1).contains("section ["))
            << e.message().toStdString();
    }
    EXPECT_EQ(s.position, 4); // read before
    EXPECT_TRUE(s.single);
    // The file's Y=9 comes after the bad X and is never applied.
    EXPECT_EQ(s.yStep, "100"); // after: unchanged
    EXPECT_EQ(s.textOpacity, 33);

    // Without the old file, a key found afterwards must come from this save.
    QFile::remove(f.path);
    WatermarkSettings bad = unusual();
    bad.yStep = QStringLiteral("1.5");
    // The save writes as it goes and does not roll back: X is already in the file when Y fails,
    // and the Text section is not reached.
    EXPECT_THROW(saveMarkIni(f.ini, bad, Fonts), ConfigError);
    EXPECT_EQ(f.ini.readString("Position", "X"), "-12");
    EXPECT_EQ(f.ini.readString("Position", "Y", "missing"), "missing");
    EXPECT_EQ(f.ini.readString("Text", "Enabled", "missing"), "missing");
}

TEST(WatermarkMarkIni, AFirstFileHoldsTheDesignedStateAndNeverReplacesOne) {
    MarkFile f;
    writeFirstMarkIni(f.path);
    // alignment 0 changes nothing: from a dialog in its designed state
    EXPECT_EQ(f.load(), WatermarkSettings{});
    EXPECT_EQ(f.ini.readString("Text", "Opacity"), "100");
    EXPECT_EQ(f.ini.readString("Frame", "Opacity"), "50");
    // This marks the existing file. Had the second call written the first state again, enabled
    // would load as false.
    f.ini.writeInteger("Other", "WaterMark", 1);
    writeFirstMarkIni(f.path);
    EXPECT_TRUE(f.load().enabled);
}

TEST(WatermarkMarkIni, ColourValues) {
    // Red sits in the low byte, so 0x563412 gives red 0x12, green 0x34 and blue 0x56. With the top
    // bit set the value is a system colour's index instead, here 5, the white window background.
    const std::pair<int, QColor> cases[] = {{255, QColor(255, 0, 0)},
                                            {0xFF00, QColor(0, 255, 0)},
                                            {0xFF0000, QColor(0, 0, 255)},
                                            {0x563412, QColor(0x12, 0x34, 0x56)},
                                            {int(0x80000005u), QColor(255, 255, 255)}};
    for (const auto &[ref, colour] : cases) {
        EXPECT_EQ(colorFromColorRef(ref), colour) << ref;
        // System colours are negative as int and are left out of the way back, since a plain
        // colour does not tell which index it came from.
        if (ref >= 0) {
            EXPECT_EQ(colorRefFromColor(colour), ref);
        }
    }
    // The hard cases are a literal backslash followed by n, which must not come back as a line
    // break, and a backslash at the very end with nothing after it.
    for (const char *text : {"", "plain", "a\\b", "two\nlines", "\\n literally\r\n", "end\\"})
        EXPECT_EQ(unescapeTextLines(escapeTextLines(QString::fromLatin1(text))),
                  QString::fromLatin1(text))
            << text;
}
