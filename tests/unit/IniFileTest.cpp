#include "IniFile.h"
#include "ConfigError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(readRaw(), QByteArray("[Other]\r\nPlaySound=1\r\n"))
        << "as the profile functions write";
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

TEST_F(IniFileTest, AFolderInThePlaceOfTheFileCannotBeReadNorWritten) {
    QDir().mkpath(path());
    try {
        IniFile(path()).writeInteger("Other", "FPS", 30);
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        EXPECT_TRUE(e.message().startsWith("Unable to read " + path() + "\n\n"))
            << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// A FIFO (which would block the reader until a writer came), a device without end and a file
// too large to be a settings file: reads give the defaults at once, problem() names the file
// and the reason, and no write replaces what is there.
TEST_F(IniFileTest, WhatIsNotAModestRegularFileIsRefusedWithoutWaitingAndNeverReplaced) {
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString huge = dir.filePath("huge.ini");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nFPS=15\n");
        f.write(QByteArray(IniFile::MaxFileSize, ';'));
    }
    const QByteArray hugeBefore = [&] {
        QFile f(huge);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        QString path;
        const char *reason;
    } cases[] = {{fifo, "It is not a regular file."},
                 {zero, "It is not a regular file."},
                 {huge, "It is larger than a settings file can be"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        IniFile ini(c.path);
        EXPECT_EQ(ini.readString("Other", "FPS", "20"), "20");
        EXPECT_EQ(ini.readInteger("Other", "FPS"), 0);
        EXPECT_TRUE(ini.problem().startsWith("Unable to read " + c.path + "\n\n" + c.reason))
            << ini.problem().toStdString();
        try {
            ini.writeInteger("Other", "FPS", 30);
            FAIL() << "no error";
        } catch (const ConfigError &e) {
            EXPECT_EQ(e.message(), ini.problem());
        }
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile()) << "the FIFO is still there";
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), hugeBefore);
    EXPECT_EQ(IniFile(path()).problem(), "") << "a missing file is no problem";
}

// Every read sees the file as it is on disk, however quickly another program changed it, and
// a file just under the limit reads whole.
TEST_F(IniFileTest, ReadsFollowEveryChangeOfTheFileAndTheLargestFileReadsWhole) {
    for (int i = 0; i < 20; ++i) {
        writeRaw(QByteArray("[Other]\nFPS=") + QByteArray::number(10 + i) + "\n");
        EXPECT_EQ(IniFile(path()).readInteger("Other", "FPS"), 10 + i);
    }
    QByteArray big;
    for (int i = 0; big.size() < IniFile::MaxFileSize - 64; ++i)
        big += "[s" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
    big += "[last]\nk=end\n";
    ASSERT_LE(big.size(), IniFile::MaxFileSize);
    writeRaw(big);
    IniFile ini(path());
    EXPECT_EQ(ini.problem(), "");
    EXPECT_EQ(ini.readString("last", "k"), "end");
    EXPECT_EQ(ini.readString("s7", "k"), "7");
    ini.writeString("s7", "k", "seven");
    EXPECT_EQ(ini.readString("s7", "k"), "seven");
    EXPECT_EQ(ini.readString("last", "k"), "end");
}

TEST_F(IniFileTest, NewAndEmptyFilesGetCrLfAndDefaultsLoseTheirTrailingBlanks) {
    IniFile ini(path());
    ini.writeString("Other", "FPS", "20");
    ini.writeString("audio", "device", "1");
    EXPECT_EQ(readRaw(), "[Other]\r\nFPS=20\r\n[audio]\r\ndevice=1\r\n");
    writeRaw("");
    ini.writeString("Other", "FPS", "25");
    EXPECT_EQ(readRaw(), "[Other]\r\nFPS=25\r\n");
    writeRaw("[Other]\nFPS=25\n");
    ini.writeString("Other", "PlaySound", "1");
    EXPECT_EQ(readRaw(), "[Other]\nFPS=25\nPlaySound=1\n") << "a file's own ending stays";
    EXPECT_EQ(ini.readString("Other", "missing", "  text \t "), "  text");
    EXPECT_EQ(ini.readString("Other", "missing", "   "), "");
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
        // Unicode text reads as the code page would give it; the program's text is the same.
        EXPECT_EQ(ini.readString("Other", "VideoDir"),
                  c.wide ? "/home/u/Vid\xE9os/" : "/home/u/Vid\xC3\xA9os/")
            << c.name;
        EXPECT_EQ(iniText(ini.readString("Other", "VideoDir")), "/home/u/Vidéos/") << c.name;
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

// HotKey.ini keeps key codes as one byte each: saved as Unicode, a code of 0x80 or more must
// still read as that byte, and bytes and UTF-8 text written into a Unicode file become the
// characters they stand for.
TEST_F(IniFileTest, Utf16FilesKeepOneByteCodesAndTakeTextOfBothKinds) {
    const auto utf16 = [](const QString &text) {
        QByteArray b("\xFF\xFE", 2);
        b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return b;
    };
    const QString keys = QString("[HotKey]\r\nKey0=x\r\nKey1=") + QChar(0xBA) +
                         "\r\nKey2=" + QChar(0x20AC) + "\r\nName=Клип\r\n";
    writeRaw(utf16(keys));
    IniFile ini(path());
    EXPECT_EQ(ini.readString("HotKey", "Key0"), "x");
    EXPECT_EQ(ini.readString("HotKey", "Key1"), "\xBA") << "the same byte as the ANSI file";
    EXPECT_EQ(ini.readString("HotKey", "Key2"), "\x80") << "the code page's euro sign";
    EXPECT_EQ(iniText(ini.readString("HotKey", "Name")), "Клип") << "beyond the code page";
    ini.writeString("HotKey", "Key3", "\xE9");                   // a code-page byte
    ini.writeString("HotKey", "Path", "/home/u/Vid\xC3\xA9os/"); // UTF-8 text
    ini.writeString("HotKey", "Key0", "y");
    const QString after = QString("[HotKey]\r\nKey0=y\r\nKey1=") + QChar(0xBA) +
                          "\r\nKey2=" + QChar(0x20AC) + "\r\nName=Клип\r\nKey3=" + QChar(0xE9) +
                          "\r\nPath=/home/u/Vid" + QChar(0xE9) + "os/\r\n";
    EXPECT_EQ(readRaw(), utf16(after));
    EXPECT_EQ(ini.readString("HotKey", "Key3"), "\xE9");
    EXPECT_EQ(ini.readString("HotKey", "Key1"), "\xBA");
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
