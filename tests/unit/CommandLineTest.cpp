/*
 * Covers the way from program arguments to what the recorder does, and the choice of display at
 * startup. parseCommandLine turns arguments into an action and, for a remote action, a command;
 * that command has a text name which converts back. decideRemoteCommand then weighs the command
 * against a view of the recorder's state and gives a step or a refusal with a reason.
 * chooseDisplay works apart from these, from the session's variables and the toolkit arguments.
 * The inputs are plain values, so neither a display nor a running recorder is needed.
 */
#include "CommandLine.h"
#include "AppLinks.h"
#include "DisplayChoice.h"
#include "RemoteCommand.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// Help wins over a version request or a command given before it. Repeating the same command is
// accepted, while two different ones are an error, as the next test shows.
TEST(CommandLineTest, OptionsAndTheirActions) {
    struct Case {
        QStringList arguments;
        Action action;
        // A filler for rows whose action is not Remote; the loop compares the command for Remote
        // rows alone.
        RemoteCommand command = RemoteCommand::Toggle;
    };
    const Case cases[] = {
        {{}, Action::Run},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--version", "--help"}, Action::Help},
        {{"--toggle", "--help"}, Action::Help},
        {{"--record"}, Action::Remote, RemoteCommand::Record},
        {{"--pause"}, Action::Remote, RemoteCommand::Pause},
        {{"--stop"}, Action::Remote, RemoteCommand::Stop},
        {{"--snapshot"}, Action::Remote, RemoteCommand::Snapshot},
        {{"--toggle"}, Action::Remote, RemoteCommand::Toggle},
        {{"--stop", "--stop"}, Action::Remote, RemoteCommand::Stop},
    };
    for (const Case &c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what << ": " << line.error.toStdString();
        if (c.action == Action::Remote) {
            EXPECT_EQ(line.command, c.command) << what;
        }
    }
}

// The message must name the argument at fault, not the first one: for --record --stop that is
// --stop, since --record was fine by itself. Options are case-sensitive, a command needs its
// dashes, and -platform without a value is refused.
TEST(CommandLineTest, WrongArgumentsGiveOneLineThatNamesThem) {
    struct Case {
        QStringList arguments;
        const char *named;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"--record", "--frobnicate"}, "--frobnicate"},
        {{"file.avi"}, "file.avi"},
        {{"--record", "--stop"}, "--stop"},
        {{"-platform"}, "-platform"},
        {{"--Record"}, "--Record"},
        {{"record"}, "record"},
    };
    for (const Case &c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        // Stops the test at the first row that parses, because the checks on the error text make
        // sense just for an Error result.
        ASSERT_EQ(line.action, Action::Error) << what;
        EXPECT_TRUE(line.error.contains(QLatin1String(c.named))) << line.error.toStdString();
        EXPECT_FALSE(line.error.contains('\n')) << line.error.toStdString();
    }
}

