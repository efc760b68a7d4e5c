#include "ConfigError.h"
#include "IniFile.h"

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
        {"0", true, 0},           {"42", true, 42},         {"-1", true, -1},
        {"+7", true, 7},          {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"abc", false, 0},        {"", false, 0},           {"12a", false, 0},
        {"0x10", false, 0},       {"$10", false, 0},        {"1.5", false, 0},
        {"2147483648", false, 0}, {"-", false, 0},          {"+-1", false, 0},
        {" 1", false, 0},         {"--1", false, 0},
    };
    for (const auto &c : cases) {
        if (c.ok) {
            EXPECT_EQ(parseDecimalInteger(c.text), c.value) << c.text;
        } else {
            try {
                parseDecimalInteger(c.text);
                ADD_FAILURE() << "accepted '" << c.text << "'";
            } catch (const ConfigError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(c.text));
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
        EXPECT_EQ(e.message(), "'abc' is not a valid integer value");
    }
    // A present but empty value is not the default "0".
    EXPECT_THROW(ini.readInteger("Other", "Empty"), ConfigError);
}

} // namespace
