// Whole recordings through the controller, as a user makes them: Record in the Record Tools
// window, the countdown, the stop bar's Pause and Stop, then the file decoded with FFmpeg.
#include "CaptureGeometry.h"
#include "FilesFakeFileManager.h"
#include "RecordingHarness.h"
#include "RecordingVideoProbe.h"
#include "TRedForm.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Far from the colours of the program's own windows: the frame's pure red (255, 0, 0) is 235 away
// in red alone, so the tolerance of nearBackdrop() cannot swallow it.
const QColor Backdrop(20, 40, 200);

// A plain blue desktop: anything of ours that got into a frame shows up against it. Smaller
// than the screen, or the window manager would take it for a full-screen window and raise it
// above everything.
const QRect BackdropRect(0, 0, 1600, 1000);
// Frameless, so that X reports exactly the rectangle set here; SetUp() compares the two for
// equality.
class Backdrop_ : public QWidget {
public:
    Backdrop_() : QWidget(nullptr, Qt::FramelessWindowHint) { setGeometry(BackdropRect); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Backdrop); }
};

// Each channel may be off by up to 59, which leaves room for colour shifts in the decoded picture:
// red 0 to 79, green 0 to 99, blue 141 to 255. One channel out of range is enough to make the
// pixel foreign.
bool nearBackdrop(QRgb c) {
    return std::abs(qRed(c) - Backdrop.red()) < 60 && std::abs(qGreen(c) - Backdrop.green()) < 60 &&
           std::abs(qBlue(c) - Backdrop.blue()) < 60;
}

// Frames whose sample grid strays from the backdrop.
int framesWithForeignPixels(const QString &file, RecordingVideoInfo &info) {
    int bad = 0;
    // probeRecording() also hands over the repeated pictures of a still screen, so the count is in
    // the same unit as info.frames.
    info = probeRecording(file, [&](const QImage &img) {
        // Every twelfth pixel from 4 on, 53 x 40 samples for a 640 x 480 picture. Something
        // narrower than the step can lie between two samples.
        for (int y = 4; y < img.height() - 4; y += 12)
            for (int x = 4; x < img.width() - 4; x += 12)
                if (!nearBackdrop(img.pixel(x, y))) {
                    ++bad;
                    // Leaves only the callback for this picture: a frame counts once, however many
                    // foreign pixels it has.
                    return;
                }
    });
    return bad;
}

// Frames in which the backdrop, up to its very edges, shows anything else. For a recording of
// the whole screen: the backdrop is its top left part.
int framesWithForeignPixelsOnBackdrop(const QString &file, RecordingVideoInfo &info) {
    int bad = 0;
    info = probeRecording(file, [&](const QImage &img) {
        // A 1920 x 1080 frame is looked at only in its first 1600 columns and 1000 rows; the rest
        // of the desktop is not ours to judge.
        const int right = std::min(img.width(), BackdropRect.width());
        const int bottom = std::min(img.height(), BackdropRect.height());
        // The top eight rows are read one by one and the columns start at 0, so that even a line
        // one pixel high along the top edge is found.
        for (int y = 0; y < bottom; y += (y < 8 || y > bottom - 8) ? 1 : 12)
            for (int x = 0; x < right; x += 6)
                if (!nearBackdrop(img.pixel(x, y))) {
                    ++bad;
                    return;
                }
    });
    return bad;
}

class RecordingEndToEnd : public ::testing::Test {
protected:
    // Made in SetUp() after the engine check. If that check fails the pointer stays null, but
    // googletest then does not run the test body.
    std::unique_ptr<RecordingHarness> h;
    Backdrop_ backdrop;
    MessageBoxCatcher boxes;

