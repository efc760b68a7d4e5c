// The settings dialog and the recorder settings on the running program (main window, shell,
// engine) in the test desktop: what the dialog and the panels write to config.ini, what the
// next recording is (decoded with ffprobe), what a restart brings back, and what the sound
// server's sources are left at.
#include "AppTestHome.h"
#include "AudioSettingsPanel.h"
#include "ConfigError.h"
#include "GuiWait.h"
#include "IniFile.h"
#include "OutputFormats.h"
#include "ProgramShell.h"
#include "RecorderSettings.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TSettingForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"
#include "VideoSettingsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using GuiWait::modal;
using GuiWait::when;

// Runs a tool to its end and returns standard output followed by standard error, trimmed. Both are
// needed because ffmpeg reports its measurements on standard error, so an error message also ends
// up in the result. The exit code is not looked at: a program that cannot start gives "", and one
// still running after 60 s gives what it has printed so far. The wait blocks this thread, so no
// window of the program handles events meanwhile.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// "codec_name,width,r_frame_rate" of the first stream of `type`, "" when there is none.
QString stream(const QString &file, const char *type) {
    // Two fields are asked for, so a Windows Media track at 15 frames reads "wmv2,15/1". With -v
    // error a good file adds no log text, while a file ffprobe cannot read yields its error
    // message instead of "".
    return run("ffprobe", {"-v", "error", "-select_streams", type, "-show_entries",
                           "stream=codec_name,r_frame_rate", "-of", "csv=p=0", file});
}

// Mean loudness of the sound track in dB (-91 and below is silence).
double meanVolume(const QString &file) {
    // volumedetect writes its figures to ffmpeg's log at the normal level, so this call must not
    // carry the "-v error" used elsewhere. -vn leaves the picture undecoded and the null format
    // writes no file.
    const QString out =
        run("ffmpeg", {"-nostats", "-i", file, "-vn", "-af", "volumedetect", "-f", "null", "-"});
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    // Without a match (no sound track, or a file that does not decode) the result is -200, far
    // below the -40 the tests ask for, so a missing track fails them just as silence does.
    return m.hasMatch() ? m.captured(1).toDouble() : -200;
}

// Every capture source's volume as pactl lists it, one "name volume" a line.
QString sourceVolumes() {
    // The result is meant for comparing as a whole: one text taken before and one after show
    // whether any source was touched.
    QString all;
    for (const QString &line : run("pactl", {"list", "sources"}).split('\n')) {
        // pactl indents its properties, so the line is trimmed before the prefix test. "Base
        // Volume:" lines do not begin with "Volume:" and stay out.
        const QString t = line.trimmed();
        if (t.startsWith("Name:") || t.startsWith("Volume:"))
            all += t + '\n';
    }
    return all;
}

