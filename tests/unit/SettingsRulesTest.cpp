// Rules of the settings: which list entry a stored index and name pick, the frame-rate limits,
// the summary lines, and the autostart entry's Exec quoting.
#include "AutostartEntry.h"
#include "SettingsChoices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The expected results are positions in this list, so reordering it changes them. It has no VKI
// codec, which makes entry 0 the recommended one here.
const QStringList Video{"Microsoft MPEG-4 Video Codec V2", "MPEG-4 Video (DivX/Xvid compatible)",
                        "Motion JPEG", "H.264 (x264)"};

// The stored name is looked up first, then the index counts, and -1 stands for the recommended
// codec. An index past the end gives -1, no choice, and is not pulled back to the last entry.
TEST(SettingsChoices, CompressorsFromStoredIndexAndName) {
    struct Row {
        const char *what;
        QStringList items;
        int index;
        QString name;
        int expected;
    };
    // Both recommended codecs are present, the VKI one later and in small letters. A search that
    // stopped at the first match, or minded letter case, would give 1 instead of 2.
    const QStringList withVki{"Motion JPEG", "Microsoft MPEG-4 Video Codec V2",
                              "microsoft mpeg-4 vki codec v2"};
    const Row rows[] = {
        {"-1 picks the recommended codec", Video, -1, "", 0},
        {"the VKI codec wins in any letter case", withVki, -1, "", 2},
        {"neither recommended codec: entry 0", {"Motion JPEG", "FFV1"}, -1, "", 0},
        {"-1 in an empty list: none", {}, -1, "", -1},
        {"a missing key (0) takes entry 0", Video, 0, "", 0},
        {"an index beyond the list: none", Video, 99, "", -1},
        {"a stored name in the list wins over its index", Video, 0, "Motion JPEG", 2},
        {"names compare without letter case", Video, 0, "motion jpeg", 2},
        {"a name gone from the list: the index", Video, 1, "Gone Codec", 1},
        {"a name gone and -1: recommended", Video, -1, "Gone Codec", 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(chooseVideoCompressor(row.items, row.index, row.name), row.expected) << row.what;

    // For audio, -1 picks the LAME entry wherever it stands, and entry 0 when it is absent. A
    // stored name overrides the index here too.
    const QStringList audio{"PCM 16-bit (uncompressed)", "LAME Audio Encoder"};
    EXPECT_EQ(chooseAudioCompressor(audio, -1, ""), 1);
    EXPECT_EQ(chooseAudioCompressor({"PCM 16-bit (uncompressed)"}, -1, ""), 0);
    EXPECT_EQ(chooseAudioCompressor(audio, 0, "LAME Audio Encoder"), 1);
}

TEST(SettingsChoices, DevicesFromStoredIndexAndName) {
    const QStringList devices{"Built-in Microphone", "USB Headset", "Monitor of Speakers"};
    // A USB microphone plugged in before the stored one moves it down the list.
    EXPECT_EQ(chooseListEntry(devices, 0, "Monitor of Speakers"), 2);
    EXPECT_EQ(chooseListEntry(devices, 1, ""), 1);
    // Index 3 equals the size of the list, the first value out of range.
    EXPECT_EQ(chooseListEntry(devices, 3, ""), -1);
    EXPECT_EQ(chooseListEntry(devices, -1, ""), -1) << "devices have no recommended entry";
    EXPECT_EQ(chooseListEntry({}, 0, "USB Headset"), -1);
}

// The limits are passed as lowest, then highest. A value outside them moves to the nearer one, and
// one between them is kept.
TEST(SettingsChoices, FrameRateLimitsAndSummaries) {
    EXPECT_EQ(limitFrameRate(45, 10, 30), 30);
    EXPECT_EQ(limitFrameRate(5, 10, 30), 10);
    EXPECT_EQ(limitFrameRate(0, 10, 30), 10) << "a missing key";
    EXPECT_EQ(limitFrameRate(15, 10, 30), 15);
    // An empty codec name leaves its place empty in the line; the comma stays.
    EXPECT_EQ(videoSettingsSummary("AVI File", "", "LAME Audio Encoder"),
              "Record AVI File with , LAME Audio Encoder");
    EXPECT_EQ(audioSettingsSummary("VirtualMic", "VirtualMic"),
              "Record from VirtualMic, VirtualMic");
    // An empty text gives no lines at all, where a plain QString::split would give one empty
    // string.
    EXPECT_EQ(splitLines(""), QStringList());
    EXPECT_EQ(splitLines("a\nb"), (QStringList{"a", "b"}));
}

// Two layers of escaping apply. Inside the quotes a special character gets a backslash, and the
// desktop file's string rule then doubles each backslash: a quote is written with two in front,
// and a single backslash becomes four. A percent sign is doubled because it would otherwise start
// a field code.
TEST(AutostartEntry, ExecQuotesThePathSoAnyFolderNameStartsTheProgram) {
    struct Row {
        QString path;
        QString exec;
    };
    const Row rows[] = {
        {"/usr/lib/orvanta-capturo/orvanta-capturo",
         R"("/usr/lib/orvanta-capturo/orvanta-capturo")"},
        {"/opt/My Apps/capturo", R"("/opt/My Apps/capturo")"},
        {R"(/opt/a"b/c)", R"("/opt/a\\"b/c")"},
        {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
        {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
        {"/opt/100%/capturo", R"("/opt/100%%/capturo")"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AutostartEntry::quotedExec(row.path), row.exec) << row.path.toStdString();
    // A line break would end the Exec line early, so such a path gives no text and create reports
    // failure.
    EXPECT_TRUE(AutostartEntry::text("/opt/line\nbreak").isEmpty());
    EXPECT_FALSE(AutostartEntry::create("/opt/line\nbreak"));
}

TEST(AutostartEntry, CreatedValidAndRemovedByName) {
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Has to come before the first call of path, so that creating and removing happen in the
    // temporary folder and not in the user's own autostart folder.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const QString entry = home.path() + "/config/autostart/Orvanta Capturo.desktop";
    EXPECT_EQ(AutostartEntry::path(), entry);
    EXPECT_FALSE(AutostartEntry::exists());

    const QString program = "/opt/My \"Apps\"/100%/orvanta-capturo";
    QString error;
    // The autostart folder does not exist yet, so create also has to make the folders above the
    // entry.
    ASSERT_TRUE(AutostartEntry::create(program, &error)) << error.toStdString();
    ASSERT_TRUE(AutostartEntry::exists());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Comment=Record desktop screen to video file!\n"));
    EXPECT_TRUE(text.contains("Exec=\"/opt/My \\\\\"Apps\\\\\"/100%%/orvanta-capturo\"\n"));
    // The desktop-file-validate tool gives a judgement independent of the expected strings above.
    // A machine without it fails the test instead of skipping the check.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is part of the package list";
    QProcess validate;
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(20000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                      << validate.readAllStandardError().toStdString();

    ASSERT_TRUE(AutostartEntry::remove());
    EXPECT_FALSE(AutostartEntry::exists());
    EXPECT_TRUE(AutostartEntry::remove()) << "removing what is not there is no failure";

    // An entry of the same name made by hand counts as the program's own.
    QDir().mkpath(home.path() + "/config/autostart");
    // The file stays empty: exists goes by the name alone and does not read the content.
    QFile hand(entry);
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.close();
    EXPECT_TRUE(AutostartEntry::exists());
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