    void SetUp() override {
        // The test desktop always records: an engine that cannot is a failure, not a skip.
        ASSERT_TRUE(engineCanRecord()) << "the capture engine cannot record on this desktop";
        h = std::make_unique<RecordingHarness>();
        backdrop.show();
        // Showing a window is only a request to the X server, so the test waits until X itself
        // reports the position.
        ASSERT_TRUE(waitFor([&] { return xGeometry(backdrop.winId()) == BackdropRect; }));
        h->tools->ResetSize();
        h->tools->show();
        // The window is 3 pixels larger than the captured area on each side: 646 x 486 around 640
        // x 480. Centred on a 1920 x 1080 screen that gives (1920 - 646) / 2 = 637 and (1080 -
        // 486) / 2 = 297.
        ASSERT_TRUE(
            waitFor([&] { return xGeometry(h->tools->winId()) == QRect(637, 297, 646, 486); }));
        // A geometry reported by X does not mean that the windows are painted yet, hence the extra
        // time.
        pump(300);
    }
    // Looks the button up by object name and returns null for an unknown one; the callers use the
    // result unchecked.
    QToolButton *barButton(const char *name) {
        return h->stopBar->findChild<QToolButton *>(QLatin1String(name));
    }
    // Where X has the bar (Qt can be wrong about frameless tool windows), plus the button's place.
    void clickBarButton(QWidget *w) {
        // geometry() is relative to the button's parent, so the sum is right only for a direct
        // child of the bar.
        clickAt(xGeometry(h->stopBar->winId()).topLeft() + w->geometry().center());
    }
    // A short recording: Record, `ms` of recording, Stop. Returns the file.
    QString recordFor(int ms) {
        // Returns only once the countdown is over, so the state can be asked for on the next line.
        h->record.trigger();
        if (!h->controller->isRecordingInProgress())
            return {};
        // Must be read before Stop: the controller's file name is empty again once it is idle.
        const QString file = h->controller->recordingFile();
        pump(ms);
        h->stop.trigger();
        return file;
    }
};