// Takes the first percentage pactl prints, which is that of the first channel: "front-left: 32768
// / 50%" gives 50. An answer without a percentage, such as an unknown source, gives -1, which no
// test expects.
int sourceVolumePercent(const QString &source) {
    const auto m = QRegularExpression("(\\d+)%").match(run("pactl", {"get-source-volume", source}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each test gets a fresh fixture with its own home folder, and drives the program through start(),
// the panel lookups, record() and endProgram(). The usual order is writeConfig(), start(), changes
// to the widgets, endProgram(), then ini() to read what was saved. shell is a plain pointer that
// the tests never delete; it is built on *form and must not be used once form is reset.
class SettingsTest : public ::testing::Test {
protected:
    AppTestHome home;
    // Initialised from home, so it has to be declared after it. form comes later still and is
    // therefore destroyed before the folder it works in.
    QString data = home.dataDir();
    std::unique_ptr<TForm1> form;
    ProgramShell *shell = nullptr;

    void TearDown() override {
        // The window goes while home still exists, also when a failed ASSERT left the test early.
        // The short wait lets events that were posted during destruction run before the next test
        // starts.
        form.reset();
        QTest::qWait(50);
    }
    void writeConfig(const QByteArray &text) {
        // Replaces the whole file, so nothing from an earlier row of a table survives. A failed
        // ASSERT here leaves only this helper, not the calling test.
        QFile f(data + "/config.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The program as start-up builds it, without the splash: main window, shell, the
    // recorder settings and the general options.
    void start() {
        // The order matters: the shell needs the window, and the options are loaded after the
        // recorder settings have started up. The window is not shown, so a test that needs it
        // visible, or the panels inside the dialog, calls form->show() itself.
        form = std::make_unique<TForm1>(data);
        shell = new ProgramShell(*form);
        form->projectDir().settleSaveDir();
        form->recorderSettings().startUp();
        form->settingForm().load();
    }
    // Ends the program the way closing the main window does (the recorder settings save).
    void endProgram() {
        // Exit has to be triggered while the window is alive, since that is what saves;
        // form.reset() alone would destroy the window without this step. The tests that call this
        // have stored NotCloseAsk=1 beforehand.
        form->commands().exit->trigger();
        form.reset();
        shell = nullptr;
    }
    std::string ini(const char *section, const char *key) const {
        // Reads the file afresh at each call. A missing key gives "-", which keeps it apart from a
        // key stored with an empty value.
        return IniFile(data + "/config.ini").readString(section, key, "-");
    }
    template <class T> T *video(const char *name) {
        // Looks a widget up by object name and type below the panel, and gives null when either
        // differs. Starting from the panel works both before and after the panel has moved into
        // the settings dialog.
        return form->videoPanel().findChild<T *>(name);
    }
    template <class T> T *audio(const char *name) {
        return form->audioPanel().findChild<T *>(name);
    }
    // Recorder mode, `inRecorderMode` once the Record Tools window is up, Record, `seconds` of
    // recording, Stop. Returns the file.
    QString record(double seconds, std::function<void()> inRecorderMode = {}) {
        // Both waiters are set up before the recorder command, because that command does not
        // return until recorder mode is over. From then on everything happens inside its event
        // loop: window up, Record, recording state, timer, Stop. The returned name stays empty if
        // the recording state is never reached.
        RecordingController &controller = shell->controller();
        const TForm1::Commands &c = form->commands();
        when([&] { return shell->recordTools().isVisible(); },
             [&, inRecorderMode] {
                 // Runs before Record is triggered, so what the callback changes applies to this
                 // recording.
                 if (inRecorderMode)
                     inRecorderMode();
                 c.record->trigger();
             });
        QString file;
        when([&] { return controller.state() == RecordingController::State::Recording; },
             [&] {
                 file = controller.recordingFile();
                 // The time counts from the recording state, not from the Record command:
                 // record(3) stops 3000 ms after it. The timer refers to locals of this method,
                 // which are still alive because the recorder command below has not returned yet.
                 QTimer::singleShot(int(seconds * 1000), [&] { c.stop->trigger(); });
             });
        c.recorder->trigger(); // returns when recorder mode ends
        return file;
    }
    // A tone into the sink that feeds the desktop's microphone source (the default source).
    std::unique_ptr<QProcess> playTone(int seconds) {
        auto tone = std::make_unique<QProcess>();
        // -re feeds the tone at playing speed, as a live sound would come. The duration must
        // outlast all recordings made with it: 30 s covers the two of 3 s in the MP4 and MKV test
        // along with their start-up. Callers end it with kill() and waitForFinished().
        tone->start("ffmpeg", {"-v", "error", "-re", "-f", "lavfi", "-i",
                               QString("sine=frequency=1000:duration=%1").arg(seconds), "-f",
                               "pulse", "-buffer_duration", "100", "-device", "mic_sink", "tone"});
        tone->waitForStarted();
        return tone;
    }
};

// Each row starts the program on its own config.ini and compares three places that must agree: the
// list or slider, the edit field and the engine. FPS=45 comes down to 30, FPS=5 goes up to 10, and
// no FPS at all gives 10.
TEST_F(SettingsTest, StoredFrameRatesAndCompressorsAreHeldToWhatTheListsAndLimitsAllow) {
    struct Row {
        const char *config;
        int fps;
        QString video; // "" = no selection
        // The line expected on the collapsed panel; "" skips the collapse for that row.
        QString summary;
    };
    // An index of -1 still ends on the default compressor, whereas 99 ends with no selection,
    // which leaves an empty name before the comma in the summary. When a videoName is stored as
    // well, the row expects the compressor of that name.
    const Row rows[] = {
        {"[Other]\nFPS=45\n", 30, "Microsoft MPEG-4 Video Codec V2", ""},
        {"[Other]\nFPS=5\n", 10, "Microsoft MPEG-4 Video Codec V2", ""},
        {"", 10, "Microsoft MPEG-4 Video Codec V2", ""},
        {"[compression]\nvideo=-1\naudio=-1\n[Other]\nFPS=20\n", 20,
         "Microsoft MPEG-4 Video Codec V2",
         "Record AVI File with Microsoft MPEG-4 Video Codec V2, LAME Audio Encoder"},
        {"[compression]\nvideo=99\naudio=0\n", 10, "", "Record AVI File with , LAME Audio Encoder"},
        {"[compression]\nvideo=0\nvideoName=Motion JPEG\n", 10, "Motion JPEG", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.config);
        writeConfig(row.config);
        start();
        EXPECT_EQ(video<QSlider>("TrackBar3")->value(), row.fps);
        EXPECT_EQ(video<QLineEdit>("Edit2")->text(), QString::number(row.fps));
        EXPECT_EQ(form->videoGrabber().GetFrameRate(), row.fps);
        auto *list = video<QComboBox>("cboVideoCompressors");
        EXPECT_EQ(list->currentIndex() >= 0 ? list->currentText() : QString(), row.video);
        // Holds for the row without a selection too: the engine then has -1 like the list.
        EXPECT_EQ(form->videoGrabber().GetVideoCompressor(), list->currentIndex());
        if (!row.summary.isEmpty()) {
            // A double click on the panel collapses it, and the summary label is read in that
            // state. The event is sent straight to the widget, so the window need not be visible.
            QTest::mouseDClick(&form->videoPanel(), Qt::LeftButton);
            EXPECT_TRUE(form->videoPanel().isCollapsed());
            EXPECT_EQ(video<QLabel>("Label12")->text(), row.summary);
        }
        // Ends the row without the exit command; the next row writes its own config.ini in any
        // case.
        form.reset();
    }
}

// Starting at 29, three clicks would reach 32. The value has to stop at 30, in the edit field, the
// slider and the engine alike.
TEST_F(SettingsTest, UpDownStepsPastTheLimitAndTheEngineFollows) {
    writeConfig("[Other]\nFPS=29\n");
    start();
    QWidget *upDown = video<QWidget>("UpDown1");
    auto *up = upDown->findChild<QAbstractButton *>("Up");
    up->click();
    up->click();
    up->click();
    EXPECT_EQ(video<QLineEdit>("Edit2")->text(), "30");
    EXPECT_EQ(video<QSlider>("TrackBar3")->value(), 30);
    EXPECT_EQ(form->videoGrabber().GetFrameRate(), 30);
}

// A value that is not an integer is told (with where it is), the rest of the file still
// loads, and the recorder settings are saved again: every key but the bad one, which stays as
// the user wrote it.
TEST_F(SettingsTest, AValueThatIsNotAnIntegerIsToldTheRestLoadsAndOnlyThatKeyIsLeftAlone) {
    writeConfig("[audio]\ncapture=1\ndevice=zz\n[Other]\nNotCloseAsk=1\nFPS=15\nOutputFormat=1\n");
    // start() is not used here, because startUp() is expected to throw and the test must go on
    // with the same window afterwards.
    form = std::make_unique<TForm1>(data);
    try {
        form->recorderSettings().startUp();
        // Reached only if startUp() returns normally; FAIL() then leaves the test.
        FAIL() << "no error";
    } catch (const ConfigError &error) {
        const QStringList lines = error.message().split('\n');
        ASSERT_EQ(lines.size(), 2) << error.message().toStdString();
        EXPECT_EQ(lines[0], "'zz' is not a valid integer value");
        EXPECT_EQ(lines[1], "in " + data + "/config.ini, section [audio], key device");
    }
    // The bad key stands between capture=1 and the [Other] section, so these checks cover what
    // lies on both sides of it after the exception.
    EXPECT_TRUE(form->audioPanel().recordingAudio()) << "what came before the bad key stays";
    EXPECT_EQ(video<QSlider>("TrackBar3")->value(), 15) << "and what came after it loads";
    EXPECT_EQ(video<QComboBox>("ComboBox3")->currentText(), "WMV File");
    // A change made after the error, so that the saved 25 can be told from the 15 that was in the
    // file.
    video<QSlider>("TrackBar3")->setValue(25);
    shell = new ProgramShell(*form);
    endProgram();
    EXPECT_EQ(ini("audio", "device"), "zz");
    EXPECT_EQ(ini("Other", "FPS"), "25");
    EXPECT_EQ(ini("audio", "capture"), "1");
    // The file began without a [compression] section and ini() answers "-" for a missing key, so
    // any other value was written by the save.
    EXPECT_NE(ini("compression", "videoName"), "-") << "the recorder settings were saved";
}

// The output format comes back after a restart, and whatever the file holds, the compressors
// are held to what the format carries (as a change of format does): no Opus in an AVI, no
// Windows Media compressors in MP4.
TEST_F(SettingsTest, TheOutputFormatIsKeptAndHoldsTheStoredCompressorsToWhatItCarries) {
    // The stored names are given beside a format number. Number 0 with Opus ends on LAME, 3 keeps
    // Opus, 2 swaps Windows Media Video 8 for H.264, and 1 keeps it. The number 9 is outside the
    // list and falls back to AVI with the default compressors.
    const struct {
        const char *stored;
        const char *format, *video, *audio;
    } cases[] = {
        {"OutputFormat=0\n[compression]\nvideoName=H.264 (x264)\naudioName=Opus\n", "AVI File",
         "H.264 (x264)", "LAME Audio Encoder"},
        {"OutputFormat=3\n[compression]\nvideoName=H.264 (x264)\naudioName=Opus\n", "MKV File",
         "H.264 (x264)", "Opus"},
        {"OutputFormat=2\n[compression]\nvideoName=Windows Media Video 8\naudioName=AAC\n",
         "MP4 File", "H.264 (x264)", "AAC"},
        {"OutputFormat=1\n[compression]\nvideoName=Windows Media Video 8\naudioName=AAC\n",
         "WMV File", "Windows Media Video 8", "AAC"},
        {"OutputFormat=9\n", "AVI File", "Microsoft MPEG-4 Video Codec V2", "LAME Audio Encoder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // The row's text begins with OutputFormat=, so it continues the [Other] section opened
        // here, before the row opens [compression].
        writeConfig(QByteArray("[Other]\nNotCloseAsk=1\n") + c.stored);
        start();
        EXPECT_EQ(video<QComboBox>("ComboBox3")->currentText(), c.format);
        auto *videoList = video<QComboBox>("cboVideoCompressors");
        auto *audioList = video<QComboBox>("cboAudioCompressors");
        EXPECT_EQ(videoList->currentText(), c.video);
        EXPECT_EQ(audioList->currentText(), c.audio);
        EXPECT_EQ(form->videoGrabber().GetVideoCompressor(), videoList->currentIndex());
        EXPECT_EQ(form->videoGrabber().GetAudioCompressor(), audioList->currentIndex());
        endProgram();
        // What is saved is the format in use, not the number that was read: the row with 9 expects
        // 0 here.
        EXPECT_EQ(ini("Other", "OutputFormat"),
                  std::to_string(outputFormatNames().indexOf(c.format)));
        // The replacement is stored as well, so the Opus of the first row is "LAME Audio Encoder"
        // in the file afterwards.
        EXPECT_EQ(ini("compression", "audioName"), c.audio);
    }
}

// What the Video and Audio pages hold reaches config.ini when the Settings dialog closes, as
// the General page does: a program killed afterwards has lost nothing.
TEST_F(SettingsTest, VideoAndAudioChoicesAreSavedWhenTheDialogCloses) {
    writeConfig("[Other]\nNotCloseAsk=1\nFPS=20\n[audio]\ncapture=0\n");
    start();
    form->show();
    QTRY_VERIFY(form->isVisible());
    // Has to be set up before the config command, which opens the dialog modally and returns only
    // once accept() has closed it.
    when([&] { return modal<TSettingForm>() != nullptr; },
         [&] {
             auto *format = video<QComboBox>("ComboBox3");
             format->setCurrentIndex(3);
             // setCurrentIndex() does not send activated(), the signal a combo box gives for a
             // user's choice, so the test sends it itself.
             emit format->activated(3);
             video<QSlider>("TrackBar3")->setValue(12);
             form->audioPanel().setRecordingAudio(true);
             modal<TSettingForm>()->accept();
         });
    form->commands().config->trigger();
    // Read while the program is still running and before any exit, so closing the dialog must have
    // done the writing.
    EXPECT_EQ(ini("Other", "OutputFormat"), "3");
    EXPECT_EQ(ini("Other", "FPS"), "12");
    EXPECT_EQ(ini("audio", "capture"), "1");
    // No compressor was chosen in this test. The default MPEG-4 V2 gave way to H.264 when the
    // format became MKV.
    EXPECT_EQ(ini("compression", "videoName"), "H.264 (x264)");
}

// volume=0 is the bar at the top: the source is at full level, whatever it was before.
TEST_F(SettingsTest, AStoredLevelAtTheTopPutsTheSourceAtFullLevel) {
    // Starts away from the expected level, so that 100% later can only come from the program's
    // start.
    run("pactl", {"set-source-volume", "virtual_mic", "40%"});
    writeConfig("[audio]\ncapture=1\ndeviceName=VirtualMic\nvolume=0\n[Other]\nNotCloseAsk=1\n");
    start();
    EXPECT_EQ(form->audioPanel().deviceName(), "VirtualMic");
    // Polled, since the level reaches the sound server some time after start() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(sourceVolumePercent("virtual_mic"), 100, 3000);
    EXPECT_EQ(audio<QSlider>("tbrAudioInputLevel")->value(), 0);
    endProgram();
    EXPECT_EQ(ini("audio", "volume"), "0");
    // The sound server is shared by the tests and outlives each of them, so the level is put back
    // by hand.
    run("pactl", {"set-source-volume", "virtual_mic", "100%"});
}

TEST_F(SettingsTest, WmvAtFifteenFramesWithAnotherCompressorAndTheChoicesComeBackAfterARestart) {
    writeConfig("[Other]\nNotCloseAsk=1\n");
    start();
    video<QComboBox>("ComboBox3")->setCurrentIndex(1);
    video<QSlider>("TrackBar3")->setValue(15);
    auto *list = video<QComboBox>("cboVideoCompressors");
    const int wmv8 = list->findText("Windows Media Video 8");
    ASSERT_GE(wmv8, 0);
    list->setCurrentIndex(wmv8);
    emit list->activated(wmv8); // the user's choice
    bool lockedWhileRecording = false;
    // A second waiter on the state that record() also waits for. It only notes the result in a
    // flag, which is checked after recorder mode has ended. Both menu commands and widgets of both
    // panels have to be disabled for it to be true.
    when([&] { return shell->controller().state() == RecordingController::State::Recording; },
         [&] {
             lockedWhileRecording = !form->commands().options->isEnabled() &&
                                    !form->commands().config->isEnabled() &&
                                    !video<QComboBox>("ComboBox3")->isEnabled() &&
                                    !video<QSlider>("TrackBar3")->isEnabled() &&
                                    !audio<QComboBox>("cboAudioDevices")->isEnabled();
         });
    const QString file = record(3);
    EXPECT_TRUE(lockedWhileRecording) << "the settings cannot change during a recording";
    EXPECT_TRUE(form->commands().options->isEnabled());
    EXPECT_TRUE(video<QComboBox>("ComboBox3")->isEnabled());
    EXPECT_EQ(QFileInfo(file).fileName(), "Videoclip1.wmv");
    EXPECT_EQ(run("ffprobe",
                  {"-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", file}),
              "asf");
    EXPECT_EQ(stream(file, "v:0"), "wmv2,15/1");

    endProgram();
    // The index and the name are both saved; the restart below has to arrive at the same index.
    EXPECT_EQ(ini("compression", "video"), std::to_string(wmv8));
    EXPECT_EQ(ini("compression", "videoName"), "Windows Media Video 8");
    EXPECT_EQ(ini("Other", "FPS"), "15");
    // The file never held a capture key, so this "0" is the default written out.
    EXPECT_EQ(ini("audio", "capture"), "0");

    // Starts on the same folder, with the config.ini that the exit above has just saved.
    start();
    EXPECT_EQ(video<QComboBox>("ComboBox3")->currentText(), "WMV File") << "kept";
    EXPECT_EQ(video<QSlider>("TrackBar3")->value(), 15);
    EXPECT_EQ(video<QComboBox>("cboVideoCompressors")->currentText(), "Windows Media Video 8");
    EXPECT_EQ(form->videoGrabber().GetVideoCompressor(), wmv8);
    EXPECT_FALSE(form->audioPanel().recordingAudio());
}

// Choosing MP4 or MKV keeps a compressor the format carries and replaces one it cannot carry
// with H.264 and AAC; the hint names what suits the format; Record writes that kind of file,
// with the moov in front for MP4; the compressor stored is what was recorded with.
TEST_F(SettingsTest, Mp4AndMkvPickWhatTheyCarryAndRecordThatKindOfFile) {
    writeConfig("[Other]\nNotCloseAsk=1\nFPS=20\n[audio]\ncapture=1\n");
    start();
    auto *format = video<QComboBox>("ComboBox3");
    auto *videoList = video<QComboBox>("cboVideoCompressors");
    auto *audioList = video<QComboBox>("cboAudioCompressors");
    auto *hint = video<QLabel>("ContainerHint");
    EXPECT_EQ(videoList->currentText(), "Microsoft MPEG-4 Video Codec V2");
    EXPECT_TRUE(hint->isHidden()) << "AVI carries every compressor";
    const struct {
        const char *format, *ext, *container;
    } cases[] = {{"MP4 File", "mp4", "mp4"}, {"MKV File", "mkv", "matroska"}};
    // One tone runs through both recordings of the loop, so each file has sound to measure.
    auto tone = playTone(30);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const int index = format->findText(c.format);
        ASSERT_GE(index, 2) << "after the AVI and WMV entries";
        format->setCurrentIndex(index);
        emit format->activated(index); // the user's choice
        EXPECT_EQ(videoList->currentText(), "H.264 (x264)") << "replaced: not carried";
        // Taken in the MP4 pass only: AAC is still selected when the MKV pass begins.
        if (audioList->currentText() == "LAME Audio Encoder") { // carried, so it stayed
            const int aac = audioList->findText("AAC");
            audioList->setCurrentIndex(aac);
            emit audioList->activated(aac);
        }
        EXPECT_EQ(audioList->currentText(), "AAC");
        EXPECT_FALSE(hint->isHidden());
        EXPECT_TRUE(hint->text().contains("H.264 (x264)")) << hint->text().toStdString();
        EXPECT_FALSE(hint->text().contains("Windows Media Video 8")) << hint->text().toStdString();
        const QString file = record(3);
        EXPECT_TRUE(file.endsWith(QString(".") + c.ext)) << file.toStdString();
        // ffprobe gives a list of names for these containers, such as "matroska,webm", hence
        // contains() and not an equality.
        EXPECT_TRUE(run("ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of",
                                    "default=nw=1:nk=1", file})
                        .contains(c.container));
        EXPECT_TRUE(stream(file, "v:0").startsWith("h264")) << stream(file, "v:0").toStdString();
        EXPECT_TRUE(stream(file, "a:0").startsWith("aac")) << stream(file, "a:0").toStdString();
        EXPECT_GT(meanVolume(file), -40) << "the tone is in the file";
    }
    tone->kill();
    tone->waitForFinished();
    // A choice the format carries stays: Motion JPEG with MP3 in MP4.
    const int mjpeg = videoList->findText("Motion JPEG");
    const int lame = audioList->findText("LAME Audio Encoder");
    videoList->setCurrentIndex(mjpeg);
    emit videoList->activated(mjpeg);
    audioList->setCurrentIndex(lame);
    emit audioList->activated(lame);
    // The format is still MKV from the last pass, so going to MP4 is a real change, made with a
    // pair of compressors that MP4 carries.
    format->setCurrentIndex(2);
    emit format->activated(2);
    EXPECT_EQ(videoList->currentText(), "Motion JPEG");
    EXPECT_EQ(audioList->currentText(), "LAME Audio Encoder");
    format->setCurrentIndex(0);
    emit format->activated(0);
    EXPECT_TRUE(hint->isHidden());

    endProgram();
    EXPECT_EQ(ini("compression", "videoName"), "Motion JPEG");
    EXPECT_EQ(ini("compression", "audioName"), "LAME Audio Encoder");
}

TEST_F(SettingsTest, RecordAudioBoxGivesTheNextRecordingSoundAndUntickingSilencesIt) {
    writeConfig("[Other]\nNotCloseAsk=1\nFPS=20\n");
    start();
    // The click below toggles, so it turns sound on only if recording starts out switched off.
    ASSERT_FALSE(form->audioPanel().recordingAudio());
    auto tone = playTone(30);
    const QString withSound = record(5, [this] {
        auto *box = shell->recordTools().findChild<QCheckBox *>("AudioCaptureButton");
        // A failed ASSERT inside the callback leaves the callback alone; record() still goes on to
        // trigger Record.
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked()) << "the box shows the panel's switch";
        box->click();
    });
    EXPECT_TRUE(form->audioPanel().recordingAudio());
    EXPECT_TRUE(stream(withSound, "a:0").startsWith("mp3"))
        << stream(withSound, "a:0").toStdString();
    EXPECT_GT(meanVolume(withSound), -40) << "the tone is in the file";

    audio<QCheckBox>("CheckBox2")->click(); // "Recording Audio" off
    EXPECT_FALSE(audio<QComboBox>("cboAudioDevices")->isEnabled());
    const QString silent = record(2);
    // The tone is still playing, so the missing stream comes from the switch and not from a quiet
    // source. An error message from ffprobe would also make this comparison fail.
    EXPECT_EQ(stream(silent, "a:0"), "") << "no sound stream";
    tone->kill();
    tone->waitForFinished();

    endProgram();
    EXPECT_EQ(ini("audio", "capture"), "0");
    // The device name is kept although audio recording is off.
    EXPECT_EQ(ini("audio", "deviceName"), "VirtualMic");
}

TEST_F(SettingsTest, TheLevelBarSetsTheSourceVolumeAndAMissingDeviceChangesNoSource) {
    // The stored device is gone; its level (bar at the bottom: silence) belongs to it alone.
    writeConfig("[audio]\ncapture=1\ndevice=0\ndeviceName=Gone Mic\nvolume=65535\nbalance=-32768\n"
                "[Other]\nNotCloseAsk=1\n");
    run("pactl", {"set-source-volume", "virtual_mic", "100%"});
    // Taken after the level is set and before the program starts, so any difference later is the
    // program's doing.
    const QString before = sourceVolumes();
    start();
    // That nothing changes cannot be polled for, so the test allows half a second in which a late
    // change would show up.
    QTest::qWait(500);
    EXPECT_EQ(sourceVolumes(), before);
    EXPECT_EQ(form->audioPanel().deviceName(), "VirtualMic") << "the index names another device";
    EXPECT_EQ(audio<QSlider>("tbrAudioInputLevel")->value(), 0) << "its own level: full";

    // The bar runs from 0 (full) to 65535 (silence), so 32768 is about 50%. The tolerance of 1
    // allows for rounding.
    audio<QSlider>("tbrAudioInputLevel")->setValue(32768); // the middle
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(sourceVolumePercent("virtual_mic") - 50) <= 1, 3000);
    endProgram();
    EXPECT_EQ(ini("audio", "volume"), "32768");
    EXPECT_EQ(ini("audio", "deviceName"), "VirtualMic");
    run("pactl", {"set-source-volume", "virtual_mic", "100%"});
}

TEST_F(SettingsTest, WithoutASoundServerTheStoredDeviceAndLevelAreKeptForTheNextStart) {
    writeConfig("[audio]\ncapture=1\ndevice=1\ndeviceName=USB Mic\nvolume=1234\nbalance=-500\n"
                "[Other]\nNotCloseAsk=1\n");
    const QByteArray server = qgetenv("PULSE_SERVER");
    // A socket path that does not exist makes every connection fail. The variable belongs to the
    // whole test process, so it is put back below for the tests that follow.
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    start();
    EXPECT_EQ(form->audioPanel().deviceIndex(), -1);
    endProgram();
    qputenv("PULSE_SERVER", server);
    EXPECT_EQ(ini("audio", "device"), "-1");
    EXPECT_EQ(ini("audio", "deviceName"), "USB Mic") << "found again when it is back";
    EXPECT_EQ(ini("audio", "volume"), "1234") << "not the 65535 (silence) of a level read as 0";
    EXPECT_EQ(ini("audio", "balance"), "-500");
}

// The sound server of this test desktop (its command line names the desktop's folder).
pid_t soundServer() {
    // Goes through /proc and reads each process's command line. 0 means no server was found, and
    // callers have to check for it before sending a signal.
    const QString desk = qEnvironmentVariable("TEST_DESKTOP_DIR");
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + entry + "/cmdline");
        // With an empty folder name the search text would shrink to "/pulse/session.pa", which
        // could match the server of another session, so nothing is matched then.
        if (!desk.isEmpty() && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().contains((desk + "/pulse/session.pa").toUtf8()))
            return pid_t(entry.toInt());
    }
    return 0;
}

