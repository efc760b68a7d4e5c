/*
 * Runs TProjectDir against a throwaway home directory and checks which save folder it settles on,
 * what it writes back to config.ini, and what remains when a write is refused. The environment is
 * set up before each test body, so a TProjectDir has to be built after that point. The tests
 * mostly plant a VideoDir value through configIni(), call settleSaveDir(), then compare both
 * saveDir() and the stored key, because the object and the file must agree.
 */
#include "TProjectDir.h"
#include "ConfigError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points HOME and the XDG folders at a private place, so the default save folder is ours.
class TProjectDirTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each gets an empty home and no config.ini
    // carries over.
    QTemporaryDir home;
    QString data;
    void SetUp() override {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        // Must equal what dataDirFor() derives from XDG_DATA_HOME. The folder is created here
        // because settleSaveDir() throws when config.ini cannot be written.
        data = home.path() + "/share/Orvanta/Capturo";
        QDir().mkpath(data);
    }
    // The closing slash is part of the expected value, since the paths are compared as strings.
    QString defaultSave() const { return home.path() + "/Documents/Orvanta/Capturo/"; }
};

TEST_F(TProjectDirTest, DataFolderFollowsXdgOrTheProgramFolderForProject1) {
    EXPECT_EQ(TProjectDir::dataDirFor("/opt/capturo/orvanta-capturo"), data);
    for (const char *name : {"project1", "PROJECT1", "Project1"})
        EXPECT_EQ(TProjectDir::dataDirFor(QString("/opt/capturo/") + name), "/opt/capturo/")
            << name;
    // The whole file name has to match, so an extension is enough to select the XDG folder.
    EXPECT_EQ(TProjectDir::dataDirFor("/opt/capturo/project1.sh"), data);
}

TEST_F(TProjectDirTest, FirstSettleCreatesTheDefaultFoldersAndWritesVideoDir) {
    TProjectDir dirs(data);
    dirs.settleSaveDir();
    EXPECT_EQ(dirs.saveDir(), defaultSave());
    EXPECT_EQ(dirs.imageDir(), defaultSave() + "Image/");
    EXPECT_TRUE(QFileInfo(dirs.imageDir()).isDir());
    EXPECT_EQ(dirs.configIni().readString("Other", "VideoDir"), defaultSave().toStdString());
}

TEST_F(TProjectDirTest, StoredFolderIsKeptAndRecreatedWhenDeletedWhileRunning) {
    const QString clips = home.path() + "/Clips";
    QDir().mkpath(clips);
    TProjectDir dirs(data);
    // Stored without a slash on purpose: settling writes the normalised form back, so "/Clips"
    // becomes "/Clips/" in the file too.
    dirs.configIni().writeString("Other", "VideoDir", clips.toStdString());
    dirs.settleSaveDir();
    EXPECT_EQ(dirs.saveDir(), clips + "/");
    EXPECT_EQ(dirs.configIni().readString("Other", "VideoDir"), (clips + "/").toStdString());
    // Deleted by the user while the program runs: the next settle falls back to the
    // default, because only an existing folder is kept.
    QDir(clips).removeRecursively();
    dirs.settleSaveDir();
    EXPECT_EQ(dirs.saveDir(), defaultSave());
}

TEST_F(TProjectDirTest, MissingOrRelativeVideoDirFallsBackToTheDefault) {
    // The rounds share one config.ini, so each overwrites the default that the round before it
    // left there.
    for (const char *stored : {"/no/such/folder/", "0", "relative/dir"}) {
        QDir(home.path()).mkpath("relative/dir");
        TProjectDir dirs(data);
        dirs.configIni().writeString("Other", "VideoDir", stored);
        dirs.settleSaveDir();
        EXPECT_EQ(dirs.saveDir(), defaultSave()) << stored;
        EXPECT_EQ(dirs.configIni().readString("Other", "VideoDir"), defaultSave().toStdString());
    }
}

TEST_F(TProjectDirTest, SetSaveDirAddsTheSlashAndMakesTheImageFolder) {
    TProjectDir dirs(data);
    dirs.setSaveDir(home.path() + "/a/b/Clips");
    EXPECT_EQ(dirs.saveDir(), home.path() + "/a/b/Clips/");
    EXPECT_TRUE(QFileInfo(home.path() + "/a/b/Clips/Image").isDir());
}

TEST_F(TProjectDirTest, UnwritableDataFolderRaisesUnableToWrite) {
    // This folder is never created, so config.ini cannot be written, while HOME still offers a
    // usable default save folder.
    TProjectDir dirs(home.path() + "/nowhere");
    try {
        dirs.settleSaveDir();
        // FAIL() returns from the test instead of throwing, so the catch below does not swallow
        // it.
        FAIL() << "no error";
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + home.path() + "/nowhere/config.ini");
    }
    // The save folder itself was still settled.
    EXPECT_EQ(dirs.saveDir(), defaultSave());
}

TEST_F(TProjectDirTest, AFolderNameWithALineBreakIsRefusedAndNothingChanges) {
    TProjectDir dirs(data);
    dirs.settleSaveDir();
    const QString before = dirs.saveDir();
    QFile config(dirs.configIni().path());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray bytes = config.readAll();
    config.close();
    // Written raw into the ini file, the text after the line break would read as a second section
    // with its own VideoDir.
    const QString bad = home.path() + "/Clips\n[Other]\nVideoDir=/etc";
    EXPECT_THROW(dirs.setSaveDir(bad), ConfigError);
    EXPECT_EQ(dirs.saveDir(), before);
    // The refusal must come before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(bad));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), bytes);
}

} // namespace
