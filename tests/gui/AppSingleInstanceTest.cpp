/*
 * Checks that one copy runs per user and display: claim() makes the first caller the holder of a
 * lock, and a later one passes on its request to show the window and learns that it is second.
 * Named commands reach the running copy in a similar way, and it answers through a Reply that it
 * may call at once, later or not at all. Both sides live in this one process, so the tests have to
 * keep the event loop turning for the running copy.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>

namespace {

// Points the runtime folder and the display at private values for one test.
class AppSingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    // Read while the fixture is built, before SetUp() replaces the values.
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray savedDisplay = qgetenv("DISPLAY");
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("DISPLAY", ":57");
    }
    static void restore(const char *name, const QByteArray &value) {
        // A null value marks a variable that was not set; it has to be removed again, not set to
        // an empty text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void TearDown() override {
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("DISPLAY", savedDisplay);
    }
};

TEST_F(AppSingleInstanceTest, OneNamePerUserAndDisplay) {
    const QString base = SingleInstance::basePath();
    EXPECT_TRUE(base.startsWith(runtime.path() + "/orvanta-capturo-")) << base.toStdString();
    // A screen number after the dot or the "unix" prefix still means display 57 of this machine,
    // so the name stays the same.
    for (const char *same : {":57.0", ":57.1", "unix:57"}) {
        qputenv("DISPLAY", same);
        EXPECT_EQ(SingleInstance::basePath(), base) << same;
    }
    // Another display number, another host or no display at all must each give a different name.
    for (const char *other : {":58", "otherhost:57", ""}) {
        qputenv("DISPLAY", other);
        EXPECT_NE(SingleInstance::basePath(), base) << other;
    }
}

TEST_F(AppSingleInstanceTest, LaterStartHandsOverAndALeftoverSocketFileIsReplaced) {
    // A socket file left behind by a copy that was killed.
    QFile leftover(SingleInstance::basePath() + ".socket");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance first;
    int requests = 0;
    QObject::connect(&first, &SingleInstance::showWindowRequested, [&] { ++requests; });
    // Nothing listens behind the leftover file, so it must neither count as a running copy nor
    // keep this one from listening.
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    {
        SingleInstance second;
        // The second copy is destroyed at the end of this block, before the loop below runs, so
        // its request has to outlive it.
        EXPECT_EQ(second.claim(), SingleInstance::Role::Second);
    }
    QElapsedTimer clock;
    clock.start();
    while (requests == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(requests, 1);
}

TEST_F(AppSingleInstanceTest, TheLockGoesWithItsHolder) {
    {
        SingleInstance first;
        ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    }
    // Made after the inner block has destroyed the first holder, whose lock must be free by then.
    SingleInstance next;
    EXPECT_EQ(next.claim(), SingleInstance::Role::First);
}

TEST_F(AppSingleInstanceTest, ALockThatCannotBeOpenedStartsAnywayAndSaysSo) {
    // A lock file that cannot be opened (here: a folder in its place; likewise a full or
    // read-only runtime folder) says nothing about another copy.
    ASSERT_TRUE(QDir().mkpath(SingleInstance::basePath() + ".lock"));
    SingleInstance first;
    EXPECT_EQ(first.claim(), SingleInstance::Role::First);
}

// Sends a command from another thread (the sender blocks; the running copy answers from its
// event loop) and returns the answer.
SingleInstance::CommandAnswer sendFromAnotherThread(const QString &name, int timeoutMs = 10000) {
    auto answer = std::async(std::launch::async, [name, timeoutMs] {
        return SingleInstance::sendCommand(name, timeoutMs);
    });
    // wait_for(0) only polls, which leaves this thread free to run the event loop. A plain get()
    // would block the copy that has to answer, and the command would end in its timeout.
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.get();
}

TEST_F(AppSingleInstanceTest, CommandsGetTheRunningCopysAnswer) {
    using Outcome = SingleInstance::CommandAnswer::Outcome;
    // No copy running.
    const auto none = sendFromAnotherThread("toggle");
    // With no copy claimed yet the sender learns this as NoCopy, which is a different outcome from
    // a copy that stays silent.
    EXPECT_EQ(none.outcome, Outcome::NoCopy);
    EXPECT_TRUE(none.text.contains("not running")) << none.text.toStdString();

    SingleInstance first;
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    QStringList received;
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showWindowRequested, [&] { ++shows; });
    QObject::connect(&first, &SingleInstance::commandReceived,
                     [&](const QString &name, const SingleInstance::Reply &reply) {
                         received << name;
                         if (name == "record") // answered later, as Record after its countdown
                             QTimer::singleShot(300,
                                                [reply] { reply(true, "recording to a\nfile"); });
                         else if (name == "stop")
                             reply(false, "nothing is recording");
                         // "pause": never answered
                     });
    const auto done = sendFromAnotherThread("record");
    EXPECT_EQ(done.outcome, Outcome::Done);
    // The line break in the reply arrives as a blank.
    EXPECT_EQ(done.text, "recording to a file"); // one line
    const auto refused = sendFromAnotherThread("stop");
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_EQ(refused.text, "nothing is recording");
    // A short limit keeps the unanswered case quick. The others use 10 seconds, so a slow machine
    // is not taken for a silent copy.
    const auto silent = sendFromAnotherThread("pause", 500);
    EXPECT_EQ(silent.outcome, Outcome::NoAnswer);
    // The unanswered command is in the list as well: NoAnswer means it was delivered but got no
    // reply.
    EXPECT_EQ(received, QStringList({"record", "stop", "pause"}));
    // Commands travel without a request to show the window.
    EXPECT_EQ(shows, 0);
    // A plain later start still only shows the window.
    {
        SingleInstance second;
        EXPECT_EQ(second.claim(), SingleInstance::Role::Second);
    }
    QElapsedTimer clock;
    clock.start();
    while (shows == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(received.size(), 3);
}

TEST_F(AppSingleInstanceTest, AnAnswerToASenderThatHasGoneIsDropped) {
    SingleInstance first;
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    // Kept beyond the handler, so the sender can run into its timeout before the answer is given.
    SingleInstance::Reply kept;
    QObject::connect(&first, &SingleInstance::commandReceived,
                     [&](const QString &, const SingleInstance::Reply &reply) { kept = reply; });
    const auto answer = sendFromAnotherThread("toggle", 300);
    EXPECT_EQ(answer.outcome, SingleInstance::CommandAnswer::Outcome::NoAnswer);
    // the sender has closed its end; the socket goes once the copy notices
    QElapsedTimer clock;
    clock.start();
    // Runs the loop for the full 300 ms, since nothing is watched here that could end it earlier.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(kept);
    // There is no value to compare: the test passes if calling a reply whose sender has gone does
    // no harm.
    kept(true, "too late");
}

} // namespace