TEST_F(SettingsTest, LevelChangesNeverWaitForAServerThatDoesNotAnswer) {
    writeConfig("[audio]\ncapture=1\n[Other]\nNotCloseAsk=1\n");
    run("pactl", {"set-source-volume", "virtual_mic", "100%"});
    start();
    const pid_t server = soundServer();
    // This must stop the test before the signal below: kill() with 0 addresses the caller's own
    // process group and would halt the test program itself.
    ASSERT_GT(server, 0) << "the test desktop runs its own sound server";
    ::kill(server, SIGSTOP);
    QElapsedTimer held;
    held.start();
    for (int position : {10000, 20000, 32768})
        audio<QSlider>("tbrAudioInputLevel")->setValue(position);
    form->audioPanel().inputChanged();
    // Read while the server is still stopped. The check comes only after the server has been
    // resumed, so its waking up is not counted.
    const qint64 ms = held.elapsed();
    ::kill(server, SIGCONT);
    // A round trip may take 1.5 s before it counts as lost; none is waited for.
    EXPECT_LT(ms, 500) << "the window was held up by the sound server";
    // Of the three positions sent, the last must win: 32768 is 50%. The server first has to catch
    // up, hence the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(sourceVolumePercent("virtual_mic") - 50) <= 1, 5000);
    run("pactl", {"set-source-volume", "virtual_mic", "100%"});
}

