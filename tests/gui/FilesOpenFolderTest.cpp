// "Open Folder": the file manager is asked over D-Bus to show the most recent file; without a
// file manager, or without a file, the folder opens with the desktop's opener.
#include "FilesFakeFileManager.h"
#include "RecordingHarness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each test gets its own harness and log. The opener script is shared by the process and finds the
// current log through an environment variable.
class FilesOpenFolder : public ::testing::Test {
protected:
    RecordingHarness h;
    QString openerLog;

    void SetUp() override {
        // A desktop opener of our own that notes what it was asked to open. Qt remembers the
        // opener it found first, so it lives as long as the process; the log is per test.
        static QTemporaryDir bin;
        // A static initialiser runs once, so later tests reuse the script and PATH is extended a
        // single time.
        static const bool installed = [] {
            QFile script(bin.path() + "/xdg-open");
            if (!script.open(QIODevice::WriteOnly))
                return false;
            // Appends its first argument as one line. The variable is read when the script runs,
            // so the value set for the current test counts.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$CAPTURO_TEST_OPENED\"\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
            // In front of the old PATH, so this xdg-open is found before an installed one.
            qputenv("PATH", (bin.path() + ":" + qgetenv("PATH")).toUtf8());
            qunsetenv("XDG_CURRENT_DESKTOP");
            qunsetenv("DESKTOP_SESSION");
            return true;
        }();
        ASSERT_TRUE(installed);
        openerLog = h.home.dir.path() + "/opened.txt";
        qputenv("CAPTURO_TEST_OPENED", openerLog.toUtf8());
    }
    // The log does not exist until the opener has run; that reads as an empty list, so tests can
    // poll this.
    QStringList opened() const {
        QFile f(openerLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static QString localPath(const QString &urlOrPath) {
        const QUrl u(urlOrPath);
        return QDir::cleanPath(u.isLocalFile() ? u.toLocalFile() : urlOrPath);
    }
    QString snapshot() {
        h.tools->show();
        h.tools->FitCaptureToRect(100, 100, 500, 400);
        return h.controller->TakeSnapshot();
    }
};

TEST_F(FilesOpenFolder, WithoutARecentFileTheSaveFolderOpens) {
    h.controller->OpenFolder();
    // The opener is a separate process, so its log line turns up some time after the call.
    ASSERT_TRUE(waitFor([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(localPath(opened().first()), QDir::cleanPath(h.dirs.saveDir()));
}

TEST_F(FilesOpenFolder, FileManagerIsAskedToShowTheRecentFile) {
    FilesFakeFileManager fm;
    ASSERT_TRUE(fm.registered) << "no session bus";
    const QString file = snapshot();
    ASSERT_FALSE(file.isEmpty());
    h.controller->OpenFolder();
    ASSERT_TRUE(waitFor([&] { return !fm.shownItems.isEmpty(); }));
    EXPECT_EQ(fm.shownItems, QStringList{QUrl::fromLocalFile(file).toString()});
    // Leaves time for an unwanted opener to run before the log is checked for being empty.
    pump(300);
    EXPECT_TRUE(opened().isEmpty());

    // "Open Image Folder" in the Record Tools window asks for the same file.
    fm.shownItems.clear();
    // Calls click by name through the meta-object, so the test need not know the button's class.
    h.tools->findChild<QWidget *>("SpeedButton2")
        ->metaObject()
        ->invokeMethod(h.tools->findChild<QWidget *>("SpeedButton2"), "click");
    ASSERT_TRUE(waitFor([&] { return !fm.shownItems.isEmpty(); }));
    EXPECT_EQ(fm.shownItems, QStringList{QUrl::fromLocalFile(file).toString()});
}

TEST_F(FilesOpenFolder, AnotherSaveFolderOpensThatFolderWithNothingSelected) {
    FilesFakeFileManager fm;
    ASSERT_FALSE(snapshot().isEmpty());
    const QString other = h.home.dir.path() + "/Other clips";
    h.dirs.setSaveDir(other);
    // Without this the snapshot would still be the recent file, and the file manager would be
    // asked to show it.
    h.controller->ClearMostRecentFile();
    h.controller->OpenFolder();
    ASSERT_TRUE(waitFor([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(localPath(opened().first()), QDir::cleanPath(other));
    EXPECT_TRUE(fm.shownItems.isEmpty());
}

TEST_F(FilesOpenFolder, WithoutAFileManagerTheFilesFolderOpens) {
    const QString file = snapshot();
    ASSERT_FALSE(file.isEmpty());
    h.controller->OpenFolder();
    // No fake file manager is registered in this test, so the folder has to come through the
    // opener; the longer limit leaves room for the D-Bus request to fail first.
    ASSERT_TRUE(waitFor([&] { return !opened().isEmpty(); }, 15000));
    EXPECT_EQ(localPath(opened().first()), QDir::cleanPath(h.dirs.imageDir()));
}

TEST_F(FilesOpenFolder, TheProgramsLinkOpenerIsUsedWhenGiven) {
    QStringList asked;
    RecordingHooks hooks;
    hooks.openLink = [&](const QString &text) {
        asked << text;
        // True tells the controller that the link was dealt with, so the desktop's opener must
        // stay unused.
        return true;
    };
    h.controller->setHooks(hooks);
    h.controller->OpenFolder();
    const QString file = snapshot();
    ASSERT_FALSE(file.isEmpty());
    QWidget *link = h.tools->findChild<QWidget *>("ImageTitle");
    // The window's position on the X screen plus the label's centre within the window gives the
    // point to click.
    clickAt(xGeometry(h.tools->winId()).topLeft() +
            link->mapTo(h.tools.get(), link->rect().center()));
    ASSERT_TRUE(waitFor([&] { return asked.size() == 2; }));
    // The first request came before there was a snapshot and asks for the save folder; the click
    // asks for the file.
    EXPECT_EQ(asked, (QStringList{h.dirs.saveDir(), file}));
    pump(200);
    EXPECT_TRUE(opened().isEmpty());
}

} // namespace
