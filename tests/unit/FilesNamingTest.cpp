/*
 * Checks how numbered file names are picked and how a recent file's bare name maps back to a
 * folder. The search starts at a counter and returns a path plus the counter for the next call. It
 * runs against an in-memory set of names through a predicate, or against real temporary folders
 * when no predicate is passed.
 */
#include "FreeFileName.h"
#include "MostRecentFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
FileExists existing(const QSet<QString> &names) {
    // The set is captured by copy, so the predicate stays valid after the caller's set is gone;
    // only the part after the last slash is compared.
    return [names](const QString &path) {
        return names.contains(path.mid(path.lastIndexOf('/') + 1));
    };
}
} // namespace

TEST(FilesFreeName, SmallestFreeNumberFromTheCounterAndTheCounterAfterIt) {
    struct Case {
        QSet<QString> present;
        int counter;
        QString name;
        // The counter moves past the chosen number only if the search had to advance: from 1 with
        // 1 and 2 taken it picks 3 and returns 4, while a free 4 returns 4.
        int after;
    } cases[] = {
        {{"Videoclip1.avi", "Videoclip2.avi"}, 1, "Videoclip3.avi", 4},
        {{"Videoclip1.avi", "Videoclip2.avi", "Videoclip3.avi"}, 4, "Videoclip4.avi", 4},
        {{"Videoclip1.avi", "Videoclip2.avi", "Videoclip3.avi", "Videoclip4.avi"},
         4,
         "Videoclip5.avi",
         6},
        {{"Videoclip1.wmv"}, 1, "Videoclip1.avi", 1}, // other extensions do not count
        {{}, 7, "Videoclip7.avi", 7},                 // numbers below the counter are not reused
        {{}, 0, "Videoclip1.avi", 2},
    };
    for (const Case &c : cases) {
        const FreeFileName f =
            findFreeFileName("/clips/", "Videoclip", ".avi", c.counter, existing(c.present));
        EXPECT_EQ(f.path, "/clips/" + c.name);
        EXPECT_EQ(f.counter, c.after) << c.name.toStdString();
    }
}

TEST(FilesFreeName, SnapshotSearchLooksOnlyAtJpgFilesOnDisk) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    for (const char *n : {"Snapshot1.jpg", "Snapshot2.jpg", "Snapshot4.bmp"})
        QFile(folder + n).open(QIODevice::WriteOnly);
    FreeFileName f = findFreeFileName(folder, "Snapshot", ".jpg", 1);
    EXPECT_EQ(f.path, folder + "Snapshot3.jpg");
    EXPECT_EQ(f.counter, 4);
    // Snapshot3.jpg was never created, so only the returned counter makes this search begin at 4.
    f = findFreeFileName(folder, "Snapshot", ".jpg", f.counter);
    EXPECT_EQ(f.path, folder + "Snapshot4.jpg"); // Snapshot4.bmp does not keep the name
    EXPECT_EQ(f.counter, 4);
}

TEST(FilesMostRecentFile, VideosLiveInTheSaveFolderEverythingElseInTheImageFolder) {
    struct Case {
        const char *name;
        const char *path;
    } cases[] = {
        {"Videoclip3.avi", "/s/Videoclip3.avi"},
        {"CLIP.AVI", "/s/CLIP.AVI"},
        {"a.Wmv", "/s/a.Wmv"},
        {"Videoclip4.mp4", "/s/Videoclip4.mp4"},
        {"b.MKV", "/s/b.MKV"},
        {"Snapshot2.jpg", "/s/Image/Snapshot2.jpg"},
        {"xavi", "/s/xavi"},
        {"av", "/s/Image/av"},
    };
    // "xavi" goes to the save folder without a dot, so the ending letters decide, in either case.
    for (const Case &c : cases)
        EXPECT_EQ(MostRecentFile::filePathFor(c.name, "/s/", "/s/Image/"), QString(c.path))
            << c.name;

    MostRecentFile recent;
    EXPECT_TRUE(recent.isEmpty());
    recent.SetMostRecentFile("/home/u/Clips/Videoclip3.avi");
    EXPECT_EQ(recent.name(), "Videoclip3.avi");
    recent.ClearMostRecentFile();
    EXPECT_TRUE(recent.isEmpty());
}

TEST(FilesFreeName, DanglingLinkIsNotAFreeName) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // The target does not exist, and QFile::exists reports false for such a link, so that check
    // alone would offer Videoclip1.avi.
    ASSERT_TRUE(QFile::link(folder + "nowhere/target.avi", folder + "Videoclip1.avi"));
    EXPECT_EQ(findFreeFileName(folder, "Videoclip", ".avi", 1).path, folder + "Videoclip2.avi");
}
