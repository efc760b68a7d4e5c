/*
 * Drives a real TForm1 in a private home folder and checks its commands, menus, fixed layout,
 * links, choice of the save folder and the outline that runs before the window appears. Tests find
 * widgets by object name and trigger actions directly, with the link opener and the folder dialog
 * replaced by callbacks. Every test builds its own form and home, so a config.ini written by one
 * does not reach the next. Message boxes block inside trigger(), so the code that reads and closes
 * them is queued first.
 */
#include "AppLinks.h"
#include "AppTestHome.h"
#include "IniFile.h"
#include "OutlineAnimation.h"
#include "TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Captions of the actions whose own visible flag matches, in menu order. The flag does not depend
// on the menu being open, so closed menus can be checked; separators are left out.
QStringList texts(const QList<QAction *> &actions, bool visible) {
    QStringList out;
    for (QAction *action : actions)
        if (!action->isSeparator() && action->isVisible() == visible)
            out << action->text();
    return out;
}

// The order of the members matters: home sets the environment and makes the data folder before
// form is built on it, and form is destroyed first, while that folder still exists.
class AppMainWindowTest : public ::testing::Test {
protected:
    AppTestHome home;
    TForm1 form{home.dataDir()};
    // Null when the form has no action of that name, so callers check before using it.
    QAction *action(const char *name) { return form.findChild<QAction *>(name); }
};

TEST_F(AppMainWindowTest, CommandsHaveTheirCaptionsAndStates) {
    struct Row {
        const char *name;
        const char *text;
        bool enabled;
    };
    const Row rows[] = {
        // Hidden command actions in the idle state.
        {"Record", "Record", true},
        {"Pause", "Pause", false},
        {"Stop", "Stop", false},
        {"Snapshot", "Snapshot", true},
        // Features that come later are present but disabled.
        {"Recorder", "Recorder", false},
        {"HotKey", "Hot Key", false},
        {"Schedule", "Schedule", false},
        {"Mark", "Mark", false},
        {"Start", "Start", false},
        {"HotKeyOptions", "Hot Key...", false},
        {"ScheduleOptions", "Schedule...", false},
        {"WaterMark", "Water Mark...", false},
        {"CheckUpdate", "Check Update...", false},
        {"OpenFolder", "Open Folder", false},
        // What works now.
        {"Config", "Config", true},
        {"Options", "Options...", true},
        {"Exit", "Exit", true},
        {"SubmitBug", "Submit Question or Bug...", true},
        {"HomePage", AppLinks::HomePage, true},
        {"ProductPage", "Product Page", true},
        {"About", "About...", true},
        {"Browse", "Browse...", true},
    };
    for (const Row &row : rows) {
        QAction *a = action(row.name);
        // Ends the test at a missing action, since the next checks would use the null pointer.
        ASSERT_NE(a, nullptr) << row.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(row.text)) << row.name;
        EXPECT_EQ(a->isEnabled(), row.enabled) << row.name;
    }
    const TForm1::Commands &c = form.commands();
    // The struct has to hold the very actions found by name; other actions with equal captions
    // would not do.
    EXPECT_EQ(c.record, action("Record"));
    EXPECT_EQ(c.pause, action("Pause"));
    EXPECT_EQ(c.stop, action("Stop"));
    EXPECT_EQ(c.snapshot, action("Snapshot"));
}

TEST_F(AppMainWindowTest, MenusAndToolbarHoldTheirItemsInOrder) {
    QStringList bar;
    for (QAction *a : form.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"File", "Options", "Help"}));
    EXPECT_EQ(texts(form.fileMenu()->actions(), true), QStringList({"Start", "Exit"}));
    // The recording commands are in the File menu too, but as hidden items, so they appear only in
    // this second list.
    EXPECT_EQ(texts(form.fileMenu()->actions(), false),
              QStringList({"Record", "Pause", "Stop", "Snapshot"}));
    EXPECT_EQ(texts(form.optionsMenu()->actions(), true),
              QStringList({"Options...", "Hot Key...", "Schedule...", "Water Mark..."}));
    const QStringList help{"Submit Question or Bug...", AppLinks::HomePage, "Product Page",
                           "Check Update...", "About..."};
    EXPECT_EQ(texts(form.helpMenu()->actions(), true), help);
    auto *titleButton = form.findChild<QToolButton *>("TitleMenuButton");
    ASSERT_NE(titleButton, nullptr);
    // The button has to carry titleMenu() itself; its items are then held against the same list as
    // the Help menu.
    ASSERT_EQ(titleButton->menu(), form.titleMenu());
    EXPECT_EQ(texts(form.titleMenu()->actions(), true), help);
    EXPECT_EQ(texts(form.toolBar()->actions(), true),
              QStringList({"Recorder", "Config", "Hot Key", "Schedule", "Mark"}));
}

