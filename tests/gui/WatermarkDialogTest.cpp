// The "Water Mark" dialog, driven through its controls: what OK writes to Mark.ini and what
// a new dialog then shows, the conversion error while a step is typed, Reset, and the pairs
// of track bar and edit.
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "TMarkForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Accepts every message box that comes up while it lives and keeps their texts.
class BoxCatcher : public QObject {
public:
    QStringList texts;
    // A modal message box runs its own event loop, in which this timer still fires. That is how a
    // box gets accepted while the test line that raised it is still waiting for it to close.
    BoxCatcher() {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Boxes are found by polling, so the dialog needs no hook for tests. The visibility
            // check skips a box that was accepted but not yet destroyed, which would otherwise put
            // its text in the list twice.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

struct WatermarkDialog : ::testing::Test {
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    QString markIni = dir.filePath(QStringLiteral("Mark.ini"));
    // -1 means that the dialog's callback has not run yet; afterwards it holds 0 or 1, the last
    // state passed to it.
    int flagSet = -1;
    BoxCatcher boxes;
    // The callback writes into the fixture, so the dialog must not outlive the test. The dialog is
    // shown without exec(), which leaves the test free to drive it line by line, and the events
    // are processed so that the show has taken effect before the first check.
    std::unique_ptr<TMarkForm> open() {
        auto form = std::make_unique<TMarkForm>(markIni, [this](bool on) { flagSet = on; });
        form->show();
        QApplication::processEvents();
        return form;
    }
    template <typename T> static T *child(QWidget *form, const char *name) {
        T *w = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Selecting everything first makes the first key replace the old text. The keys arrive one by
    // one, so the dialog sees each text in between: "-20" passes through "-" and "-2".
    static void type(QWidget *form, const char *edit, const QString &text) {
        auto *e = child<QLineEdit>(form, edit);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

} // namespace

// The state is compared three ways: the settings taken just before OK, single keys read from the
// file, and the settings of a second dialog opened on that file.
TEST_F(WatermarkDialog, WhatOkWritesReadsBackIntoTheSameDialogState) {
    writeFirstMarkIni(markIni);
    WatermarkSettings written;
    {
        // The inner block destroys this dialog before the next one opens, so the second can only
        // get its state from the file.
        auto form = open();
        // Opening alone already reports the stored state through the callback: off in the first
        // file.
        EXPECT_EQ(flagSet, 0);
        EXPECT_EQ(form->settings(), WatermarkSettings{}); // the first file's designed state
        QWidget *f = form.get();
        child<QCheckBox>(f, "CheckBox1")->click();
        child<QAbstractButton>(f, "SpeedButton17")->click(); // bottom centre
        type(f, "Edit7", QStringLiteral("-20"));             // "-" alone is not a number yet
        // One entry for three keys: "-" fails to convert, while "-2" and "-20" are numbers again.
        EXPECT_EQ(boxes.texts, QStringList{"'-' is not a valid integer value"});
        child<QAbstractButton>(f, "RadioButton2")->click(); // "Tile"
        child<QCheckBox>(f, "CheckBox4")->click();
        // A real line break and a typed backslash with "n" stand in the same text, so an escape in
        // the file that mixed up the two would show in the comparison with the second dialog.
        child<QPlainTextEdit>(f, "Memo1")->setPlainText(QStringLiteral("two\nlines \\n"));
        child<QAbstractButton>(f, "BoldButton")->click();
        child<QAbstractButton>(f, "UnderlineButton")->click();
        child<QAbstractButton>(f, "RightAlign")->click();
        child<QComboBox>(f, "FontName")->setCurrentIndex(1);
        type(f, "FontSize", QStringLiteral("24"));
        child<QSlider>(f, "TrackBar1")->setValue(70);
        child<QCheckBox>(f, "CheckBox6")->click();
        child<QComboBox>(f, "ComboBox1")->setCurrentIndex(2);
        type(f, "Edit4", QStringLiteral("150"));
        child<QCheckBox>(f, "CheckBox5")->click();
        type(f, "Edit9", QStringLiteral("3"));
        child<QSlider>(f, "TrackBar4")->setValue(20);
        // Taken while the dialog is still open, as a copy that outlives it, so it holds what the
        // controls said and not what was read back from the file.
        written = form->settings();
        child<QPushButton>(f, "Button1")->click(); // OK
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(flagSet, 1);
    }
    EXPECT_TRUE(written.enabled && written.textOn && written.imageOn && written.frameOn);
    // The place is counted from 0, row by row: bottom centre is row 2, column 1, so 2 * 3 + 1 = 7.
    EXPECT_EQ(written.position, 7);
    EXPECT_EQ(written.xStep, "-20");
    EXPECT_FALSE(written.single);
    EXPECT_EQ(written.fontStyle, FontStyleBits::Bold | FontStyleBits::Underline);
    EXPECT_EQ(written.alignment, 3);
    EXPECT_EQ(written.textOpacity, 70);
    EXPECT_EQ(written.imageSize, 150);
    EXPECT_EQ(written.textPlacement, 2);
    EXPECT_EQ(written.frameOpacity, 20);
    const IniFile ini(markIni);
    EXPECT_EQ(ini.readString("Position", "Position"), "7");
    EXPECT_EQ(ini.readString("Position", "X"), "-20");
    // Bold and Underline are combined as bits, 1 and 4, and stored as the decimal sum 5.
    EXPECT_EQ(ini.readString("Text", "FontStyle"), "5");
    // The file keeps the index chosen in the list, not the name of the font.
    EXPECT_EQ(ini.readString("Text", "FontName"), "1");
    EXPECT_EQ(ini.readString("Image", "Size"), "150");
    EXPECT_EQ(ini.readString("Frame", "Opacity"), "20");

    // Cleared so that the 1 below must come from the new dialog and not from the OK before.
    flagSet = -1;
    auto again = open();
    EXPECT_EQ(flagSet, 1);
    EXPECT_EQ(again->settings(), written);
    EXPECT_EQ(child<QLineEdit>(again.get(), "Edit5")->text(), "20"); // the saved frame opacity
    EXPECT_EQ(child<QLineEdit>(again.get(), "Edit2")->text(), "70");
}

TEST_F(WatermarkDialog, ANonIntegerStepShowsTheErrorOnceAndThePreviewFollowsAgain) {
    writeFirstMarkIni(markIni);
    // Watermark and image are switched on in the file before the dialog opens, so the first
    // preview already contains the logo whose movement is checked.
    IniFile(markIni).writeInteger("Other", "WaterMark", 1);
    IniFile(markIni).writeInteger("Image", "Enabled", 1);
    auto form = open();
    const QImage before = form->previewPicture();
    // Two null pictures compare equal, so without this check the "keeps its last picture"
    // comparison could pass with no preview at all.
    ASSERT_FALSE(before.isNull());
    type(form.get(), "Edit7", QStringLiteral("-"));
    EXPECT_EQ(boxes.texts, QStringList{"'-' is not a valid integer value"});
    EXPECT_EQ(form->previewPicture(), before); // keeps its last picture
    // Sent directly and not through type(), which would select the "-" and overwrite it; here the
    // "5" is added behind it and gives "-5".
    QTest::keyClicks(child<QLineEdit>(form.get(), "Edit7"), QStringLiteral("5"));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_NE(form->previewPicture(), before); // the logo moved 20 pixels left
    EXPECT_EQ(child<QLineEdit>(form.get(), "Edit7")->text(), "-5");
}

TEST_F(WatermarkDialog, ResetRestoresTheSavedStateAndItsPreview) {
    writeFirstMarkIni(markIni);
    IniFile(markIni).writeInteger("Other", "WaterMark", 1);
    IniFile(markIni).writeInteger("Image", "Enabled", 1);
    auto form = open();
    const QImage saved = form->previewPicture();
    child<QAbstractButton>(form.get(), "SpeedButton15")->click(); // middle right
    // Shows that the click really changed the preview. Otherwise the comparison after Reset would
    // pass even if Reset did nothing.
    EXPECT_NE(form->previewPicture(), saved);
    child<QPushButton>(form.get(), "Button3")->click(); // Reset
    // Nothing was saved since the dialog opened, so Reset returns to the place stored in the first
    // file, which is this button's.
    EXPECT_TRUE(child<QAbstractButton>(form.get(), "SpeedButton10")->isChecked());
    EXPECT_EQ(form->previewPicture(), saved);
}

TEST_F(WatermarkDialog, WithTheTickOffOnlyTheTickAndTheButtonsShowAndOkStillSavesAll) {
    auto form = open(); // no Mark.ini: the all-zero state
    EXPECT_EQ(flagSet, 0);
    for (const char *name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5"})
        EXPECT_FALSE(child<QWidget>(form.get(), name)->isVisible()) << name;
    EXPECT_FALSE(child<QWidget>(form.get(), "Button3")->isVisible());
    EXPECT_TRUE(child<QWidget>(form.get(), "Button1")->isVisible());
    child<QPushButton>(form.get(), "Button1")->click();
    const IniFile ini(markIni);
    // One key from each of the five sections. The default "missing" tells an absent key from one
    // stored as empty or 0.
    for (const auto &[section, key] : {std::pair{"Other", "WaterMark"},
                                       {"Position", "Single"},
                                       {"Text", "FontColor"},
                                       {"Image", "Opacity"},
                                       {"Frame", "Opacity"}})
        EXPECT_NE(ini.readString(section, key, "missing"), "missing") << key;
}

TEST_F(WatermarkDialog, TrackBarsAndEditsFollowEachOtherAndGroupTicksShowTheirControls) {
    writeFirstMarkIni(markIni);
    IniFile(markIni).writeInteger("Other", "WaterMark", 1);
    auto form = open();
    QWidget *f = form.get();
    child<QSlider>(f, "TrackBar4")->setValue(80);
    EXPECT_EQ(child<QLineEdit>(f, "Edit5")->text(), "80");
    type(f, "Edit5", QStringLiteral("30"));
    EXPECT_EQ(child<QSlider>(f, "TrackBar4")->value(), 30);
    // The texts on the way are 9, 99 and 999; the last exceeds the slider's maximum and leaves it
    // at 300.
    type(f, "Edit4", QStringLiteral("999")); // beyond the range: the track bar's end
    EXPECT_EQ(child<QSlider>(f, "TrackBar3")->value(), 300);

    EXPECT_FALSE(child<QWidget>(f, "Memo1")->isVisible());
    child<QCheckBox>(f, "CheckBox4")->click();
    EXPECT_TRUE(child<QWidget>(f, "Memo1")->isVisible());
    // The tick must stay visible while its group's controls come and go, or the text could not be
    // switched on again.
    EXPECT_TRUE(child<QWidget>(f, "CheckBox4")->isVisible());
}

TEST_F(WatermarkDialog, OpenTakesAPictureWithItsAlpha) {
    auto form = open();
    // ARGB32 stores the colour without multiplying it by alpha and PNG is lossless, so the pixel
    // can be compared exactly, even at alpha 90.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 200, 30, 90));
    const QString path = dir.filePath(QStringLiteral("mine.png"));
    ASSERT_TRUE(picture.save(path));
    ASSERT_TRUE(form->OpenPicture(path));
    EXPECT_EQ(form->currentPicture().pixel(3, 3), qRgba(10, 200, 30, 90));
    EXPECT_EQ(child<QLineEdit>(form.get(), "Edit1")->text(), path);

    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_FALSE(form->OpenPicture(broken));
    // The good picture raised no box, so the single text belongs to the broken one.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(child<QLineEdit>(form.get(), "Edit1")->text(), path); // nothing lost
}

TEST_F(WatermarkDialog, AHugeBorderSizeFromTheFileOrPastedIsHeldToItsLimit) {
    // The file a user or another program left: a frame around a text with the largest border
    // size there is. Opening the dialog composes the preview with it.
    QFile f(markIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2147483647 is the largest 32-bit int: adding anything to it overflows, so the value has to
    // be limited before any size is calculated from it.
    f.write("[Other]\r\nWaterMark=1\r\n[Text]\r\nEnabled=1\r\nText=Orvanta\r\nFontSize=20\r\n"
            "[Frame]\r\nEnabled=1\r\nBorderSize=2147483647\r\nOpacity=100\r\n");
    f.close();
    auto form = open();
    QWidget *w = form.get();
    auto *border = child<QLineEdit>(w, "Edit9");
    EXPECT_EQ(border->text(), "100");
    EXPECT_FALSE(form->previewPicture().isNull());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();

    // Pasted into the field: the field takes no number beyond its range, nor a negative one.
    for (const char *pasted : {"2147483647", "-1", "99999999999"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        border->setFocus();
        border->selectAll();
        QTest::keyClick(border, Qt::Key_V, Qt::ControlModifier);
        bool number = false;
        const int value = border->text().toInt(&number);
        // An empty field or a lone "-" fails here too, because toInt() then sets number to false.
        EXPECT_TRUE(number && value >= 0 && value <= 100)
            << pasted << " gave " << border->text().toStdString();
    }
    child<QPushButton>(w, "Button1")->click(); // OK
    const int saved = std::stoi(IniFile(markIni).readString("Frame", "BorderSize"));
    EXPECT_GE(saved, 0);
    EXPECT_LE(saved, 100);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
}

TEST_F(WatermarkDialog, AFirstTextIsReadable) {
    // A new user's file, and one without any keys: ticking "Text" gives a font that exists,
    // a size that reads and a colour other than black.
    for (const bool firstFile : {true, false}) {
        // Both passes share one folder, so the file saved or created by the first must go before
        // the second can start without any keys.
        QFile::remove(markIni);
        if (firstFile)
            writeFirstMarkIni(markIni);
        auto form = open();
        QWidget *w = form.get();
        child<QCheckBox>(w, "CheckBox1")->click();
        child<QCheckBox>(w, "CheckBox4")->click();
        // toInt() gives 0 for an empty field, so the lower bound also catches a size that was
        // never filled in.
        const int size = child<QLineEdit>(w, "FontSize")->text().toInt();
        EXPECT_GE(size, 24) << firstFile;
        EXPECT_LE(size, 36) << firstFile;
        EXPECT_GE(child<QComboBox>(w, "FontName")->currentIndex(), 0) << firstFile;
        EXPECT_FALSE(child<QComboBox>(w, "FontName")->currentText().isEmpty()) << firstFile;
        EXPECT_NE(form->settings().textColor, QColor(Qt::black)) << firstFile;
        // a size already chosen stays as it is when the text is ticked again
        child<QCheckBox>(w, "CheckBox4")->click();
        // Typed between unticking and ticking, so the second tick meets a size that is already
        // chosen and must not replace it with the default.
        type(w, "FontSize", QStringLiteral("50"));
        child<QCheckBox>(w, "CheckBox4")->click();
        EXPECT_EQ(child<QLineEdit>(w, "FontSize")->text(), "50");
    }
}

TEST_F(WatermarkDialog, ThePreviewShowsTheCaptureAreaAndSaysWhenTheWatermarkIsCutOff) {
    writeFirstMarkIni(markIni);
    auto form = open();
    QWidget *w = form.get();
    child<QCheckBox>(w, "CheckBox1")->click();
    child<QCheckBox>(w, "CheckBox4")->click();
    type(w, "FontSize", QStringLiteral("24"));
    child<QPlainTextEdit>(w, "Memo1")
        ->setPlainText(QStringLiteral("Recorded with Orvanta Capturo"));
    // A 1280 x 720 area: the whole of it, made small, with the text on one line.
    form->setCaptureArea(QSize(1280, 720));
    // 1280 / 4 = 320 and 720 / 4 = 180: the area is scaled down with its proportions kept.
    EXPECT_EQ(form->previewPicture().size(), QSize(320, 180));
    EXPECT_TRUE(form->cutOffNote().isEmpty()) << form->cutOffNote().toStdString();
    // A small area cuts the text off: the dialog says so, and stops saying so when it fits.
    form->setCaptureArea(QSize(160, 40));
    // An area this small is shown at its own size and not enlarged.
    EXPECT_EQ(form->previewPicture().size(), QSize(160, 40));
    EXPECT_TRUE(form->cutOffNote().contains("cut off")) << form->cutOffNote().toStdString();
    EXPECT_TRUE(child<QLabel>(w, "CutOffNote")->isVisible());
    type(w, "FontSize", QStringLiteral("8"));
    child<QPlainTextEdit>(w, "Memo1")->setPlainText(QStringLiteral("Orvanta"));
    EXPECT_TRUE(form->cutOffNote().isEmpty()) << form->cutOffNote().toStdString();
    EXPECT_FALSE(child<QLabel>(w, "CutOffNote")->isVisible());
    // A frame wider than the area
    child<QCheckBox>(w, "CheckBox5")->click();
    // The area is still 160 x 40, so a border of 90 is by itself more than its height.
    type(w, "Edit9", QStringLiteral("90"));
    EXPECT_TRUE(form->cutOffNote().contains("larger than the recorded area"))
        << form->cutOffNote().toStdString();
}
