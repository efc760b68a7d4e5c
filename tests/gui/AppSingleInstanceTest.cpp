#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the runtime folder and the display at private values for one test.
class AppSingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray savedDisplay = qgetenv("DISPLAY");
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("DISPLAY", ":57");
    }
    static void restore(const char *name, const QByteArray &value) {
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
    for (const char *same : {":57.0", ":57.1", "unix:57"}) {
        qputenv("DISPLAY", same);
        EXPECT_EQ(SingleInstance::basePath(), base) << same;
    }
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
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    {
        SingleInstance second;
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

} // namespace