TEST_F(RecordingEndToEnd, RecordPauseResumeStopGivesTheAreaWithoutThePause) {
    FilesFakeFileManager fm;
    QStringList titles;
    QObject::connect(h->controller.get(), &RecordingController::applicationTitleChanged,
                     [&](const QString &t) { titles << t; });
    // What the stop bar's clock shows, and when, from the moment the recording begins.
    QElapsedTimer sinceStart;
    // Pairs of milliseconds since the recording began and the text shown then; searched below for
    // the first sight of 00:00:01.
    QList<std::pair<qint64, QString>> clock;
    QTimer watch;
    // Until this signal the timer is invalid and the watch stores nothing, which keeps the
    // countdown out of the measurement.
    QObject::connect(h->controller.get(), &RecordingController::recordingStarted,
                     [&] { sinceStart.start(); });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sinceStart.isValid())
            clock << std::pair{sinceStart.elapsed(), h->stopBar->clockText()};
    });
    // Has to run before Record is triggered: the trigger call covers the countdown and the start,
    // and the first samples may fall within it.
    watch.start(50);
    h->record.trigger();
    ASSERT_EQ(h->controller->state(), RecordingController::State::Recording)
        << boxes.texts.join("|").toStdString();
    const QString file = h->controller->recordingFile();
    EXPECT_EQ(file, h->dirs.saveDir() + "Videoclip1.avi");
    EXPECT_EQ(h->controller->mostRecentFile().name(), "Videoclip1.avi");

    // Recording: the tools window is away, the red frame and the stop bar are up.
    EXPECT_FALSE(h->tools->isVisible());
    // An assertion, because the wait below dereferences the frame.
    ASSERT_NE(h->tools->redFrame(), nullptr);
    EXPECT_TRUE(waitFor(
        [&] { return xGeometry(h->tools->redFrame()->winId()) == QRect(637, 297, 646, 486); }));
    // The bar touches the lower edge of the frame, 297 + 486 = 783, and has the same width, so it
    // stays out of the recorded area.
    EXPECT_TRUE(
        waitFor([&] { return xGeometry(h->stopBar->winId()) == QRect(637, 783, 646, 32); }));
    EXPECT_EQ(barButton("StopButton")->text(), "Stop Recording");
    EXPECT_EQ(barButton("PauseButton")->text(), "Pause");
    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // plain braces after it could not supply one.
    for (auto [action, enabled] : {std::pair{&h->record, false},
                                   {&h->fileRecord, false},
                                   {&h->pause, true},
                                   {&h->filePause, true},
                                   {&h->stop, true},
                                   {&h->fileStop, true},
                                   {&h->snapshot, true},
                                   {&h->options, false},
                                   {&h->config, false},
                                   {&h->hotKeyMenu, false}})
        EXPECT_EQ(action->isEnabled(), enabled) << action->text().toStdString();

    // The stop bar's clock reads 00:00:01 about a second in.
    ASSERT_TRUE(waitFor([&] { return h->stopBar->clockText() == "00:00:01"; }, 3000));
    qint64 firstSecond = sinceStart.elapsed();
    // The wait above may notice the change late, so the earliest stored sample wins: noticed at
    // 1180 ms but sampled at 1050 ms gives 1050.
    for (const auto &[ms, text] : clock)
        if (text == "00:00:01")
            firstSecond = std::min(firstSecond, ms);
    EXPECT_GE(firstSecond, 900);
    EXPECT_LE(firstSecond, 2000);
    QSet<QRgb> recordingColours, pausedColours;
    // Used as a sampling loop rather than as a check: each poll stores the frame's present colour
    // until four seconds are recorded. The result is of no interest; the colours are checked after
    // the stop.
    waitFor(
        [&] {
            if (TRedForm *red = h->tools->redFrame())
                recordingColours << red->colour().rgb();
            return sinceStart.elapsed() >= 4000;
        },
        6000);

    clickBarButton(barButton("PauseButton"));
    ASSERT_TRUE(waitFor([&] { return h->controller->isPaused(); }));
    EXPECT_EQ(h->pause.text(), "Resume");
    EXPECT_EQ(barButton("PauseButton")->text(), "Resume <>");
    // The clock gets time to come to rest before its text is taken as the frozen value.
    pump(700);
    const QString frozen = h->stopBar->clockText();
    QElapsedTimer paused;
    paused.start();
    // Waits 1.3 seconds, longer than one step of the clock, so a clock still running would show
    // another text afterwards. The frame's colours during the pause are collected on the way.
    waitFor(
        [&] {
            if (TRedForm *red = h->tools->redFrame())
                pausedColours << red->colour().rgb();
            return paused.elapsed() >= 1300;
        },
        3000);
    EXPECT_EQ(h->stopBar->clockText(), frozen);

    // The same button resumes. Its text now ends in " <>", which it did not before the first
    // click, while the action's text stays plain.
    clickBarButton(barButton("PauseButton"));
    ASSERT_TRUE(waitFor([&] { return !h->controller->isPaused(); }));
    EXPECT_EQ(barButton("PauseButton")->text(), "Pause <>");
    EXPECT_EQ(h->pause.text(), "Pause");
    pump(2000);
    clickBarButton(barButton("StopButton"));
    ASSERT_TRUE(
        waitFor([&] { return h->controller->state() == RecordingController::State::Idle; }));

    // The frame has to show both red and green while recording, so it must have changed colour
    // within the four seconds sampled.
    EXPECT_TRUE(recordingColours.contains(QColor(Qt::red).rgb()));
    EXPECT_TRUE(recordingColours.contains(QColor(0, 255, 0).rgb()));
    EXPECT_TRUE(pausedColours.contains(QColor(Qt::yellow).rgb()));
    // value() gives an empty string for an empty list, so a missing title fails this check instead
    // of crashing the test.
    EXPECT_EQ(titles.value(0), "00:00:00");
    EXPECT_TRUE(titles.contains("00:00:01 Recording"));
    // Ties the title to the bar: both must have stopped at the same time.
    EXPECT_TRUE(titles.contains(frozen + " Paused"));

    // Back to idle, the main window shown again.
    EXPECT_EQ(h->mainWindowShown, 1);
    EXPECT_EQ(h->controller->applicationTitle(), "Orvanta Capturo - Stop");
    EXPECT_TRUE(h->record.isEnabled());
    EXPECT_FALSE(h->pause.isEnabled());
    EXPECT_FALSE(h->stop.isEnabled());
    EXPECT_TRUE(h->options.isEnabled());
    EXPECT_EQ(h->tools->redFrame(), nullptr);
    EXPECT_FALSE(h->stopBar->isVisible());
    EXPECT_TRUE(h->controller->recordingFile().isEmpty());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();

    // About 4 + 2 seconds recorded; none of our windows in any frame.
    RecordingVideoInfo info;
    const int foreign = framesWithForeignPixels(file, info);
    ASSERT_TRUE(info.opened) << file.toStdString();
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    // The pause lasted at least 0.7 + 1.3 = 2 seconds. Had it been recorded, the file would be 8
    // seconds or longer and break the upper limit.
    EXPECT_GT(info.durationSeconds, 5.0);
    EXPECT_LT(info.durationSeconds, 7.5);
    EXPECT_EQ(foreign, 0) << "of " << info.frames << " frames";

    // "Open Folder" asks the file manager to show the recording.
    h->controller->OpenFolder();
    // The request may reach the file manager after OpenFolder() has returned, so the test waits
    // for it before comparing.
    ASSERT_TRUE(waitFor([&] { return !fm.shownItems.isEmpty(); }));
    EXPECT_EQ(fm.shownItems, QStringList{QUrl::fromLocalFile(file).toString()});
}

