// The real keyboard hook module on a Wayland session (WAYLAND_DISPLAY set), its session bus a
// private one: with a desktop portal that offers GlobalShortcuts, the hot keys are the
// desktop's shortcuts and their activations run the slots; without one (no portal, no such
// interface, the session or the keys refused) the X grabs stay, which XWayland gives while
// our windows have the focus, and the user is told so once a run.
#include "FakeShortcutsPortal.h"
#include "HotKeyTable.h"
#include "KeyboardHook.h"
#include "RecordingHarness.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Whether another X client could grab the key now (nothing of ours holds it).
bool grabbable(const char *keysym) {
    QProcess grab;
    grab.start(QStringLiteral("python3"), {QStringLiteral(CAPTURO_TESTS_E2E_DIR "/HotKeyGrab.py"),
                                           QLatin1String(keysym), QStringLiteral("0")});
    return grab.waitForFinished(10000) && grab.exitStatus() == QProcess::NormalExit &&
           grab.exitCode() == 0;
}

class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }

private:
    const char *m_name;
    QByteArray m_old;
};

// The program's side: the first HotKeyIni (F9 .. F12, F8 for Auto Pan), the real module,
// actions that count.
class WaylandHotKeys : public ::testing::Test {
protected:
    WaylandHotKeys()
        : wayland("WAYLAND_DISPLAY", "capturo-test-compositor"),
          sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8()) {
        EXPECT_FALSE(bus.address().isEmpty());
        EXPECT_TRUE(writeFirstHotKeyIni(h.dirs.dataFile("HotKey.ini")));
        QObject::connect(&h.record, &QAction::triggered, [this] { ++records; });
        KeyboardHook::Setup setup;
        setup.table = &table;
        setup.iniPath = h.dirs.dataFile("HotKey.ini");
        setup.modulePath = QStringLiteral(CAPTURO_ZHOOK_MODULE);
        setup.actions.record = &h.record;
        setup.actions.takeSnapshot = [this] { ++snapshots; };
        setup.tellUser = [this](const QString &t) { notices << t; };
        hook.emplace(std::move(setup));
    }
    ~WaylandHotKeys() override { hook.reset(); }

    PrivateBus bus;
    ScopedEnv wayland, sessionBus;
    RecordingHarness h;
    HotKeyTable table;
    int records = 0;
    int snapshots = 0;
    QStringList notices;
    std::optional<KeyboardHook> hook;
};

QStringList ids(const PortalShortcutList &list) {
    QStringList out;
    for (const auto &[id, properties] : list)
        out << id;
    return out;
}

} // namespace

TEST_F(WaylandHotKeys, TheDesktopGetsTheKeysAndItsShortcutsRunTheSlots) {
    FakeShortcutsPortal portal(bus.address(), {});
    hook->InstallKeyboardHook();
    ASSERT_TRUE(waitFor([&] { return portal.seen().bindCalls == 1; }, 15000));
    const FakeShortcutsPortal::Seen seen = portal.seen();
    // The four slots that act, in CreateSession's options (Plasma registers only those) and
    // in BindShortcuts; Auto Pan (F8) is not offered.
    const QStringList want{"slot0", "slot1", "slot2", "slot3"};
    EXPECT_EQ(ids(seen.createShortcuts), want);
    EXPECT_EQ(ids(seen.boundShortcuts), want);
    const char *triggers[] = {"F9", "F10", "F11", "F12"};
    const char *descriptions[] = {"Record", "Pause / Resume", "Stop", "Snapshot"};
    for (int i = 0; i < std::min<int>(4, int(seen.boundShortcuts.size())); ++i) {
        const QVariantMap &p = seen.boundShortcuts[i].second;
        EXPECT_EQ(p.value("preferred_trigger").toString(), triggers[i]) << i;
        EXPECT_EQ(p.value("description").toString(), descriptions[i]) << i;
        EXPECT_EQ(seen.createShortcuts[i].second, p) << i;
    }
    EXPECT_EQ(seen.createCalls, 1);
    // No X grab where the desktop has the keys.
    EXPECT_TRUE(grabbable("F9"));

    portal.press("slot3", true);
    ASSERT_TRUE(waitFor([&] { return snapshots == 1; }));
    portal.press("slot3", false);
    portal.press("slot0", true);
    ASSERT_TRUE(waitFor([&] { return records == 1; }));
    // Activated again without Deactivated is the same press; unknown ids do nothing.
    portal.press("slot0", true);
    portal.press("slot4", true);
    portal.press("slot9", true);
    portal.press("Record", true);
    QTest::qWait(500);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(snapshots, 1);
    portal.press("slot0", false);
    portal.press("slot3", true);
    ASSERT_TRUE(waitFor([&] { return snapshots == 2; }));
    EXPECT_TRUE(notices.isEmpty());

    // Leaving recorder mode closes the session; its shortcuts then do nothing.
    hook->RemoveKeyboardHook();
    EXPECT_EQ(portal.seen().closedSessions, QStringList{seen.session});
    portal.press("slot3", false);
    portal.press("slot3", true);
    QTest::qWait(500);
    EXPECT_EQ(snapshots, 2);
}

TEST_F(WaylandHotKeys, WithoutTheDesktopsShortcutsTheXGrabsStayAndTheUserIsToldOnce) {
    struct Case {
        const char *what;
        bool portal;
        FakeShortcutsPortal::Settings settings;
    } cases[] = {
        {"no portal on the bus", false, {}},
        {"a portal without GlobalShortcuts", true, {false, 0, 0}},
        {"the session refused", true, {true, 2, 0}},
        {"the keys refused by the user", true, {true, 0, 1}},
    };
    for (const Case &c : cases) {
        std::optional<FakeShortcutsPortal> portal;
        if (c.portal)
            portal.emplace(bus.address(), c.settings);
        hook->InstallKeyboardHook();
        ASSERT_TRUE(hook->installed());
        // The portal's answer comes first: then F9 is grabbed, and F8 (no action) is not.
        EXPECT_TRUE(waitFor([] { return !grabbable("F9"); }, 20000)) << c.what;
        EXPECT_TRUE(grabbable("F8")) << c.what;
        QTest::qWait(300); // the queued notice of this start
        EXPECT_EQ(notices.size(), 1) << c.what;
        hook->RemoveKeyboardHook();
        EXPECT_TRUE(grabbable("F9")) << c.what;
    }
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.front().contains("only while a window of Orvanta Capturo has the focus"))
        << notices.front().toStdString();
}
