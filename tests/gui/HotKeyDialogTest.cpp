// The "Keyboard Option" dialog on the test desktop: what key presses and its buttons put into
// HotKey.ini; and the key texts that installing the keyboard hook puts on the real windows.
#include "HotKeyTable.h"
#include "IniFile.h"
#include "KeyboardHook.h"
#include "RecordingHarness.h"
#include "TCountDownForm.h"
#include "TKeyOptionForm.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What a label or tool tip shows of a text: rich text is rendered, so "<S>" would be a tag.
QString shown(const QString &text, Qt::TextFormat format = Qt::AutoText) {
    // AutoText is judged by content, as Qt's own widgets do: "<F9>" names no HTML element and
    // stays plain, while "<S>" does and would vanish unless escaped.
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Runs the real dialog on an ini file in a private home. Tests compare three places: the field's
// text, the table in memory and the file on disk, which is expected to change on OK only.
class HotKeyDialog : public ::testing::Test {
protected:
    HotKeyDialog() : form(table, path(), [this](const QString &m) { errors << m; }) {
        form.show();
        // Key and focus checks need a window that is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QString path() const { return home.dataDir + "/HotKey.ini"; }
    // A file that cannot be opened reads as empty bytes.
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens the file anew on each call, so it sees what was last saved. The fallback text tells an
    // absent key from an empty one.
    std::string value(const char *key) const {
        return IniFile(path()).readString("HotKey", key, "<missing>");
    }
    // Rows are numbered like the slots and the ini keys: SlotStop is row 2 and is saved as HotKey2
    // and CASKey2.
    QLineEdit *field(int row) const { return form.keyField(row); }
    void click(const QString &name) {
        auto *button = form.findChild<QPushButton *>(name);
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    // One key event as X delivers it (QTest would add presses of the modifier keys).
    void send(int row, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The modifiers are passed on unchanged, so a test can give the state as it was before the
        // key, as X does.
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(field(row), &event);
    }
    // A full press and release, as the user types it.
    void type(int row, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyPress(field(row), key, modifiers);
        QTest::keyRelease(field(row), key, modifiers);
    }

    // The order of these members matters: the form is built from path(), which needs home, and
    // from table, and its callback writes to errors. They must be built before it and outlive it.
    PrivateHome home;
    HotKeyTable table;
    QStringList errors;
    TKeyOptionForm form;
};

} // namespace

TEST_F(HotKeyDialog, FirstStartWritesTheDefaultsAndShowsThem) {
    EXPECT_EQ(value("Count"), "5");
    // A key is stored as the character with its code: 'z' is 122, which is F11.
    EXPECT_EQ(value("HotKey2"), "z");
    const char *texts[] = {"F9", "F10", "F11", "F12", "F8"};
    for (int row = 0; row < TKeyOptionForm::Rows; ++row)
        EXPECT_EQ(field(row)->text(), texts[row]) << row;
    // The row has its key, F8, but is kept out of sight.
    EXPECT_FALSE(field(SlotAutoPan)->isVisible());
    EXPECT_EQ(form.windowTitle(), "Keyboard Option");
    EXPECT_TRUE(field(SlotRecord)->hasFocus());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(HotKeyDialog, CtrlShiftF5InStopIsSavedAsSet5Code116) {
    type(SlotStop, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field(SlotStop)->text(), "Ctrl + Shift + F5");
    click("OKButton");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(value("HotKey2"), "t"); // 116
    EXPECT_EQ(value("CASKey2"), "5");
    // The row that was not edited is saved as it was: 'x' is 120, F9.
    EXPECT_EQ(value("HotKey0"), "x");
}

TEST_F(HotKeyDialog, LoneModifiersShowWhileHeldAndLeaveTheSlotAsItWas) {
    // A press of Ctrl itself arrives without the Ctrl modifier, so the dialog has to add the
    // pressed key to the reported state.
    send(SlotRecord, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(field(SlotRecord)->text(), "Ctrl + ");
    send(SlotRecord, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(field(SlotRecord)->text(), "Ctrl + Alt + ");
    // The release still reports Alt as held. Letting go of one modifier is enough to bring the
    // slot's own key back, even with Ctrl down.
    send(SlotRecord, QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field(SlotRecord)->text(), "F9");
    EXPECT_EQ(table.keyCodes[SlotRecord], 120);
    EXPECT_EQ(table.modifierSets[SlotRecord], 0);
    // Alt held first: the words still come as Ctrl, Alt.
    type(SlotPause, Qt::Key_F7, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(field(SlotPause)->text(), "Ctrl + Alt + F7");
}

TEST_F(HotKeyDialog, SameKeyOnTwoRowsIsRefusedAndNothingIsSaved) {
    const QByteArray before = fileBytes();
    type(SlotStop, Qt::Key_F9);
    // Made before the click, so that it is in place when the message box opens.
    MessageBoxCatcher boxes;
    click("OKButton");
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts.front(), "Record F9 = Stop F9\n\nPlease use different key");
    EXPECT_TRUE(form.isVisible());
    // Comparing all bytes also shows that no other row was written before the conflict was found.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(HotKeyDialog, DeleteWritesTheDeletedMarkerAndTwoEmptyRowsConflict) {
    click("DeleteButton1");
    EXPECT_EQ(field(SlotPause)->text(), "");
    EXPECT_EQ(field(SlotRecord)->text(), "F9");
    click("OKButton");
    // A deleted key is stored as the single byte 255, with -1 as its modifier set.
    EXPECT_EQ(value("HotKey1"), "\xff");
    EXPECT_EQ(value("CASKey1"), "-1");

    form.show();
    // Row 1 is still deleted from the first part, so this makes a second empty row.
    click("DeleteButton3");
    MessageBoxCatcher boxes;
    click("OKButton");
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    // Two deleted rows count as the same key. Their key texts are empty, which leaves the two
    // spaces before "=" and the one after "Snapshot".
    EXPECT_EQ(boxes.texts.front(), "Pause / Resume  = Snapshot \n\nPlease use different key");
    // '{' is 123, F12: the refused OK left the file's old key in place, though the row was emptied
    // in the dialog.
    EXPECT_EQ(value("HotKey3"), "{");
}

TEST_F(HotKeyDialog, DefaultPutsTheRowsKeyBack) {
    type(SlotSnapshot, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(field(SlotSnapshot)->text(), "Shift + A");
    // Resets the modifiers along with the key: Shift + A becomes plain F12, code 123 with set 0.
    click("DefaultButton3");
    EXPECT_EQ(field(SlotSnapshot)->text(), "F12");
    EXPECT_EQ(table.keyCodes[SlotSnapshot], 123);
    EXPECT_EQ(table.modifierSets[SlotSnapshot], 0);
}

// The events are built by hand because QTest's key functions do not set the native scan code, here
// 47.
TEST_F(HotKeyDialog, PunctuationKeySavesAsOneHighByteAndReloads) {
    // The key right of L: X keycode 47 wherever the layout puts ";".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, 47, 0x3b, 0,
                    QStringLiteral(";"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Semicolon, Qt::NoModifier, 47, 0x3b, 0,
                      QStringLiteral(";"));
    QApplication::sendEvent(field(SlotSnapshot), &press);
    QApplication::sendEvent(field(SlotSnapshot), &release);
    EXPECT_EQ(field(SlotSnapshot)->text(), ";");
    click("OKButton");
    EXPECT_EQ(value("HotKey3"), "\xba");
    HotKeyTable reloaded;
    LoadHotKeyTable(reloaded, IniFile(path()));
    // The byte 0xba is 186 but would be -70 as a signed char, so loading has to treat it as
    // unsigned.
    EXPECT_EQ(reloaded.keyCodes[SlotSnapshot], 186);
}

// Stored as characters these keys would be a blank, a tab and a line end, which do not survive as
// the value of an ini line.
TEST_F(HotKeyDialog, KeysAnIniValueCannotCarryAreRefused) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return}) {
        // A new catcher in each round starts with no texts, so the wait cannot be met by the box
        // of the round before.
        MessageBoxCatcher boxes;
        QTest::keyPress(field(SlotRecord), key);
        ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); })) << key;
        EXPECT_TRUE(boxes.texts.front().contains("Please use different key"));
        EXPECT_EQ(field(SlotRecord)->text(), "F9");
        EXPECT_EQ(table.keyCodes[SlotRecord], 120);
        // The dialog must keep the key to itself: a Return that pressed OK would have closed it.
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(HotKeyDialog, CancelReloadsTheFileEscapeClosesAndBindsNothing) {
    type(SlotRecord, Qt::Key_F5);
    click("CancelButton");
    EXPECT_FALSE(form.isVisible());
    // The edit to F5, code 116, is gone and the file's 120 is back.
    EXPECT_EQ(table.keyCodes[SlotRecord], 120);
    EXPECT_EQ(field(SlotRecord)->text(), "F9");

    form.show();
    type(SlotRecord, Qt::Key_F5);
    // Taken after the edit, so the comparison below shows that closing with Escape does not save
    // it.
    const QByteArray before = fileBytes();
    QTest::keyPress(field(SlotPause), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(fileBytes(), before);
    // Escape is no slot's key; the edit before it stays in memory until OK or Cancel.
    EXPECT_EQ(table.keyCodes[SlotRecord], 116);
    EXPECT_EQ(table.keyCodes[SlotPause], 121);
    EXPECT_EQ(table.modifierSets[SlotPause], 0);
    EXPECT_EQ(field(SlotPause)->text(), "F10");

    // Ctrl held, then Escape: closed, and the field shows its key again, not "Ctrl + ".
    form.show();
    send(SlotStop, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    // Sent with Ctrl held, so Escape has to close the dialog whatever modifiers come with it.
    send(SlotStop, QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(field(SlotStop)->text(), "F11");
    EXPECT_EQ(table.keyCodes[SlotStop], 122);
    EXPECT_EQ(table.modifierSets[SlotStop], 0);
    // The next OK saves no Esc.
    form.show();
    click("OKButton");
    // 0x1b is 27, the code of Escape, which would be stored as that character.
    for (const char *key : {"HotKey0", "HotKey1", "HotKey2", "HotKey3"})
        EXPECT_NE(value(key), "\x1b") << key;
}

TEST(HotKeyHints, InstallingTheHookPutsTheKeysOnTheWindows) {
    RecordingHarness h;
    // The ini file must exist before the hook is installed, as the keys shown in the hints come
    // from it.
    ASSERT_TRUE(writeFirstHotKeyIni(h.dirs.dataFile("HotKey.ini")));
    HotKeyTable table;
    KeyboardHook::Setup setup;
    // The hook keeps working on this table, and the callbacks below refer to h, so both are
    // declared before the hook and outlive it.
    setup.table = &table;
    setup.iniPath = h.dirs.dataFile("HotKey.ini");
    setup.modulePath = h.home.dir.path() + "/no-such-module.so"; // hints come without it too
    setup.hints.recordToolTip = [&](const QString &t) { h.tools->SetRecordHint(t); };
    setup.hints.imageToolTip = [&](const QString &t) { h.tools->SetImageHint(t); };
    setup.hints.pauseToolTip = [&](const QString &t) { h.pause.setToolTip(t); };
    setup.hints.stopToolTip = [&](const QString &t) { h.stop.setToolTip(t); };
    setup.hints.stopBarPauseKey = [&](const QString &t) { h.stopBar->SetPauseKeyText(t); };
    setup.hints.stopBarStopKey = [&](const QString &t) { h.stopBar->SetStopKeyText(t); };
    KeyboardHook hook(std::move(setup));
    hook.InstallKeyboardHook();
    // The module file does not exist, so nothing is hooked; the checks below show that the hints
    // were set all the same.
    EXPECT_FALSE(hook.installed());

    // Gives null for an unknown name, which is why the windows' buttons are asserted before their
    // texts are read.
    const auto button = [](QWidget *w, const char *name) {
        auto *b = w->findChild<QToolButton *>(QLatin1String(name));
        return b ? b : nullptr;
    };
    ASSERT_NE(button(h.stopBar.get(), "StopButton"), nullptr);
    EXPECT_EQ(button(h.stopBar.get(), "StopButton")->text(), "Stop Record <F11>");
    EXPECT_EQ(button(h.stopBar.get(), "PauseButton")->text(), "Pause <F10>");
    ASSERT_NE(button(h.tools.get(), "ToolButton1"), nullptr);
    // A tool tip may be rich text, so the rendered form is compared; the buttons' texts above are
    // plain.
    EXPECT_EQ(shown(button(h.tools.get(), "ToolButton1")->toolTip()), "Start Record - Press <F9>");
    EXPECT_EQ(h.pause.toolTip(), "Pause Record - Press F10");
    EXPECT_EQ(h.stop.toolTip(), "Press <F11> to stop record");
}

// Keys such as A, B, I, P, S, U are also HTML tags: "Press <S> to stop record" must show the
// key, where the texts are shown (the Record Tools tool tips, the countdown, the stop bar).
TEST(HotKeyHints, KeysThatLookLikeTagsShowAsTyped) {
    RecordingHarness h;
    {
        // The block ends the file's life here, which writes it out before the hook reads it.
        QFile f(h.dirs.dataFile("HotKey.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Letters are their own codes, so the file holds them as typed: record A, pause U, stop S,
        // snapshot B and auto pan I, all without modifiers.
        f.write("[HotKey]\nCount=5\nHotKey0=A\nCASKey0=0\nHotKey1=U\nCASKey1=0\n"
                "HotKey2=S\nCASKey2=0\nHotKey3=B\nCASKey3=0\nHotKey4=I\nCASKey4=0\n");
    }
    HotKeyTable table;
    KeyboardHook::Setup setup;
    setup.table = &table;
    setup.iniPath = h.dirs.dataFile("HotKey.ini");
    setup.modulePath = h.home.dir.path() + "/no-such-module.so";
    setup.hints.recordToolTip = [&](const QString &t) { h.tools->SetRecordHint(t); };
    setup.hints.imageToolTip = [&](const QString &t) { h.tools->SetImageHint(t); };
    setup.hints.stopToolTip = [&](const QString &t) { h.stop.setToolTip(t); };
    setup.hints.stopBarPauseKey = [&](const QString &t) { h.stopBar->SetPauseKeyText(t); };
    setup.hints.stopBarStopKey = [&](const QString &t) { h.stopBar->SetStopKeyText(t); };
    KeyboardHook hook(std::move(setup));
    // The table was not filled by the test, so the letters in the texts below can only come from
    // the ini file.
    hook.InstallKeyboardHook();

    auto *record = h.tools->findChild<QToolButton *>(QStringLiteral("ToolButton1"));
    auto *image = h.tools->findChild<QToolButton *>(QStringLiteral("ToolButton4"));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(shown(record->toolTip()), "Start Record - Press <A>");
    EXPECT_EQ(shown(image->toolTip()), "Capture Image - Press <B>");

    // The countdown shows the Stop command's hint.
    TCountDownForm countdown(QRect(100, 100, 400, 300));
    // Follows the text's real path: the hook set it as the Stop command's tool tip, and the
    // countdown takes it from there.
    countdown.SetHint(h.stop.toolTip());
    auto *hint = countdown.findChild<QLabel *>(QStringLiteral("HintLabel"));
    ASSERT_NE(hint, nullptr);
    // The label's own format is passed along, since a label set to plain text shows "<S>" without
    // any escaping.
    EXPECT_EQ(shown(hint->text(), hint->textFormat()), "Press <S> to stop record");

    auto *stop = h.stopBar->findChild<QToolButton *>(QStringLiteral("StopButton"));
    ASSERT_NE(stop, nullptr);
    // A button draws its text as plain text, so it is compared directly; an escaped "&lt;S&gt;"
    // would be wrong here.
    EXPECT_EQ(stop->text(), "Stop Record <S>");
}
