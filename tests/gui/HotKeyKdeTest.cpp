// The real keyboard hook module with KDE's GlobalShortcuts portal on a headless KWin
// (scripts/kde-shortcuts-session.sh): keys typed through KWin's fake input, as a keyboard
// would, reach the slots through the desktop's shortcuts. Skipped outside that session.
#include "HotKeyTable.h"
#include "KeyboardHook.h"
#include "RecordingHarness.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Linux input key codes
constexpr int KeyLeftCtrl = 29, KeyF9 = 67, KeyF12 = 88;

bool type(const QStringList &keys) {
    return QProcess::execute(qEnvironmentVariable("KDE_FAKE_INPUT"), keys) == 0;
}
QString key(int code) {
    return QString::number(code);
}
} // namespace

TEST(HotKeyKde, KeysTypedOnTheDesktopRunTheSlots) {
    if (qEnvironmentVariable("KDE_FAKE_INPUT").isEmpty())
        GTEST_SKIP() << "needs the KDE session of scripts/kde-shortcuts-session.sh";
    RecordingHarness h;
    ASSERT_TRUE(writeFirstHotKeyIni(h.dirs.dataFile("HotKey.ini")));
    HotKeyTable table;
    int records = 0, snapshots = 0;
    QStringList notices;
    QObject::connect(&h.record, &QAction::triggered, [&] { ++records; });
    KeyboardHook::Setup setup;
    setup.table = &table;
    setup.iniPath = h.dirs.dataFile("HotKey.ini");
    setup.modulePath = QStringLiteral(CAPTURO_ZHOOK_MODULE);
    setup.actions.record = &h.record;
    setup.actions.takeSnapshot = [&] { ++snapshots; };
    setup.tellUser = [&](const QString &t) { notices << t; };
    KeyboardHook hook(std::move(setup));
    hook.InstallKeyboardHook();
    ASSERT_TRUE(hook.installed());

    // The desktop registers the shortcuts a moment after recorder mode begins: F12 is typed
    // until the first snapshot.
    ASSERT_TRUE(waitFor(
        [&] {
            EXPECT_TRUE(type({key(KeyF12)}));
            return waitFor([&] { return snapshots > 0; }, 1000);
        },
        30000))
        << "no F12 came through the portal";
    EXPECT_TRUE(notices.isEmpty()) << notices.value(0).toStdString();
    QTest::qWait(500);
    const int first = snapshots;
    // One stroke, one snapshot; a key held for a second and a half (the desktop repeats it)
    // is one press too.
    ASSERT_TRUE(type({key(KeyF12)}));
    EXPECT_TRUE(waitFor([&] { return snapshots == first + 1; }));
    ASSERT_TRUE(type({"+" + key(KeyF12)}));
    QTest::qWait(1500);
    ASSERT_TRUE(type({"-" + key(KeyF12)}));
    QTest::qWait(500);
    EXPECT_EQ(snapshots, first + 2);
    // F9 records; Ctrl+F9 is another combination, which no slot holds.
    ASSERT_TRUE(type({key(KeyF9)}));
    EXPECT_TRUE(waitFor([&] { return records == 1; }));
    ASSERT_TRUE(type({"+" + key(KeyLeftCtrl), key(KeyF9), "-" + key(KeyLeftCtrl)}));
    QTest::qWait(1000);
    EXPECT_EQ(records, 1);

    // After recorder mode the desktop's keys do nothing here.
    hook.RemoveKeyboardHook();
    ASSERT_TRUE(type({key(KeyF12), key(KeyF9)}));
    QTest::qWait(1000);
    EXPECT_EQ(snapshots, first + 2);
    EXPECT_EQ(records, 1);
}