TEST_F(RecordingEndToEnd, WindowOf650x487Records644x480) {
    // Resized from outside through X, as a window manager would do it, not through Qt. Less the
    // border of 3 pixels a side the inside is 644 x 481, and the odd row is dropped from the
    // video.
    xdo({"windowsize", QString::number(h->tools->winId()), "650", "487"});
    ASSERT_TRUE(waitFor([&] { return xGeometry(h->tools->winId()).size() == QSize(650, 487); }));
    pump(200);
    const QString file = recordFor(1500);
    ASSERT_FALSE(file.isEmpty()) << boxes.texts.join("|").toStdString();
    const RecordingVideoInfo info = probeRecording(file);
    EXPECT_EQ(info.width, 644);
    EXPECT_EQ(info.height, 480);
}

TEST_F(RecordingEndToEnd, NamesSkipExistingClipsAndTheCounterMovesOn) {
    // Opening for writing creates an empty file, and the temporary closes it at once. Empty files
    // are enough: a name counts as taken because it exists.
    for (const char *n : {"Videoclip1.avi", "Videoclip2.avi"})
        QFile(h->dirs.saveDir() + n).open(QIODevice::WriteOnly);
    EXPECT_EQ(recordFor(800), h->dirs.saveDir() + "Videoclip3.avi");
    EXPECT_EQ(h->controller->clipCounter(), 4);
    // Recording put the tools window away and the stop brought back the main window, so it is
    // shown again for the second clip.
    h->tools->show();
    EXPECT_EQ(recordFor(800), h->dirs.saveDir() + "Videoclip4.avi");
    // The counter stays at 4 although Videoclip4.avi now exists. It may therefore name a clip
    // already on disk, and the search for a free name cannot rely on the counter alone.
    EXPECT_EQ(h->controller->clipCounter(), 4);
    EXPECT_TRUE(probeRecording(h->dirs.saveDir() + "Videoclip3.avi").opened);
    EXPECT_TRUE(probeRecording(h->dirs.saveDir() + "Videoclip4.avi").opened);
}