TEST_F(AppMainWindowTest, HiddenFileItemsFollowTheCommandsAndPassTriggersOn) {
    // The menu items are actions of their own that mirror the commands, so a new caption on the
    // command has to appear in the menu.
    form.commands().pause->setText("Resume");
    EXPECT_EQ(texts(form.fileMenu()->actions(), false),
              QStringList({"Record", "Resume", "Stop", "Snapshot"}));
    int records = 0;
    QObject::connect(form.commands().record, &QAction::triggered, [&] { ++records; });
    // Triggers the menu's own action and counts on the command behind it. Exactly one means the
    // trigger is passed on, and not twice.
    form.findChild<QAction *>("RecordItem")->trigger();
    EXPECT_EQ(records, 1);
}

TEST_F(AppMainWindowTest, WindowIsFixedAtClientWidth522WithItsPictureAndImage) {
    EXPECT_EQ(form.width(), 522);
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), "Orvanta Capturo");
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    auto *picture = form.findChild<QLabel *>("Image1");
    ASSERT_NE(picture, nullptr);
    // The picture is 8 pixels wider than the 522 of the window. In a label of the full window
    // width, centring cuts 4 pixels from either side.
    EXPECT_EQ(picture->pixmap().size(), QSize(530, 400));
    EXPECT_EQ(picture->alignment(), Qt::AlignCenter);
    auto *badge = form.findChild<QToolButton *>("ProductPageImage");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->size(), QSize(100, 20));
    // The panels stack top to bottom without overlapping, all inside the fixed window.
    form.show();
    int bottom = 0;
    for (const char *name : {"MainMenu", "ToolBar1", "Image1", "SaveFolderRow"}) {
        auto *w = form.findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name;
        // mapTo() gives the place in the form's coordinates, whatever parent the panel has. It
        // needs a finished layout, hence the show() before the loop.
        const QRect inWindow(w->mapTo(&form, QPoint(0, 0)), w->size());
        EXPECT_GE(inWindow.top(), bottom) << name;
        EXPECT_TRUE(form.rect().contains(inWindow)) << name;
        // The first row below this panel. QRect::bottom() is the last row inside, so a panel at
        // top 0 with height 20 has bottom() 19 and the next may start at 20.
        bottom = inWindow.bottom() + 1;
    }
    for (const char *name : {"SaveFolderEdit", "BrowseButton", "OpenFolderButton"}) {
        auto *w = form.findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(form.rect().contains(QRect(w->mapTo(&form, QPoint(0, 0)), w->size()))) << name;
    }
    EXPECT_TRUE(form.saveFolderEdit()->isReadOnly());
    form.hide();
}

TEST_F(AppMainWindowTest, LinksGoToTheMakersAddresses) {
    QStringList opened;
    // The first callback records the URL and reports success, so the second, which would start
    // programs, is not needed.
    form.setLinkOpener(LinkOpener(
        [&](const QUrl &url) {
            // Fully encoded, so the blank in the mail subject is compared as %20.
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        },
        [&](const QString &, const QStringList &) { return false; }));
    form.commands().submitBug->trigger();
    form.commands().homePage->trigger();
    form.commands().productPage->trigger();
    form.findChild<QToolButton *>("ProductPageImage")->click();
    // The product page comes twice: once from the menu command and once from the click on the
    // badge.
    EXPECT_EQ(opened,
              QStringList({"mailto:support@orvanta.com?subject=Orvanta%20Capturo",
                           AppLinks::HomePage, AppLinks::ProductPage, AppLinks::ProductPage}));
}

TEST_F(AppMainWindowTest, BrowseSetsTheSaveFolderOrChangesNothingWhenCancelled) {
    const QString clips = home.path() + "/Clips";
    const IniFile config(home.dataDir() + "/config.ini");
    struct Row {
        QString chosen;
        QString expectedVideoDir; // "" = VideoDir stays missing
    };
    // An empty choice means a cancelled dialog. That row has to come first: the later rows write
    // VideoDir into the same config.ini, and it would no longer be missing. The other two show
    // that a folder is stored with one slash at its end, whether the choice had it or not.
    const Row rows[] = {{"", ""}, {clips, clips + "/"}, {clips + "/", clips + "/"}};
    for (const Row &row : rows) {
        // Gives every row the same starting folder. The slash left out here is added by the form,
        // as the expected start path shows.
        form.showSaveFolder(home.path() + "/Before");
        QString title, start;
        form.setFolderChooser([&](QWidget *, const QString &t, const QString &s) {
            title = t;
            start = s;
            return row.chosen;
        });
        QStringList announced;
        auto link = QObject::connect(&form, &TForm1::saveFolderChosen,
                                     [&](const QString &f) { announced << f; });
        form.commands().browse->trigger();
        // The lambda refers to this row's list, which ends with the loop body. Left connected, it
        // would write to a dead list when the next row announces its folder.
        QObject::disconnect(link);
        EXPECT_EQ(title, "Please choose directory");
        EXPECT_EQ(start, home.path() + "/Before/");
        if (row.expectedVideoDir.isEmpty()) {
            EXPECT_EQ(config.readString("Other", "VideoDir", "missing"), "missing");
            EXPECT_EQ(form.saveFolderEdit()->text(), home.path() + "/Before/");
            EXPECT_TRUE(announced.isEmpty());
            continue;
        }
        EXPECT_EQ(config.readString("Other", "VideoDir"), row.expectedVideoDir.toStdString());
        EXPECT_EQ(form.saveFolderEdit()->text(), row.expectedVideoDir);
        EXPECT_EQ(form.projectDir().saveDir(), row.expectedVideoDir);
        // Taking a save folder also creates its Image subfolder.
        EXPECT_TRUE(QFileInfo(row.expectedVideoDir + "Image").isDir());
        EXPECT_EQ(announced, QStringList({row.expectedVideoDir}));
    }
}

