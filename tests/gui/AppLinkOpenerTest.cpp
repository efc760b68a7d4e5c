/*
 * Checks how LinkOpener hands a text to the desktop: the order of its ways, the conversion to a
 * URL, and that shell syntax in the text stays plain data. The first test injects two callbacks,
 * one for the desktop service and one for starting programs, so nothing is really opened. The last
 * test uses the default opener with recorder scripts put on PATH, which append their arguments to
 * a log that the test waits for and reads.
 */
#include "AppTestHome.h"
#include "LinkOpener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Texts a shell would act on; they must reach the opener unchanged as one argument.
const QString Hostile = QStringLiteral("/srv/clips/a b;touch PWNED $(touch PWNED) `touch PWNED`");

TEST(AppLinkOpener, TriesDesktopServicesThenXdgOpenThenGioWithTheTextAsOneArgument) {
    // Each row adds one failure: a way is tried only after the one before it returned false, and
    // the result is false only when all three fail.
    struct Row {
        bool desktopWorks, xdgOpenWorks, gioWorks;
        QStringList expectedPrograms; // each "program|arg|arg"
        bool expectedResult;
    };
    const Row rows[] = {
        {true, true, true, {}, true},
        {false, true, true, {"xdg-open|" + Hostile}, true},
        {false, false, true, {"xdg-open|" + Hostile, "gio|open|" + Hostile}, true},
        {false, false, false, {"xdg-open|" + Hostile, "gio|open|" + Hostile}, false},
    };
    for (const Row &row : rows) {
        QList<QUrl> urls;
        QStringList programs;
        const LinkOpener opener(
            [&](const QUrl &url) {
                urls << url;
                return row.desktopWorks;
            },
            [&](const QString &program, const QStringList &args) {
                // The text itself holds no '|', so an argument split in two would show as an extra
                // separator.
                programs << (QStringList{program} + args).join('|');
                return program == "xdg-open" ? row.xdgOpenWorks : row.gioWorks;
            });
        EXPECT_EQ(opener.open(Hostile), row.expectedResult);
        // The same in every row: the desktop service is asked exactly once, with the text as a
        // file URL, whether it works or not.
        EXPECT_EQ(urls, QList<QUrl>({QUrl::fromLocalFile(Hostile)}));
        EXPECT_EQ(programs, row.expectedPrograms);
    }
}

TEST(AppLinkOpener, AddressesStayAddressesAndPathsBecomeFiles) {
    EXPECT_EQ(LinkOpener::toUrl("https://www.orvanta.com/capturo/"),
              QUrl("https://www.orvanta.com/capturo/"));
    EXPECT_EQ(LinkOpener::toUrl("/home/u/Videos/"), QUrl::fromLocalFile("/home/u/Videos/"));
    EXPECT_EQ(LinkOpener::toUrl("mailto:a@b.c"), QUrl("mailto:a@b.c"));
}

// The real opener, with "xdg-open" and "gio" replaced by recorders on PATH: whatever way the
// toolkit takes, the text arrives as it was and nothing runs what a shell would.
TEST(AppLinkOpener, RealOpenerNeverInterpretsTheText) {
    AppTestHome home;
    const QString bin = home.path() + "/bin";
    const QString log = home.path() + "/opened.txt";
    QDir().mkpath(bin);
    for (const char *name : {"xdg-open", "gio"}) {
        QFile script(bin + "/" + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // One log line per argument: the quoted "$@" keeps an argument with blanks whole, and '%s'
        // prints it without reading it as a format.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; "
                                    "done\n")
                         .arg(log)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // Put in front, so the recorders are found before the installed programs of the same names.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    const QString cwd = QDir::currentPath();
    // A "touch PWNED" that did run would create its file in the current folder, which is where the
    // last check looks.
    QDir::setCurrent(home.path());

    LinkOpener().open(Hostile);

    QElapsedTimer clock;
    clock.start();
    // open() may return before a recorder has written, so the log is awaited for up to 10 seconds.
    while (!QFileInfo::exists(log) && clock.elapsed() < 10000)
        QThread::msleep(50);
    QThread::msleep(300); // let a second launcher (if any) finish writing
    // Folder and PATH go back before the next ASSERT, which could leave the test early and pass
    // them on to later tests.
    QDir::setCurrent(cwd);
    qputenv("PATH", oldPath);

    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "no opener was started";
    const QString text = QString::fromUtf8(opened.readAll());
    const QString asUrl = QUrl::fromLocalFile(Hostile).toString(QUrl::FullyEncoded);
    // Either form is right: the desktop service gets a file URL, while the two programs get the
    // text itself.
    EXPECT_TRUE(text.contains(Hostile) || text.contains(asUrl)) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/PWNED"));
}

} // namespace