TEST_F(RecordingEndToEnd, EngineErrorStopsKeepsTheFileAndNamesItAndTheReason) {
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress());
    const QString file = h->controller->recordingFile();
    pump(1500);
    // The test sends the engine's error signal itself while the real engine is still recording.
    // The controller must end the recording on its own, and the 1.5 seconds written so far must
    // still decode.
    emit h->engine.OnRecordingError(file, "No space left on device");
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains(file));
    EXPECT_TRUE(boxes.texts[0].contains("No space left on device"));
    EXPECT_EQ(h->controller->state(), RecordingController::State::Idle);
    EXPECT_EQ(h->mainWindowShown, 1);
    EXPECT_TRUE(h->record.isEnabled());
    EXPECT_TRUE(probeRecording(file).opened);
}

TEST_F(RecordingEndToEnd, RecorderModeRecordFromItsButtonAndStopFromTheBarEndsIt) {
    h->tools->hide();
    QString file;
    // RunRecorderMode() below returns only when the mode is over, so everything that happens
    // during it is arranged beforehand with signals and timers.
    QObject::connect(h->controller.get(), &RecordingController::recordingStarted,
                     [&](const QString &f) {
                         file = f;
                         QTimer::singleShot(1500, [&] { clickBarButton(barButton("StopButton")); });
                     });
    QTimer::singleShot(800, [&] {
        QWidget *record = h->tools->findChild<QWidget *>("ToolButton1");
        // mapTo() adds up the positions of all parents in between, so the button may lie at any
        // depth inside the window.
        clickAt(xGeometry(h->tools->winId()).topLeft() +
                record->mapTo(h->tools.get(), record->rect().center()));
    });
    // If the click on Stop does not end the mode, closing the window after 30 seconds does, so the
    // test fails instead of hanging. Being single-shot, the timer is still active afterwards only
    // if it never fired.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] { h->tools->close(); });
    failsafe.start(30000);
    h->tools->RunRecorderMode();
    EXPECT_TRUE(failsafe.isActive()) << "recorder mode did not end by Stop";
    EXPECT_FALSE(h->tools->isVisible());
    EXPECT_EQ(h->mainWindowShown, 1);
    EXPECT_EQ(h->controller->state(), RecordingController::State::Idle);
    ASSERT_FALSE(file.isEmpty()) << boxes.texts.join("|").toStdString();
    RecordingVideoInfo info;
    EXPECT_EQ(framesWithForeignPixels(file, info), 0) << "of " << info.frames << " frames";
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
}

TEST_F(RecordingEndToEnd, StopWhilePausedLeavesTheBarReadyForTheNextRecording) {
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h->controller->recordingFile();
    pump(1000);
    h->pause.trigger();
    pump(600);
    // Stop comes with the bar's Pause button still pressed in; the next recording must find it
    // released and with its first wording.
    h->stop.trigger();
    EXPECT_TRUE(probeRecording(file).opened);
    h->tools->show();
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress());
    EXPECT_FALSE(barButton("PauseButton")->isChecked());
    // Only the beginning is compared, because the button may read "Pause" or "Pause <>" when it is
    // not pressed.
    EXPECT_TRUE(barButton("PauseButton")->text().startsWith("Pause"));
    EXPECT_EQ(h->pause.text(), "Pause");
    h->stop.trigger();
}

TEST_F(RecordingEndToEnd, FullScreenShowsNoneOfOurWindowsAndNoneLeavesTheScreen) {
    ASSERT_TRUE(h->tools->FitTo("Full Screen"));
    ASSERT_EQ(h->tools->CaptureRect(), QRect(0, 0, 1920, 1080));
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h->controller->recordingFile();
    // No room outside the area: the bar is not shown; the tray and the hot keys remain.
    pump(1500);
    EXPECT_FALSE(h->stopBar->isVisible());
    h->stop.trigger();
    RecordingVideoInfo info;
    // The frame also holds the desktop right of x = 1600 and below y = 1000, where there is no
    // backdrop. The plain count would call that foreign in every frame.
    EXPECT_EQ(framesWithForeignPixelsOnBackdrop(file, info), 0) << "of " << info.frames;
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
}