// No config.ini is written, so the first checks see the defaults. The dialog is then closed in two
// ways, by its close box and by its button, and opened through two commands, options and config.
// CheckBox3 is the box the autostart entry follows: ticked, the file appears; unticked, it goes.
TEST_F(SettingsTest, GeneralOptionsAreSavedOnEveryCloseAndTheAutostartEntryFollowsItsBox) {
    start();
    TSettingForm &dialog = form->settingForm();
    const char *boxes[] = {"CheckBox3",  "CheckBox2",  "CheckBox5", "CheckBox6",
                           "sCheckBox1", "sCheckBox2", "sCheckBox3"};
    for (const char *name : boxes)
        EXPECT_FALSE(dialog.findChild<QCheckBox *>(name)->isChecked()) << name;
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("sRadioButton2")->isChecked()) << "Exit";

    // The panels moved in at the main window's first showing.
    form->show();
    QTRY_VERIFY(form->isVisible());
    EXPECT_EQ(form->videoPanel().window(), &dialog);
    EXPECT_EQ(form->audioPanel().window(), &dialog);

    const QString entry = home.path() + "/config/autostart/Orvanta Capturo.desktop";
    when([&] { return modal<TSettingForm>() != nullptr; },
         [&] {
             dialog.findChild<QCheckBox *>("CheckBox3")->setChecked(true);
             dialog.findChild<QCheckBox *>("CheckBox6")->setChecked(true);
             dialog.findChild<QRadioButton *>("sRadioButton1")->setChecked(true);
             dialog.close(); // the close box
         });
    form->commands().options->trigger();
    EXPECT_EQ(ini("Other", "CaptureCursor"), "1");
    EXPECT_EQ(ini("Other", "MinitoTray"), "1");
    // A box nobody touched is written as well, as "0".
    EXPECT_EQ(ini("Other", "PlaySound"), "0");
    EXPECT_TRUE(dialog.options().captureCursor);
    EXPECT_TRUE(shell->closeFlow().minitoTray) << "closing the main window now hides it";
    ASSERT_TRUE(QFileInfo::exists(entry));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The path in the entry has to be that of the running program, in quotes so that a folder name
    // with spaces stays one argument.
    EXPECT_TRUE(f.readAll().contains(
        ("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n").toUtf8()));

    when([&] { return modal<TSettingForm>() != nullptr; },
         [&] {
             dialog.findChild<QCheckBox *>("CheckBox3")->setChecked(false);
             dialog.findChild<QPushButton *>("CloseButton")->click();
         });
    form->commands().config->trigger();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The tests close main windows over and over. With Qt's default, the last window closing would
    // ask the application to quit and end event loops that later steps depend on.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    // Also runs the test that stands below main(), since TEST_F registers its test before main()
    // is entered.
    return RUN_ALL_TESTS();
}

