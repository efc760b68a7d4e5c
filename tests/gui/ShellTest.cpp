// The main window joined to the rest of the program, driven in-process on the test desktop:
// the Close dialog by what it writes to config.ini and what the window then does; Exit during a
// recording by the file it leaves; the tray icon by the pictures it shows while recording.
#include "AppTestHome.h"
#include "GuiWait.h"
#include "ProgramShell.h"
#include "RecordingController.h"
#include "TCloseAskForm.h"
#include "TForm1.h"
#include "TOpenFileForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"
#include "TrayIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

using GuiWait::modal;
using GuiWait::when;

QAbstractButton *messageBoxButton(QMessageBox *box, QMessageBox::StandardButton which) {
    return box ? box->button(which) : nullptr;
}

// Duration (s) and frame count of a file by ffprobe; {-1, -1} when it does not decode. The count
// is the file's (an AVI's index), repeats of a still screen included.
std::pair<double, int> probe(const QString &path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_frames:format=duration", "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(60000);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (p.exitCode() != 0 || lines.size() < 2)
        return {-1, -1};
    return {lines[1].toDouble(), lines[0].toInt()};
}

class ShellTest : public ::testing::Test {
protected:
    AppTestHome home;
    QString data = home.dataDir();
    std::unique_ptr<TForm1> form;
    ProgramShell *shell = nullptr;

    void TearDown() override {
        form.reset();
        QTest::qWait(50);
    }
    void start(const QByteArray &config = {}) {
        if (!config.isEmpty()) {
            QFile f(data + "/config.ini");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(config);
        }
        form = std::make_unique<TForm1>(data);
        shell = new ProgramShell(*form);
        form->projectDir().settleSaveDir();
        form->show();
        QTRY_VERIFY(form->isVisible());
    }
    QString config(const char *key) const {
        return QString::fromStdString(IniFile(data + "/config.ini").readString("Other", key, "-"));
    }
};

TEST_F(ShellTest, FirstCloseOffersExitAndCancelKeepsTheWindow) {
    start();
    QSignalSpy closed(form.get(), &TForm1::closed);
    bool exitChosen = false;
    when([] { return modal<TCloseAskForm>() != nullptr; },
         [&] {
             exitChosen = !modal<TCloseAskForm>()->minimizeToTrayChosen();
             modal<TCloseAskForm>()->reject();
         });
    form->close();
    EXPECT_TRUE(exitChosen);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(config("NotCloseAsk"), "-");

    when([] { return modal<TCloseAskForm>() != nullptr; },
         [] { modal<TCloseAskForm>()->accept(); });
    form->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(config("NotCloseAsk"), "0");
    EXPECT_EQ(config("MinitoTray"), "0");
}

TEST_F(ShellTest, MinimizeToTrayForGoodIsWrittenAndLaterClosesHideWithoutAsking) {
    start();
    QSignalSpy closed(form.get(), &TForm1::closed);
    when([] { return modal<TCloseAskForm>() != nullptr; },
         [] {
             auto *dialog = modal<TCloseAskForm>();
             dialog->findChild<QRadioButton *>("MinimizeToTray")->setChecked(true);
             dialog->findChild<QCheckBox *>("DontShowAgain")->setChecked(true);
             dialog->accept();
         });
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(config("NotCloseAsk"), "1");
    EXPECT_EQ(config("MinitoTray"), "1");

    // Shown again from the tray, closed again: hidden at once, nothing asked.
    shell->tray().showWindowAction()->trigger();
    QTRY_VERIFY(form->isVisible());
    bool asked = false;
    when([] { return modal<QDialog>() != nullptr; },
         [&] {
             asked = true;
             modal<QDialog>()->reject();
         },
         1500);
    form->close();
    QTest::qWait(1700);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed.count(), 0);
}

