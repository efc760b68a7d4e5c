#include "IniFile.h"
#include "ConfigError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("config.ini"); }

    void writeRaw(const QByteArray &bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, MissingFileSectionOrKeyReadsDefaultZero) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString("Other", "VideoDir"), "0");
    EXPECT_EQ(ini.readInteger("Other", "FPS"), 0);
    writeRaw("[Other]\nFPS=25\n");
    EXPECT_EQ(ini.readString("audio", "device"), "0");
    EXPECT_EQ(ini.readString("Other", "VideoDir"), "0");
    EXPECT_EQ(ini.readInteger("Other", "FPS"), 25);
}

TEST_F(IniFileTest, CrLfFileWithMixedCaseNamesAndBlanksAroundEquals) {
    writeRaw("; written on Windows\r\n[OTHER]\r\n  fps = 15 \r\nVideoDir =C:\\Clips\\\r\n"
             "[Audio]\r\nDevice\t=\t2\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("Other", "FPS"), 15);
    EXPECT_EQ(ini.readString("other", "videodir"), "C:\\Clips\\");
    EXPECT_EQ(ini.readInteger("audio", "device"), 2);
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
    writeRaw("[a]\nk=1\nk=2\n[A]\nk=3\n");
    EXPECT_EQ(IniFile(path()).readString("a", "k"), "1");
}

TEST_F(IniFileTest, EnclosingQuotesAreDropped) {
    writeRaw("[s]\nq=\"two words\"\none='x'\nmixed=\"x'\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("s", "q"), "two words");
    EXPECT_EQ(ini.readString("s", "one"), "x");
    EXPECT_EQ(ini.readString("s", "mixed"), "\"x'");
}

TEST_F(IniFileTest, WriteOneKeyKeepsEveryOtherLine) {
    const QByteArray before = "; comment\r\n[Other]\r\nVideoDir = /old/\r\nnoise line\r\n"
                              "FPS=20\r\n\r\n[audio]\r\ncapture=1\r\n";
    writeRaw(before);
    IniFile ini(path());
    ini.writeInteger("other", "fps", 30);
    EXPECT_EQ(readRaw(), QByteArray("; comment\r\n[Other]\r\nVideoDir = /old/\r\nnoise line\r\n"
                                    "FPS=30\r\n\r\n[audio]\r\ncapture=1\r\n"));
}

TEST_F(IniFileTest, NewKeyGoesAfterTheSectionsLastLineAndNewSectionAtTheEnd) {
    writeRaw("[Other]\nFPS=20\n\n[audio]\ncapture=1");
    IniFile ini(path());
    ini.writeString("Other", "VideoDir", "/clips/");
    ini.writeString("compression", "video", "-1");
    EXPECT_EQ(readRaw(), QByteArray("[Other]\nFPS=20\nVideoDir=/clips/\n\n[audio]\ncapture=1\n"
                                    "[compression]\nvideo=-1\n"));
}

TEST_F(IniFileTest, CreatesAMissingFile) {
    IniFile ini(path());
    ini.writeBool("Other", "PlaySound", true);
    EXPECT_EQ(readRaw(), QByteArray("[Other]\nPlaySound=1\n"));
}

TEST_F(IniFileTest, ValuesAreBytesThatSurviveAWriteAndARead) {
    IniFile ini(path());
    // Single-byte key codes as HotKey.ini keeps them, and text beyond ASCII.
    const std::string values[] = {"\x7B", "\xBA", "\xFF", "x", "0", "/home/u/Vidéos/", "a=b"};
    int n = 0;
    for (const auto &v : values)
        ini.writeString("HotKey", "HotKey" + std::to_string(n++), v);
    n = 0;
    for (const auto &v : values)
        EXPECT_EQ(ini.readString("HotKey", "HotKey" + std::to_string(n++)), v) << n;
}

TEST_F(IniFileTest, MissingFolderCannotBeWritten) {
    IniFile ini(dir.filePath("missing/config.ini"));
    try {
        ini.writeString("Other", "VideoDir", "/x/");
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + dir.filePath("missing/config.ini"));
    }
}

TEST_F(IniFileTest, AFolderInThePlaceOfTheFileCannotBeWritten) {
    QDir().mkpath(path());
    EXPECT_THROW(IniFile(path()).writeInteger("Other", "FPS", 30), ConfigError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST(DecimalInteger, AcceptsSignedDecimalOnly) {
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-1", true, -1},
        {"+7", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"abc", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"0x10", false, 0},
        {"$10", false, 0},
        {"1.5", false, 0},
        {"2147483648", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {" 1", false, 0},
        {"--1", false, 0},
    };
    for (const auto &c : cases) {
        if (c.ok) {
            EXPECT_EQ(parseDecimalInteger(c.text), c.value) << c.text;
        } else {
            try {
                parseDecimalInteger(c.text);
                ADD_FAILURE() << "accepted '" << c.text << "'";
            } catch (const ConfigError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("'%1' is not a valid integer value").arg(c.text));
            }
        }
    }
}

TEST_F(IniFileTest, NonIntegerValueRaisesTheConversionMessage) {
    writeRaw("[Other]\nWaterMark=abc\nEmpty=\n");
    IniFile ini(path());
    try {
        ini.readInteger("Other", "WaterMark");
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        // The first line as always; the second says where the value is.
        EXPECT_EQ(e.message(), "'abc' is not a valid integer value\nin " + path() +
                                   ", section [Other], key WaterMark");
    }
    // A present but empty value is not the default "0".
    EXPECT_THROW(ini.readInteger("Other", "Empty"), ConfigError);
}

TEST_F(IniFileTest, HandWrittenGarbageNamesFileSectionAndKey) {
    writeRaw("[Other]\r\nFPS=-99999999999999999999\r\n");
    try {
        IniFile(path()).readInteger("Other", "FPS");
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        const QStringList lines = e.message().split('\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "'-99999999999999999999' is not a valid integer value");
        EXPECT_TRUE(lines[1].contains(path()) && lines[1].contains("[Other]") &&
                    lines[1].contains("FPS"))
            << lines[1].toStdString();
    }
}

TEST_F(IniFileTest, OtherEditorsLineEndsAndUtf16ReadAndKeepTheirForm) {
    const auto utf16 = [](const QString &text) {
        QByteArray b("\xFF\xFE", 2);
        b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return b;
    };
    const QString text = "[Other]{eol}VideoDir=/home/u/Vidéos/{eol}FPS=15{eol}[audio]{eol}"
                         "device=2{eol}";
    struct Case {
        const char *name;
        QString eol;
        bool wide;
    } cases[] = {{"LF", "\n", false},
                 {"CRLF", "\r\n", false},
                 {"CR alone", "\r", false},
                 {"UTF-16LE CRLF", "\r\n", true}};
    for (const Case &c : cases) {
        const QString body = QString(text).replace("{eol}", c.eol);
        writeRaw(c.wide ? utf16(body) : body.toUtf8());
        IniFile ini(path());
        EXPECT_EQ(ini.readString("Other", "VideoDir"), "/home/u/Vid\xC3\xA9os/") << c.name;
        EXPECT_EQ(ini.readInteger("Other", "FPS"), 15) << c.name;
        EXPECT_EQ(ini.readInteger("audio", "device"), 2) << c.name;
        ini.writeString("Other", "FPS", "20");
        ini.writeString("audio", "volume", "100");
        const QString after =
            QString(body)
                .replace("FPS=15", "FPS=20")
                .replace("device=2" + c.eol, "device=2" + c.eol + "volume=100" + c.eol);
        EXPECT_EQ(readRaw(), c.wide ? utf16(after) : after.toUtf8()) << c.name;
        EXPECT_EQ(ini.readInteger("audio", "volume"), 100) << c.name;
    }
}

TEST_F(IniFileTest, ALineBreakNeverGoesIntoTheFile) {
    const QByteArray before = "[Other]\r\nVideoDir=/home/u/Clips/\r\n";
    writeRaw(before);
    IniFile ini(path());
    for (const char *value : {"/home/u/new\nfolder/", "/home/u/new\rfolder/", "a\r\n[x]\r\ny=1"}) {
        EXPECT_THROW(ini.writeString("Other", "VideoDir", value), ConfigError) << value;
        EXPECT_THROW(ini.writeString("Other", value, "1"), ConfigError) << value;
        EXPECT_THROW(ini.writeString(value, "VideoDir", "1"), ConfigError) << value;
    }
    EXPECT_EQ(readRaw(), before);
}

TEST(IniText, BytesThatAreNotUtf8AreWindows1252) {
    struct Case {
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {"/home/u/Vid\xC3\xA9os/", u"/home/u/Vidéos/"}, // UTF-8 stays UTF-8
        {"C:\\Vid\xE9os\\", u"C:\\Vidéos\\"},           // Windows-1252 é
        {"\x80 \x93"
         "Clips\x94",
         u"€ “Clips”"}, // the code page's own 0x80..0x9F
        {"plain", u"plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iniText(c.bytes), QString::fromUtf16(c.text)) << c.bytes;
}

} // namespace