// Loudness of one pitch of the sound track in dB (a narrow band around `hz`).
double pitchVolume(const QString &file, int hz) {
    // Both %1 marks are replaced by the same pitch. With a quality of 30 the band at 440 Hz is
    // about 15 Hz wide, and passing the sound through the filter twice weakens the other tone
    // further, so 440 and 1000 Hz can be measured apart in one mixed track.
    const QString out = run("ffmpeg", {"-nostats", "-i", file, "-vn", "-af",
                                       QString("bandpass=f=%1:width_type=q:w=30,bandpass=f=%1:"
                                               "width_type=q:w=30,volumedetect")
                                           .arg(hz),
                                       "-f", "null", "-"});
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -200;
}

TEST_F(SettingsTest, SecondSourceRoundTripsThroughConfigIniAndTheNextRecordingMixesIt) {
    // A config.ini from before there was a second source: it loads with the second source off.
    writeConfig("[audio]\ncapture=1\ndeviceName=VirtualMic\n[Other]\nNotCloseAsk=1\nFPS=20\n");
    run("pactl", {"set-source-volume", "rec_sink.monitor", "100%"});
    start();
    auto *box = audio<QCheckBox>("chkSecondAudioSource");
    auto *devices = audio<QComboBox>("cboSecondAudioDevices");
    auto *level = audio<QSlider>("tbrSecondAudioInputLevel");
    // All three are used without further checks below, so a missing one has to end the test here.
    ASSERT_TRUE(box && devices && level);
    EXPECT_EQ(box->text(), "Also record from:");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(devices->isEnabled());
    EXPECT_FALSE(form->videoGrabber().GetSecondAudioRecording());
    EXPECT_TRUE(form->audioPanel().deviceItems().contains("Monitor of RecSink"))
        << "monitors are offered";

    // The user adds the speakers' monitor at half level.
    box->click();
    EXPECT_TRUE(devices->isEnabled());
    EXPECT_TRUE(form->audioPanel().secondDeviceName().startsWith("Monitor of "))
        << "ticking the box alone picks an output's monitor, not the microphone again";
    // Looked up by name, because the position depends on which sources the server lists.
    const int monitor = form->audioPanel().deviceItems().indexOf("Monitor of RecSink");
    devices->setCurrentIndex(monitor);
    emit devices->activated(monitor);
    level->setValue(32767);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(sourceVolumePercent("rec_sink.monitor") - 50) <= 1, 3000);
    endProgram();
    EXPECT_EQ(ini("audio", "second"), "1");
    EXPECT_EQ(ini("audio", "secondDevice"), std::to_string(monitor));
    EXPECT_EQ(ini("audio", "secondDeviceName"), "Monitor of RecSink");
    // For this bar the position and the stored value add up to 65535: 32767 is saved as 32768. The
    // first source's bar is stored as it stands, 32768 as 32768.
    EXPECT_EQ(ini("audio", "secondVolume"), "32768");
    EXPECT_EQ(ini("audio", "deviceName"), "VirtualMic") << "the first device stays";

    // The next start shows the same page and the engine records both.
    run("pactl", {"set-source-volume", "rec_sink.monitor", "100%"});
    start();
    // Looked up again, since the earlier widgets were destroyed with the old window.
    box = audio<QCheckBox>("chkSecondAudioSource");
    level = audio<QSlider>("tbrSecondAudioInputLevel");
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(form->audioPanel().secondDeviceName(), "Monitor of RecSink");
    EXPECT_EQ(level->value(), 32767);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(sourceVolumePercent("rec_sink.monitor") - 50) <= 1, 3000);
    EXPECT_EQ(form->videoGrabber().GetSecondAudioDevice(), monitor);
    EXPECT_TRUE(form->videoGrabber().GetSecondAudioRecording());

    // Raised to full once the stored level has been checked, so the 440 Hz tone is recorded loud
    // enough to measure.
    run("pactl", {"set-source-volume", "rec_sink.monitor", "100%"});
    auto mic = playTone(30); // 1000 Hz into the first device
    QProcess speakers;
    // Plays into rec_sink, whose monitor is the second source. The two tones differ in pitch, so
    // each device can be recognised in the single mixed track.
    speakers.start("ffmpeg",
                   {"-v", "error", "-re", "-f", "lavfi", "-i", "sine=frequency=440:duration=30",
                    "-f", "pulse", "-buffer_duration", "100", "-device", "rec_sink", "speakers"});
    speakers.waitForStarted();
    bool lockedWhileRecording = false;
    when([&] { return shell->controller().state() == RecordingController::State::Recording; },
         [&] {
             lockedWhileRecording = !audio<QCheckBox>("chkSecondAudioSource")->isEnabled() &&
                                    !audio<QComboBox>("cboSecondAudioDevices")->isEnabled();
         });
    const QString file = record(4);
    EXPECT_TRUE(lockedWhileRecording);
    EXPECT_TRUE(audio<QCheckBox>("chkSecondAudioSource")->isEnabled());
    mic->kill();
    speakers.kill();
    mic->waitForFinished();
    speakers.waitForFinished();
    // 1000 Hz can only have come through the microphone and 440 Hz only through the monitor. A
    // track holding just one of the devices fails one of the two limits below.
    const double microphone = pitchVolume(file, 1000), monitorPitch = pitchVolume(file, 440);
    std::printf("[ figures ] 1000 Hz %.1f dB, 440 Hz %.1f dB\n", microphone, monitorPitch);
    EXPECT_GT(microphone, -45) << "the first device is in the track";
    EXPECT_GT(monitorPitch, -45) << "the second device is in the track";
    endProgram();
}
