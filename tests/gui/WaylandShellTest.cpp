// The program on a Wayland desktop, driven in-process under XWayland (label wayland, in the
// Wayland test desktop): recorder mode opens the desktop's screen-sharing session, a recording
// shows a Wayland-native window (which XWayland's root window does not hold), the desktop asks
// once, also across a restart, a declined question brings the main window back with a message,
// and the desktop ending the session stops the recording with a notice that says why.
#include "AppTestHome.h"
#include "GuiWait.h"
#include "ProgramShell.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TOpenFileForm.h"
#include "TVideoForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using GuiWait::modal;
using GuiWait::when;

int chooserQuestions() {
    QFile log(qEnvironmentVariable("WAYLAND_CHOOSER_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

// The middle frame of a recording as a picture (null when it does not decode).
QImage middleFrame(const QString &file) {
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-sseof", "-1", "-i", file, "-frames:v", "1", "-f",
                       "image2pipe", "-vcodec", "png", "-"});
    p.waitForFinished(60000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

class WaylandShellTest : public ::testing::Test {
protected:
    AppTestHome home;
    QString data = home.dataDir();
    std::unique_ptr<TForm1> form;
    ProgramShell *shell = nullptr;
    QProcess window;

    void SetUp() override {
        if (qEnvironmentVariable("TEST_DESKTOP_SESSION") != "wayland")
            GTEST_SKIP() << "needs the Wayland test desktop (TD_SESSION=wayland)";
        // A floating Wayland window in the middle of the screen, under the capture area.
        window.start(CAPTURO_COLOUR_WINDOW, {"10", "0", "1400x900"});
        ASSERT_TRUE(window.waitForReadyRead(30000)) << window.readAllStandardError().data();
        ASSERT_TRUE(window.readAllStandardOutput().contains("ready"));
    }
    void TearDown() override {
        form.reset();
        window.terminate();
        window.waitForFinished(5000);
        QTest::qWait(50);
    }
    void start() {
        QFile f(data + "/config.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nShowSaveMessage=1\nCaptureCursor=0\n");
        f.close();
        form = std::make_unique<TForm1>(data);
        shell = new ProgramShell(*form);
        form->projectDir().settleSaveDir();
        form->show();
        QTRY_VERIFY(form->isVisible());
    }
    void restart() {
        form.reset();
        QTest::qWait(50);
        form = std::make_unique<TForm1>(data);
        shell = new ProgramShell(*form);
        form->projectDir().settleSaveDir();
        form->show();
        QTRY_VERIFY(form->isVisible());
    }
    // Recorder mode, Record, then Stop after `seconds`; returns when recorder mode ended.
    void recordOnce(double seconds) {
        const TForm1::Commands &c = form->commands();
        RecordingController &controller = shell->controller();
        when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
        when([&] { return controller.state() == RecordingController::State::Recording; },
             [&, seconds] { QTimer::singleShot(int(seconds * 1000), [&] { c.stop->trigger(); }); });
        c.recorder->trigger();
    }
};

TEST_F(WaylandShellTest, RecordingsShowTheWaylandDesktopAndTheDesktopAsksOnce) {
    start();
    const int before = chooserQuestions();
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        if (run == 3)
            restart(); // the permission survives the program
        recordOnce(1.5);
        const QString file = form->projectDir().saveDir() + QString("Videoclip%1.avi").arg(run);
        ASSERT_TRUE(QFileInfo::exists(file));
        const QImage frame = middleFrame(file);
        ASSERT_FALSE(frame.isNull());
        // Every part of the picture is the Wayland window's colour (153,102,51): not the black
        // of XWayland's root window, and none of the program's own windows.
        for (int y = 0; y < frame.height(); y += 8)
            for (int x = 0; x < frame.width(); x += 8) {
                const QColor px = frame.pixelColor(x, y);
                ASSERT_TRUE(std::abs(px.red() - 153) < 30 && std::abs(px.green() - 102) < 30 &&
                            std::abs(px.blue() - 51) < 30)
                    << "at " << x << "," << y << ": " << px.red() << "," << px.green() << ","
                    << px.blue();
            }
        EXPECT_EQ(chooserQuestions(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 5000);
    }
}

// The desktop shows through the Record Tools window inside its red frame. A Wayland desktop
// draws an X window through XWayland whole, whatever its shape, so there the inside of the frame
// was black and hid what was to be recorded. What the desktop shows is read from a screen-sharing
// session of its own while the window is up.
TEST_F(WaylandShellTest, TheDesktopShowsInsideTheFrame) {
    start();
    const TForm1::Commands &c = form->commands();
    QImage shown;
    QString log;
    when([&] { return shell->recordTools().isVisible(); },
         [&] {
             QTest::qWait(300); // placed and painted
             const QRect a = shell->recordTools().CaptureRect();
             QProcess rec;
             rec.setProcessChannelMode(QProcess::MergedChannels);
             rec.start(CAPTURO_RECORD_TOOL,
                       {"--wayland", "--token", data + "/probe.token", "--out", data + "/probe.mkv",
                        "--crop",
                        QString("%1,%2,%3,%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height()),
                        "--fps", "10", "--seconds", "3", "--codec", "libx264"});
             // a repaint under the frame: a new session on a still screen may get no frame
             for (int i = 0; i < 300 && !log.contains("started_us="); ++i) {
                 rec.waitForReadyRead(100);
                 log += rec.readAll();
             }
             QTest::qWait(500); // the stream is on before the repaint
             ::kill(pid_t(window.processId()), SIGUSR1);
             rec.waitForFinished(60000);
             log += rec.readAll();
             shown = middleFrame(data + "/probe.mkv");
             shell->recordTools().close();
         });
    c.recorder->trigger();
    ASSERT_FALSE(shown.isNull()) << log.toStdString();
    // Below the tools panel, inside the frame: the Wayland window's colour (a step brighter
    // after the repaint), not black.
    const QColor px = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
    EXPECT_TRUE(px.red() > 120 && px.green() > 70 && px.blue() > 25 && px.red() > px.blue() + 60)
        << px.red() << "," << px.green() << "," << px.blue() << "\n"
        << log.toStdString();
}

// A snapshot on a Wayland desktop comes from the stream: the Wayland window's colour, without
// the Record Tools window's toolbar.
TEST_F(WaylandShellTest, SnapshotShowsTheWaylandWindow) {
    start();
    const TForm1::Commands &c = form->commands();
    QString shot;
    when([&] { return shell->recordTools().isVisible(); },
         [&] {
             shot = shell->controller().TakeSnapshot();
             shell->recordTools().close();
         });
    c.recorder->trigger();
    ASSERT_FALSE(shot.isEmpty());
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), shell->recordTools().CaptureRect().size());
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            const QColor px = image.pixelColor(x, y);
            ASSERT_TRUE(std::abs(px.red() - 153) < 30 && std::abs(px.green() - 102) < 30 &&
                        std::abs(px.blue() - 51) < 30)
                << "at " << x << "," << y << ": " << px.red() << "," << px.green() << ","
                << px.blue();
        }
}

TEST_F(WaylandShellTest, DeclinedQuestionBringsTheMainWindowBackWithAMessage) {
    start();
    const QString refuse = qEnvironmentVariable("WAYLAND_CHOOSER_REFUSE");
    QFile(refuse).open(QIODevice::WriteOnly);
    QString message;
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             message = modal<QMessageBox>()->text();
             modal<QMessageBox>()->accept();
         });
    form->commands().recorder->trigger();
    QFile::remove(refuse);
    EXPECT_EQ(message.toStdString(), "The desktop did not allow screen capture.");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(shell->recordTools().isVisible());
    EXPECT_FALSE(QFileInfo::exists(form->projectDir().saveDir() + "Videoclip1.avi"));
}

TEST_F(WaylandShellTest, DesktopEndingTheSessionStopsTheRecordingWithANotice) {
    start();
    const TForm1::Commands &c = form->commands();
    RecordingController &controller = shell->controller();
    const QString backend = qEnvironmentVariable("WAYLAND_PORTAL_BACKEND");
    when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] { QTimer::singleShot(1500, [&] { QProcess::execute(backend, {"stop"}); }); });
    c.recorder->trigger(); // returns when the recording (and recorder mode) ended
    EXPECT_EQ(QProcess::execute(backend, {"start"}), 0);
    EXPECT_FALSE(controller.isRecordingInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<TOpenFileForm *>() != nullptr, 5000);
    QString notes;
    for (const QLabel *l : form->findChild<TOpenFileForm *>()->findChildren<QLabel *>())
        notes += l->text() + '\n';
    EXPECT_TRUE(notes.contains("the desktop stopped sharing the screen")) << notes.toStdString();
    const QString file = form->projectDir().saveDir() + "Videoclip1.avi";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(middleFrame(file).isNull()) << "the file does not decode";
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
