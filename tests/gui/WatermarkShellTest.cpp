// The watermark in the program: a new data folder gets its first Mark.ini, "Mark" opens the
// dialog whose OK switches the watermark on, and the next recording carries imagetmp.png
// while "Mark" and "Water Mark..." wait until it ends.
#include "GuiWait.h"
#include "IniFile.h"
#include "ProgramShell.h"
#include "RecordingController.h"
#include "TForm1.h"
#include "TMarkForm.h"
#include "TVideoForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using GuiWait::when;

TEST(WatermarkShell, MarkSwitchesTheWatermarkOnAndTheRecordingCarriesIt) {
    QTemporaryDir home;
    // Both variables are set before the program's objects exist, so that paths looked up from them
    // lead into the temporary folder and not to the user's own data.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
    const QString data = home.path() + "/share/Orvanta/Capturo";
    QDir().mkpath(data);
    TForm1 form(data);
    auto *shell = new ProgramShell(form);
    form.projectDir().settleSaveDir();
    form.show();
    const TForm1::Commands &c = form.commands();

    // The first Mark.ini: the designed state, watermark off.
    EXPECT_EQ(IniFile(data + "/Mark.ini").readString("Text", "Opacity"), "100");
    EXPECT_FALSE(form.watermarkEnabled());
    EXPECT_TRUE(c.mark->isEnabled());
    EXPECT_TRUE(c.waterMark->isEnabled());

    bool dialogSeen = false;
    // Registered before the trigger below, because "Mark" opens a modal dialog and does not return
    // until it closes. The steps run inside that wait, and the click on Button1 ends it.
    when([] { return qobject_cast<TMarkForm *>(QApplication::activeModalWidget()) != nullptr; },
         [&] {
             auto *dialog = qobject_cast<TMarkForm *>(QApplication::activeModalWidget());
             dialogSeen = true;
             dialog->findChild<QCheckBox *>("CheckBox1")->click();
             dialog->findChild<QCheckBox *>("CheckBox4")->click();
             dialog->findChild<QPlainTextEdit *>("Memo1")->setPlainText("On every frame");
             dialog->findChild<QPushButton *>("Button1")->click();
         });
    c.mark->trigger();
    // Guards against a pass in which the dialog never came up and no step ran.
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(form.watermarkEnabled());
    EXPECT_EQ(IniFile(data + "/Mark.ini").readString("Text", "Text"), "On every frame");

    RecordingController &controller = shell->controller();
    bool disabledWhileRecording = false;
    // Two steps are queued for recorder mode: Record is triggered once the tools window shows, and
    // Stop half a second after the controller reports Recording.
    when([&] { return shell->recordTools().isVisible(); }, [&] { c.record->trigger(); });
    when([&] { return controller.state() == RecordingController::State::Recording; },
         [&] {
             // Sampled during the recording and checked later, since both actions are enabled
             // again by the time the trigger of recorder mode returns.
             disabledWhileRecording = !c.mark->isEnabled() && !c.waterMark->isEnabled();
             QTimer::singleShot(500, [&] { c.stop->trigger(); });
         });
    c.recorder->trigger(); // returns when recorder mode ends
    EXPECT_TRUE(disabledWhileRecording);
    EXPECT_TRUE(c.mark->isEnabled());
    EXPECT_TRUE(c.waterMark->isEnabled());
    const QImage png(data + "/imagetmp.png");
    // The picture is as large as the capture area, with the mark already in its place. The
    // transparent corner pixel shows that the rest of it leaves the video uncovered.
    EXPECT_EQ(png.size(), shell->recordTools().CaptureRect().size());
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    form.hide();
}

TEST(WatermarkShell, AMarkIniWithAHugeBorderOpensAtMarkWithTheBorderHeldToItsLimit) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
    const QString data = home.path() + "/share/Orvanta/Capturo";
    QDir().mkpath(data);
    QFile mark(data + "/Mark.ini");
    // Written before TForm1 is created, so the program starts with an existing file instead of
    // making its first one.
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write("[Other]\r\nWaterMark=1\r\n[Text]\r\nEnabled=1\r\nText=Orvanta\r\n"
               "FontSize=20\r\n[Frame]\r\nEnabled=1\r\nBorderSize=2147483647\r\n");
    mark.close();
    TForm1 form(data);
    new ProgramShell(form);
    form.show();
    QString border;
    bool previewShown = false;
    when([] { return qobject_cast<TMarkForm *>(QApplication::activeModalWidget()) != nullptr; },
         [&] {
             auto *dialog = qobject_cast<TMarkForm *>(QApplication::activeModalWidget());
             // Copied into locals while the dialog is open, and compared after the trigger has
             // returned.
             border = dialog->findChild<QLineEdit *>("Edit9")->text();
             previewShown = !dialog->previewPicture().isNull();
             dialog->findChild<QPushButton *>("Button1")->click();
         });
    form.commands().mark->trigger();
    EXPECT_EQ(border, "100");
    EXPECT_TRUE(previewShown);
    // OK writes the limited value back, so the huge number is gone from the file as well.
    EXPECT_EQ(IniFile(data + "/Mark.ini").readString("Frame", "BorderSize"), "100");
    form.hide();
}