TEST_F(RecordingEndToEnd, DialogsDuringARecordingStayOutOfTheArea) {
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h->controller->recordingFile();
    // Kept as a copy, since the red frame is gone after the stop and the area is needed once more
    // at the end. It includes the 3 pixel border.
    const QRect area = xGeometry(h->tools->redFrame()->winId());
    // A dialog the program would centre on the area.
    QDialog dialog;
    dialog.setFixedSize(400, 150);
    // Half of 400 x 150 is subtracted, which puts the dialog in the very middle of the area.
    dialog.move(area.center() - QPoint(200, 75));
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return !xFrameGeometry(dialog.winId()).isEmpty(); }));
    // Time for the dialog to be moved away. The position is then read from X with the window
    // manager's frame, so the title bar must be outside the area too.
    pump(800);
    const QRect placed = xFrameGeometry(dialog.winId());
    EXPECT_FALSE(placed.intersects(area)) << placed.x() << "," << placed.y();
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(placed)) << placed.x() << "," << placed.y();
    pump(700);
    dialog.hide();
    h->stop.trigger();
    RecordingVideoInfo info;
    // The recording ran from before the dialog was shown, so this also fails if the dialog was in
    // the picture only for a moment before it was moved.
    EXPECT_EQ(framesWithForeignPixels(file, info), 0) << "of " << info.frames;
    // After the recording dialogs go where they like again.
    dialog.move(area.center() - QPoint(200, 75));
    dialog.show();
    EXPECT_TRUE(waitFor([&] { return xFrameGeometry(dialog.winId()).intersects(area); }));
}

// Fills itself with pseudo-random pixels that differ from one paint to the next, so that neither
// the previous picture nor neighbouring pixels help the encoder.
class NoiseWindow : public QWidget {
public:
    explicit NoiseWindow(const QRect &r) : QWidget(nullptr, Qt::FramelessWindowHint) {
        setGeometry(r);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QImage img(size(), QImage::Format_RGB32);
        auto *px = reinterpret_cast<quint32 *>(img.bits());
        // A linear congruential generator; the unsigned product wraps at 2^32 by definition. The
        // seed lives on in the member, so the next paint continues the sequence instead of
        // repeating the picture. RGB32 takes four bytes a pixel, hence the division.
        for (qsizetype i = 0; i < qsizetype(img.sizeInBytes() / 4); ++i)
            px[i] = m_seed = m_seed * 1664525u + 1013904223u;
        QPainter(this).drawImage(0, 0, img);
    }

private:
    quint32 m_seed = 1;
};

// The test desktop's small file systems (mounted when it runs as root, as it does here).
QString testDisk(const char *variable) {
    // An unset variable gives an empty string, which the tests report as a missing mount.
    return QString::fromLocal8Bit(qgetenv(variable));
}