// A folder that cannot take files (a read-only file system) is refused when it is chosen, with
// the system's reason; the save folder stays.
TEST_F(AppMainWindowTest, AReadOnlyFolderIsRefusedWhenChosenWithTheReason) {
    // The folder comes from the environment; without it there is nothing that could be refused,
    // and the test is skipped.
    const QString readOnly = QString::fromLocal8Bit(qgetenv("CAPTURO_TEST_READONLY_DIR"));
    if (readOnly.isEmpty())
        GTEST_SKIP() << "the test desktop mounted no read-only folder";
    const QString before = home.path() + "/Before/";
    QDir().mkpath(before);
    // The old folder is set both in projectDir() and in the field, so the last two checks can tell
    // that each of them kept it.
    form.projectDir().setSaveDir(before);
    form.showSaveFolder(before);
    form.setFolderChooser([&](QWidget *, const QString &, const QString &) { return readOnly; });
    QString message;
    // Queued now and run by the event loop of the message box, which opens inside trigger().
    // Without it trigger() would wait for a click that never comes. If another kind of window or
    // none is active, message stays empty and the checks below fail.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    form.commands().browse->trigger();
    EXPECT_TRUE(message.contains(readOnly)) << message.toStdString();
    // The system's own error text in its English form, so the check depends on the locale of the
    // test desktop.
    EXPECT_TRUE(message.contains("Read-only file system")) << message.toStdString();
    EXPECT_EQ(form.projectDir().saveDir(), before);
    EXPECT_EQ(form.saveFolderEdit()->text(), before);
}

TEST_F(AppMainWindowTest, AFolderNameWithALineBreakIsRefusedAndConfigIniStaysByteForByte) {
    const QString before = home.path() + "/Before/";
    QDir().mkpath(before);
    QFile ini(home.dataDir() + "/config.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Other]\r\nVideoDir=" + before + "\r\nFPS=15\r\n").toUtf8());
    ini.close();
    // The bytes to compare are read after this call, so anything it does to the file is not
    // counted against the refused choice.
    form.projectDir().settleSaveDir();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    ini.close();
    form.showSaveFolder(before);

    // Written out as it is, this name would end the VideoDir line after "Clips" and add two more:
    // a second [Other] header and VideoDir=/etc.
    const QString bad = home.path() + "/Clips\n[Other]\nVideoDir=/etc";
    form.setFolderChooser([&](QWidget *, const QString &, const QString &) { return bad; });
    QString message;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    form.commands().browse->trigger();
    EXPECT_TRUE(message.contains("line break")) << message.toStdString();
    EXPECT_TRUE(message.contains(bad)) << message.toStdString();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so a rewrite that changed only the \r\n line ends would fail too.
    EXPECT_EQ(ini.readAll(), bytes);
    EXPECT_EQ(form.projectDir().saveDir(), before);
    EXPECT_EQ(form.saveFolderEdit()->text(), before);
    EXPECT_FALSE(QFileInfo::exists(bad));
}

TEST_F(AppMainWindowTest, ShowWindowTravelsFromTheBottomRightCornerThenShowsOnce) {
    QList<QRect> frames;
    QObject::connect(form.showWindowOutline(), &OutlineAnimation::frame,
                     [&](const QRect &r) { frames << r; });
    const QRect desktop = form.screen()->geometry();
    // Taken while the window is still hidden; the last frame of the outline has to land exactly
    // here.
    const QRect target = form.frameGeometry();
    form.showWindow();
    form.showWindow(); // a second request while the outline runs changes nothing
    // The outline needs the event loop, which has not run yet, so neither request may have shown
    // the window.
    EXPECT_FALSE(form.isVisible());
    QElapsedTimer clock;
    clock.start();
    while (!form.isVisible() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(form.isVisible());
    ASSERT_GE(frames.size(), 2);
    // A 200 x 50 outline in the desktop's corner. QRect::right() is the last column inside: on a
    // screen of 1920 columns it is 1919, so the left edge is 1720 and the outline covers 1720 to
    // 1919.
    EXPECT_EQ(frames.first(), QRect(desktop.right() - 199, desktop.bottom() - 49, 200, 50));
    EXPECT_EQ(frames.last(), target);
    const qsizetype count = frames.size();
    form.showWindow(); // already showing: nothing happens
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(frames.size(), count);
    form.hide();
}

} // namespace