// Options that take a value must consume it, or xcb and 1234abc would be refused as stray words
// like file.avi above. -reverse takes none, so -display after it is read as an option. The list
// keeps its order, which holds option and value together.
TEST(CommandLineTest, ToolkitOptionsArePassedOn) {
    const CommandLine line =
        parseCommandLine({"-platform", "xcb", "-session", "1234abc", "-reverse", "-display", ":3"});
    EXPECT_EQ(line.action, Action::Run) << line.error.toStdString();
    EXPECT_EQ(line.toolkitArguments, QStringList({"-platform", "xcb", "-session", "1234abc",
                                                  "-reverse", "-display", ":3"}));
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionTheProjectVersion) {
    const QString usage = usageText();
    for (const char *option :
         {"--help", "--version", "--record", "--pause", "--stop", "--snapshot", "--toggle"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(usage.endsWith('\n'));
    EXPECT_EQ(versionText(), QStringLiteral("orvanta-capturo %1\n").arg(AppLinks::Version));
    // The version in the code must match the one the build defines. EXPECT_STREQ compares the
    // characters; EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(AppLinks::Version, CAPTURO_VERSION);
    EXPECT_TRUE(QString::fromLatin1(AppLinks::Version)
                    .contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")));
}

// Command to name and back must give the same command. The list is written by hand, so a new
// command has to be added here to be covered. An unknown or empty name gives no command instead of
// a default.
TEST(RemoteCommandTest, NamesGoBothWays) {
    for (RemoteCommand c : {RemoteCommand::Record, RemoteCommand::Pause, RemoteCommand::Stop,
                            RemoteCommand::Snapshot, RemoteCommand::Toggle})
        EXPECT_EQ(remoteCommandNamed(remoteCommandName(c)), c);
    EXPECT_FALSE(remoteCommandNamed("1126"));
    EXPECT_FALSE(remoteCommandNamed(""));
}

// What each command does in each state of the recorder.
TEST(RemoteCommandTest, DecisionsByState) {
    // The fields are recorder mode, countdown, recording and whether Record is enabled. Record is
    // left enabled here, so the refusal has to come from the mode.
    const RecorderView outside{false, false, false, true};
    const RecorderView idle{true, false, false, true};
    // Record is disabled during a countdown and a recording as well, yet the expected reasons are
    // the specific ones. The general "not available" must therefore be tested last.
    const RecorderView counting{true, true, false, false};
    const RecorderView recording{true, false, true, false};
    const RecorderView busy{true, false, false, false}; // Record disabled, e.g. a dialog up
    struct Case {
        RemoteCommand command;
        RecorderView view;
        RemoteStep step;
        // Null leaves the reason unchecked, as in the rows where the command is carried out.
        const char *reason = nullptr;
    };
    using C = RemoteCommand;
    using S = RemoteStep;
    // A countdown counts as something to stop but not to pause: Stop and Toggle cancel it, Pause
    // is refused. Toggle otherwise starts from idle and stops a recording. Snapshot works with or
    // without a recording, provided the recorder mode is on.
    const Case cases[] = {
        {C::Record, idle, S::Record},
        {C::Record, outside, S::Refuse, "not in recorder mode"},
        {C::Record, counting, S::Refuse, "already starting"},
        {C::Record, recording, S::Refuse, "already running"},
        {C::Record, busy, S::Refuse, "not available"},
        {C::Pause, recording, S::PauseResume},
        {C::Pause, idle, S::Refuse, "nothing is recording"},
        {C::Pause, outside, S::Refuse, "not in recorder mode"},
        {C::Pause, counting, S::Refuse, "not started yet"},
        {C::Stop, recording, S::Stop},
        {C::Stop, counting, S::CancelCountdown},
        {C::Stop, idle, S::Refuse, "nothing is recording"},
        {C::Stop, outside, S::Refuse, "not in recorder mode"},
        {C::Snapshot, idle, S::Snapshot},
        {C::Snapshot, recording, S::Snapshot},
        {C::Snapshot, outside, S::Refuse, "not in recorder mode"},
        {C::Toggle, idle, S::Record},
        {C::Toggle, recording, S::Stop},
        {C::Toggle, counting, S::CancelCountdown},
        {C::Toggle, outside, S::Refuse, "not in recorder mode"},
    };
    for (const Case &c : cases) {
        const RemoteDecision d = decideRemoteCommand(c.command, c.view);
        // The bools print as digits, so a failure while counting down reads "in state 110" and one
        // while recording "in state 101".
        const std::string what = remoteCommandName(c.command).toStdString() + " in state " +
                                 std::to_string(c.view.recorderMode) +
                                 std::to_string(c.view.countdown) +
                                 std::to_string(c.view.recording);
        EXPECT_EQ(d.step, c.step) << what;
        if (c.reason) {
            EXPECT_TRUE(d.reason.contains(QLatin1String(c.reason)))
                << what << ": " << d.reason.toStdString();
        }
    }
}

TEST(DisplayChoiceTest, WaylandSessionsRunThroughXWaylandUnlessThePlatformIsChosen) {
    struct Case {
        // In order: session type, Wayland display, X display and the platform the user chose in
        // the environment.
        SessionEnvironment env;
        QStringList toolkit;
        bool forceXcb;
        // Empty when the chosen platform does not use X, even if an X display is set.
        const char *x11Display;
        const char *problem; // a word of the message, or null for none
    };
    // forceXcb and problem are independent. Without an X display, a Wayland session with no chosen
    // platform is forced to xcb and still reports the problem; with xcb already chosen nothing is
    // forced, but the problem remains. In the last row the -display argument supplies :5, so the
    // empty variable is no error.
    const Case cases[] = {
        // X11 session: nothing forced.
        {{"x11", "", ":0", ""}, {}, false, ":0", nullptr},
        {{"", "", ":1", ""}, {}, false, ":1", nullptr},
        // Wayland by either variable: the xcb platform, on XWayland's display.
        {{"wayland", "", ":0", ""}, {}, true, ":0", nullptr},
        {{"", "wayland-1", ":0", ""}, {}, true, ":0", nullptr},
        // The user's own choice stands.
        {{"wayland", "wayland-0", ":0", "wayland"}, {}, false, "", nullptr},
        {{"wayland", "wayland-0", ":0", "xcb"}, {}, false, ":0", nullptr},
        {{"wayland", "wayland-0", ":0", ""}, {"-platform", "offscreen"}, false, "", nullptr},
        {{"wayland", "wayland-0", "", ""}, {"-platform", "wayland"}, false, "", nullptr},
        // No XWayland.
        {{"wayland", "wayland-0", "", ""}, {}, true, "", "XWayland"},
        {{"", "wayland-0", "", "xcb"}, {}, false, "", "XWayland"},
        // No X display at all.
        {{"x11", "", "", ""}, {}, false, "", "DISPLAY is not set"},
        {{"tty", "", "", ""}, {"-display", ":5"}, false, ":5", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const DisplayChoice choice = chooseDisplay(c.env, c.toolkit);
        EXPECT_EQ(choice.forceXcb, c.forceXcb) << "case " << i;
        EXPECT_EQ(choice.x11Display, QLatin1String(c.x11Display)) << "case " << i;
        // Unlike the reason in the table above, a null here is a claim of its own: the message
        // must be empty.
        if (c.problem) {
            EXPECT_TRUE(choice.problem.contains(QLatin1String(c.problem)))
                << "case " << i << ": " << choice.problem.toStdString();
        } else {
            EXPECT_TRUE(choice.problem.isEmpty())
                << "case " << i << ": " << choice.problem.toStdString();
        }
    }
    // Here a display is named, so the choice itself has no problem; the failure shows up later,
    // when nothing answers on :7. The message has to mention XWayland because the session is a
    // Wayland one.
    const DisplayChoice wayland = chooseDisplay({"wayland", "wayland-0", ":7", ""}, {});
    EXPECT_TRUE(
        unreachableDisplayMessage(wayland, "no X server answers there").contains("XWayland"));
}

} // namespace