// Recorder mode, Record, then Exit from the tray while recording: the question comes, Cancel
// keeps recording, OK finishes the file and ends the program.
TEST_F(ShellTest, ExitWhileRecordingAsksThenFinishesTheFile) {
    start("[Other]\nNotCloseAsk=1\nMinitoTray=1\n");
    QSignalSpy closed(form.get(), &TForm1::closed);
    RecordingController &controller = shell->controller();
    const TForm1::Commands &c = form->commands();
    int questions = 0;
    std::set<int> trayIcons;

    when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] {
             QTimer::singleShot(2500, [&] {
                 trayIcons.insert(shell->tray().iconIndex());
                 // First answer Cancel: the recording goes on.
                 when([] { return modal<QMessageBox>() != nullptr; },
                      [&] {
                          ++questions;
                          EXPECT_EQ(modal<QMessageBox>()->text(),
                                    "Recording video now.\n\nDo you want to Stop it?");
                          // Asked outside the recorded area, so it is not in the video.
                          const QRect box = modal<QMessageBox>()->frameGeometry();
                          const QRect area = shell->recordTools().geometry();
                          EXPECT_FALSE(box.intersects(area))
                              << "box " << box.x() << "," << box.y() << " " << box.width() << "x"
                              << box.height() << " area " << area.x() << "," << area.y() << " "
                              << area.width() << "x" << area.height();
                          messageBoxButton(modal<QMessageBox>(), QMessageBox::Cancel)->click();
                      });
                 shell->tray().exitAction()->trigger();
                 EXPECT_TRUE(controller.isRecordingInProgress());
                 EXPECT_EQ(closed.count(), 0);
                 // Then OK.
                 when([] { return modal<QMessageBox>() != nullptr; },
                      [&] {
                          ++questions;
                          messageBoxButton(modal<QMessageBox>(), QMessageBox::Ok)->click();
                      });
                 form->close();
             });
         });
    // The blink: sample the tray picture while recording.
    auto *sampler = new QTimer(form.get());
    QObject::connect(sampler, &QTimer::timeout, [&] {
        if (controller.state() == RecordingController::State::Recording)
            trayIcons.insert(shell->tray().iconIndex());
    });
    sampler->start(120);

    c.recorder->trigger(); // returns when recorder mode ends
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
    sampler->stop();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(trayIcons, (std::set<int>{0, 4}));
    const QString file = form->projectDir().saveDir() + "Videoclip1.avi";
    ASSERT_TRUE(QFileInfo::exists(file));
    const auto [duration, frames] = probe(file);
    EXPECT_GT(frames, 20) << "frames";
    EXPECT_GT(duration, 2.0);
}

// The managed windows from the bottom of the stack up, and the active one, as the window
// manager has them.
QList<WId> stackingOrder() {
    QProcess p;
    p.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    p.waitForFinished(10000);
    QList<WId> ids;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &id : out.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}
WId activeWindow() {
    QProcess p;
    p.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .section('#', 1)
        .split(',')
        .value(0)
        .trimmed()
        .toULongLong(nullptr, 16);
}

// A full disk ends the recording with a warning while the main window comes back: the warning
// is above the main window and has the focus, so the window that ignores clicks meanwhile is
// never the one on top.
TEST_F(ShellTest, TheDiskFullWarningOpensAboveTheMainWindowWithTheFocus) {
    start("[Other]\nNotCloseAsk=1\n");
    RecordingController &controller = shell->controller();
    const TForm1::Commands &c = form->commands();
    int boxIndex = -1, formIndex = -1;
    WId active = 0, box = 0;
    when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] {
             QTimer::singleShot(1000, [&] {
                 emit form->videoGrabber().OnRecordingError(QString(), "No space left on device");
             });
         });
    when([&] { return modal<QMessageBox>() != nullptr && form->isVisible(); },
         [&] {
             // The main window's outline and its coming to the front are over by then.
             QTimer::singleShot(2000, [&] {
                 box = modal<QMessageBox>()->winId();
                 const QList<WId> order = stackingOrder();
                 boxIndex = int(order.indexOf(box));
                 formIndex = int(order.indexOf(form->winId()));
                 active = activeWindow();
                 messageBoxButton(modal<QMessageBox>(), QMessageBox::Ok)->click();
             });
         });
    c.recorder->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(box != 0, 20000);
    ASSERT_GE(formIndex, 0);
    EXPECT_GT(boxIndex, formIndex) << "the warning is beneath the main window";
    EXPECT_EQ(active, box) << "the warning does not have the focus";
}