TEST_F(RecordingEndToEnd, ReadOnlySaveFolderIsNamedWithTheReasonAndKeepsTheClipNumber) {
    const QString readOnly = testDisk("CAPTURO_TEST_READONLY_DIR");
    ASSERT_FALSE(readOnly.isEmpty()) << "the test desktop mounted no read-only folder";
    const QString good = h->dirs.saveDir();
    h->dirs.configIni().writeString("Other", "VideoDir", iniBytes(readOnly + "/"));
    // Told before the countdown: the user does not wait three seconds to hear it.
    bool countdownShown = false;
    QTimer watch;
    // The timer can fire only while the trigger call runs an event loop. The flag stays set once
    // the countdown was seen, so a short one is not forgotten by the next tick.
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { countdownShown = countdownShown || h->controller->countdown(); });
    watch.start(20);
    h->record.trigger();
    watch.stop();
    EXPECT_FALSE(countdownShown) << "the folder was checked only after the countdown";
    EXPECT_FALSE(h->controller->isRecordingInProgress());
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains(readOnly)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("Read-only file system")) << boxes.texts[0].toStdString();
    EXPECT_FALSE(boxes.texts[0].contains("Compressor")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(h->record.isEnabled());
    // The failed attempt used up no number, which is why the recording at the end is
    // Videoclip1.avi again.
    EXPECT_EQ(h->controller->clipCounter(), 1);
    // A snapshot into it names the same reason, not a missing Image folder.
    boxes.texts.clear();
    EXPECT_EQ(h->controller->TakeSnapshot(), "");
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains("Read-only file system")) << boxes.texts[0].toStdString();
    EXPECT_FALSE(boxes.texts[0].contains("No such file")) << boxes.texts[0].toStdString();

    // The folder is changed back in the settings while the program runs; the next recording has to
    // pick it up.
    h->dirs.configIni().writeString("Other", "VideoDir", iniBytes(good));
    h->tools->show();
    EXPECT_EQ(recordFor(800), good + "Videoclip1.avi");
}

TEST_F(RecordingEndToEnd, FullDiskEndsWithTheMessageAndAFileThatPlaysToThatMoment) {
    const QString disk = testDisk("CAPTURO_TEST_SMALL_DISK");
    ASSERT_FALSE(disk.isEmpty()) << "the test desktop mounted no small disk";
    const QString folder = disk + "/full/";
    QDir().mkpath(folder);
    // Leave about 3 MiB free: a few seconds of this recording.
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    // write() may only fill QFile's buffer and still report success; flush() is what brings out
    // that the disk is full.
    while (filler.write(block) == block.size() && filler.flush())
        ;
    filler.close();
    // Cutting 3 * 1024 * 1024 = 3145728 bytes off the filler frees that much again for the
    // recording.
    ASSERT_TRUE(filler.resize(filler.size() - 3 * 1024 * 1024));
    // Empties the disk when the test ends, also when an assertion below leaves it early, so a
    // later run finds room.
    struct Cleanup {
        QString disk;
        ~Cleanup() { QDir(disk).removeRecursively(); }
    } cleanup{disk};

    int notices = 0;
    RecordingHooks hooks;
    hooks.showSaveMessage = [] { return true; };
    hooks.showCompletionNotice = [&](const QString &) { ++notices; };
    h->controller->setHooks(hooks);
    h->dirs.configIni().writeString("Other", "VideoDir", iniBytes(folder));
    // Noise in a part of the area, new for every frame, so the pictures take room.
    NoiseWindow noise(QRect(800, 400, 200, 150));
    noise.show();
    QTimer paint;
    // update() has several overloads; qOverload<>() picks the one without arguments.
    QObject::connect(&paint, &QTimer::timeout, &noise, qOverload<>(&QWidget::update));
    h->record.trigger();
    ASSERT_TRUE(h->controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h->controller->recordingFile();
    QElapsedTimer since;
    since.start();
    paint.start(40);
    ASSERT_TRUE(waitFor([&] { return !h->controller->isRecordingInProgress(); }, 60000))
        << "the disk did not fill";
    const double filledAt = since.elapsed() / 1000.0;
    paint.stop();
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains(file)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("No space left on device")) << boxes.texts[0].toStdString();
    EXPECT_EQ(notices, 0) << "a recording cut short by the disk is not \"Save Completed\"";
    const RecordingVideoInfo info = probeRecording(file);
    ASSERT_TRUE(info.opened) << file.toStdString();
    // The file may lack at most the last two seconds: with the disk full after 8.5 seconds, more
    // than 6.5 must play.
    EXPECT_GT(info.durationSeconds, filledAt - 2.0) << "disk full after " << filledAt << " s";
}

} // namespace
