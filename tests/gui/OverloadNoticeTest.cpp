// The program as a whole on a machine that cannot keep up (the encoder slowed by its test
// switch): the completion notice after Stop says how many frames could not be recorded in time,
// and names the compressor that uses every core when the default one (a single thread) was used.
#include "AppTestHome.h"
#include "FlickerWindow.h"
#include "GuiWait.h"
#include "ProgramShell.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TOpenFileForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using GuiWait::when;

TEST(OverloadNotice, StopTellsHowManyFramesCouldNotBeRecordedInTime) {
    AppTestHome home;
    const QString data = home.dataDir();
    QFile ini(data + "/config.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Other]\nShowSaveMessage=1\n");
    ini.close();
    auto form = std::make_unique<TForm1>(data);
    auto *shell = new ProgramShell(*form);
    form->projectDir().settleSaveDir();
    form->show();
    QTRY_VERIFY(form->isVisible());
    Flicker flicker;
    flicker.show();

    RecordingController &controller = shell->controller();
    const TForm1::Commands &c = form->commands();
    qputenv("CAPTURO_SLOW_ENCODER_MS", "150");
    when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] { QTimer::singleShot(3000, [&] { c.stop->trigger(); }); });
    c.recorder->trigger(); // returns when recorder mode ends
    qunsetenv("CAPTURO_SLOW_ENCODER_MS");
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<TOpenFileForm *>() != nullptr, 5000);
    auto *note = form->findChild<TOpenFileForm *>()->findChild<QLabel *>("NoteLabel");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    const TVideoGrabber &engine = form->videoGrabber();
    EXPECT_GT(engine.FramesSkipped(), 0);
    const QRegularExpression line("^(\\d+) frames? of (\\d+) could not be recorded in "
                                  "time; try H\\.264, which uses every core$");
    const auto m = line.match(note->text());
    ASSERT_TRUE(m.hasMatch()) << note->text().toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), engine.FramesSkipped());
    EXPECT_EQ(m.captured(2).toLongLong(), engine.FramesRecorded());
    form.reset();
    QTest::qWait(50);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