// A message far too long for the screen (a page's text, a path) keeps the box on the screen,
// with its OK button.
TEST_F(ShellTest, AMessageBoxHoldsItsSizeToTheScreen) {
    start();
    const QRect screen = form->screen()->availableGeometry();
    QRect shown;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             QTimer::singleShot(300, [&] {
                 shown = modal<QMessageBox>()->frameGeometry();
                 messageBoxButton(modal<QMessageBox>(), QMessageBox::Ok)->click();
             });
         });
    QMessageBox::information(nullptr, "Orvanta Capturo",
                             "Version " + QString(900000, '9') + "\n" +
                                 QString("line\n").repeated(500));
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
}

// A desktop without a browser or a file manager: xdg-open and gio start and fail. Open Folder
// and the product page tell the user, with what was to be opened.
TEST_F(ShellTest, WithoutABrowserOrFileManagerTheUserIsToldWhatToOpen) {
    QTemporaryDir bin;
    for (const char *name : {"xdg-open", "gio"}) {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$*'\" >&2\nexit 3\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    start();
    struct Case {
        QAction *command;
        QString named;
    } cases[] = {{form->commands().openFolder, form->projectDir().saveDir()},
                 {form->commands().productPage, "https://www.orvanta.com/capturo/"}};
    for (const Case &c : cases) {
        QString message;
        when([] { return modal<QMessageBox>() != nullptr; },
             [&] {
                 message = modal<QMessageBox>()->text();
                 messageBoxButton(modal<QMessageBox>(), QMessageBox::Ok)->click();
             });
        c.command->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 15000);
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        EXPECT_TRUE(message.startsWith("Nothing on this desktop could open"))
            << message.toStdString();
    }
    qputenv("PATH", path);
}

QStringList visibleItems(const QMenu *menu) {
    QStringList items;
    for (const QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            items << a->text();
    return items;
}

TEST_F(ShellTest, StopShowsTheNoticeWhenAskedForAndTheTrayMenuFollowsTheMode) {
    start("[Other]\nShowSaveMessage=1\n");
    RecordingController &controller = shell->controller();
    const TForm1::Commands &c = form->commands();
    const QStringList idle{"Show Window", "Open Folder", "Exit"};
    EXPECT_EQ(visibleItems(shell->tray().menu()), idle);
    QStringList inRecorderMode;
    when([&] { return shell->recordTools().isVisible(); },
         [&] {
             inRecorderMode = visibleItems(shell->tray().menu());
             c.record->trigger();
         });
    // The tray's Pause item while paused: "Resume" with the resume image, then back.
    QAction *trayPause = shell->tray().pauseAction();
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage pauseImage = image(trayPause->icon());
    QStringList captions;
    QList<QImage> images;
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] {
             for (int i = 0; i < 2; ++i) {
                 trayPause->trigger();
                 captions << trayPause->text();
                 images << image(trayPause->icon());
             }
             QTimer::singleShot(1500, [&] { c.stop->trigger(); });
         });
    c.recorder->trigger();
    EXPECT_EQ(captions, (QStringList{"Resume", "Pause"}));
    ASSERT_EQ(images.size(), 2);
    EXPECT_NE(images[0], pauseImage) << "the Resume item shows the pause image";
    EXPECT_EQ(images[1], pauseImage);
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<TOpenFileForm *>() != nullptr, 5000);
    auto *notice = form->findChild<TOpenFileForm *>();
    EXPECT_EQ(QFileInfo(notice->filePath()).fileName(), "Videoclip1.avi");
    QTRY_VERIFY(form->isVisible()); // after the short outline animation
    EXPECT_EQ(shell->tray().iconIndex(), 4);
    EXPECT_EQ(inRecorderMode, (QStringList{"Record", "Pause", "Stop", "Open Folder", "Exit"}));
    EXPECT_EQ(visibleItems(shell->tray().menu()), idle);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
