/*
 * Plays through closes of the main window with scripted answers and checks the outcome, the hooks
 * that ran and the keys left in the ini file. The hooks are lambdas over local flags, so no dialog
 * or recorder is needed. A close either hides in the tray, is cancelled or ends the program. On
 * the way to the end, a running recording and a shown schedule each need a confirmation, and the
 * recorder settings are saved when the program really ends. An earlier exit() skips the close
 * dialog.
 */
#include "CloseFlow.h"
#include "ConfigError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One close of the main window, with the answers the user gives along the way.
struct Scenario {
    // Becomes the test name in gtest, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // exitFirst calls exit() before the close, which overrides the other two: with all three set
    // the program ends and does not hide in the tray.
    bool minitoTray, notCloseAsk, exitFirst;
    std::optional<CloseFlow::CloseAnswer> dialog; // nullopt: Cancel in the Close dialog
    bool recording, stopRecordingOk, scheduleShown, stopScheduleOk;
    // expected
    CloseFlow::Outcome outcome;
    bool dialogShown, recordingStopped, settingsSaved;
    const char *notCloseAskInFile, *minitoTrayInFile; // "0"/"1", or "-" for not written
};

class CloseFlowTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CloseFlowTest, DecidesAndWritesWhatTheUserChose) {
    const Scenario &s = GetParam();
    // A new directory for each scenario, so a key found in the file was written by this very
    // close.
    QTemporaryDir dir;
    IniFile config(dir.filePath("config.ini"));
    CloseFlow flow;
    flow.minitoTray = s.minitoTray;
    flow.notCloseAsk = s.notCloseAsk;
    if (s.exitFirst)
        flow.exit();

    bool dialogShown = false, stopped = false, saved = false;
    CloseFlow::Hooks hooks;
    hooks.askClose = [&](bool) {
        dialogShown = true;
        return s.dialog;
    };
    // Turns false once stopRecording has run, so a second look at the state during the same close
    // sees the recording gone.
    hooks.isRecording = [&] { return s.recording && !stopped; };
    hooks.confirmStopRecording = [&] { return s.stopRecordingOk; };
    hooks.stopRecording = [&] { stopped = true; };
    hooks.scheduleShown = [&] { return s.scheduleShown; };
    hooks.confirmStopSchedule = [&] { return s.stopScheduleOk; };
    hooks.saveRecorderSettings = [&] { saved = true; };

    EXPECT_EQ(flow.onClose(config, hooks), s.outcome);
    EXPECT_EQ(dialogShown, s.dialogShown);
    EXPECT_EQ(stopped, s.recordingStopped);
    EXPECT_EQ(saved, s.settingsSaved);
    // The default "-" tells a missing key from a stored 0.
    EXPECT_EQ(config.readString("Other", "NotCloseAsk", "-"), s.notCloseAskInFile);
    EXPECT_EQ(config.readString("Other", "MinitoTray", "-"), s.minitoTrayInFile);
}

using O = CloseFlow::Outcome;
// Even with both flags off the answer is stored: the fresh exit case expects 0 in both keys,
// whereas a cancelled or unasked dialog leaves them unwritten.
const CloseFlow::CloseAnswer kExitOnce{false, false};
const CloseFlow::CloseAnswer kTrayForGood{true, true};

// The values follow the field order of Scenario. The refused confirmations show that a cancel
// leaves everything alone: nothing is stopped, saved or written.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFlowTest,
    ::testing::Values(Scenario{"FreshConfigExit", false, false, false, kExitOnce, false, false,
                               false, false, O::EndProgram, true, false, true, "0", "0"},
                      Scenario{"FreshConfigCancel", false, false, false, std::nullopt, false, false,
                               false, false, O::Cancel, true, false, false, "-", "-"},
                      Scenario{"TrayAndDontAskAgain", false, false, false, kTrayForGood, false,
                               false, false, false, O::HideInTray, true, false, false, "1", "1"},
                      Scenario{"NoQuestionHidesInTray", true, true, false, std::nullopt, false,
                               false, false, false, O::HideInTray, false, false, false, "-", "-"},
                      Scenario{"ExitWhileRecordingOk", true, true, true, std::nullopt, true, true,
                               false, false, O::EndProgram, false, true, true, "-", "-"},
                      Scenario{"ExitWhileRecordingCancel", true, false, true, std::nullopt, true,
                               false, false, false, O::Cancel, false, false, false, "-", "-"},
                      Scenario{"ExitWithScheduleCancel", false, false, true, std::nullopt, false,
                               false, true, false, O::Cancel, false, false, false, "-", "-"},
                      Scenario{"ExitWithScheduleOk", false, false, true, std::nullopt, false, false,
                               true, true, O::EndProgram, false, false, true, "-", "-"}),
    [](const auto &info) { return std::string(info.param.name); });

// The exit request outlives the refusal. The first close is cancelled because ok is false; the
// second stops the recording and ends the program. Had the request been dropped, the second close
// would ask, get no answer and be cancelled.
TEST(CloseFlowExit, ACancelledExitStillEndsTheNextCloseWithoutTheDialog) {
    QTemporaryDir dir;
    IniFile config(dir.filePath("config.ini"));
    CloseFlow flow;
    flow.minitoTray = true;
    flow.exit();
    bool recording = true, ok = false, dialog = false;
    CloseFlow::Hooks hooks;
    hooks.askClose = [&](bool) {
        dialog = true;
        return std::optional<CloseFlow::CloseAnswer>();
    };
    hooks.isRecording = [&] { return recording; };
    hooks.confirmStopRecording = [&] { return ok; };
    hooks.stopRecording = [&] { recording = false; };
    hooks.saveRecorderSettings = [] {};
    EXPECT_EQ(flow.onClose(config, hooks), CloseFlow::Outcome::Cancel);
    ok = true;
    EXPECT_EQ(flow.onClose(config, hooks), CloseFlow::Outcome::EndProgram);
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(recording);
}

// Missing keys load as false. The flags are read one by one with minitoTray first, so it already
// holds the stored 1 when the text in NotCloseAsk throws: a failed load can leave the object
// partly updated.
TEST(CloseFlowLoad, ReadsTheStoredFlagsAndRejectsNonIntegers) {
    QTemporaryDir dir;
    IniFile config(dir.filePath("config.ini"));
    CloseFlow flow;
    flow.load(config);
    EXPECT_FALSE(flow.minitoTray);
    EXPECT_FALSE(flow.notCloseAsk);
    config.writeString("Other", "MinitoTray", "1");
    config.writeString("Other", "NotCloseAsk", "yes");
    EXPECT_THROW(flow.load(config), ConfigError);
    EXPECT_TRUE(flow.minitoTray);
}

} // namespace
