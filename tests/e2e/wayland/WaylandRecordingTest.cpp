// The engine on a Wayland desktop, end to end: capturo-record --wayland records through the
// desktop portal's ScreenCast session and its PipeWire stream (sway, PipeWire and
// xdg-desktop-portal-wlr of the Wayland test desktop), while a Wayland-native window changes its
// colour at known moments. Files are checked by decoding them. Skipped outside that desktop.
#include "EngineFixture.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {
using EngineTest::Child;

// colour_window.py's colours, 0..255
const std::array<std::array<int, 3>, 8> kColours = {{{153, 102, 51},
                                                     {230, 26, 26},
                                                     {26, 204, 26},
                                                     {26, 51, 230},
                                                     {230, 230, 26},
                                                     {230, 26, 230},
                                                     {26, 230, 230},
                                                     {242, 242, 242}}};

// The window's colour index a BGR0 pixel shows, or -1 when it is none of them (black: no frame).
int colourOf(const uint8_t *bgr0) {
    int best = -1, bestDist = 60 * 60 * 3;
    for (size_t i = 0; i < kColours.size(); ++i) {
        const int dr = bgr0[2] - kColours[i][0], dg = bgr0[1] - kColours[i][1],
                  db = bgr0[0] - kColours[i][2];
        const int dist = dr * dr + dg * dg + db * db;
        if (dist < bestDist) {
            bestDist = dist;
            best = int(i);
        }
    }
    return best;
}

// The window's colour index at the middle of each frame of a 320 x 240 recording, decoded.
std::vector<int> centreColours(const std::string &file, EngineTest::Decoded &d) {
    std::vector<int> shown;
    d = EngineTest::decode(file, [&](int, const uint8_t *px, int stride) {
        shown.push_back(colourOf(px + size_t(120) * stride + 160 * 4));
    });
    return shown;
}

int64_t valueAfter(const std::string &text, const std::string &key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + key.size()));
}

class WaylandRecording : public EngineTest::EngineRecording {
protected:
    void SetUp() override {
        EngineRecording::SetUp();
        const char *session = std::getenv("TEST_DESKTOP_SESSION");
        if (!session || std::string(session) != "wayland")
            GTEST_SKIP() << "needs the Wayland test desktop (TD_SESSION=wayland)";
    }
    void TearDown() override {
        for (Child *c : {&m_window, &m_pointer, &m_calls})
            c->terminate();
        EngineRecording::TearDown();
    }
    // The full-screen colour window, ready and still until go().
    void startWindow(double period, int count) {
        // a log of its own: a reused one could show the last window's "ready"
        const std::string log = path("window" + std::to_string(++m_windows) + ".log");
        m_window = EngineTest::spawn(
            {CAPTURO_COLOUR_WINDOW, std::to_string(period), std::to_string(count)}, log);
        ASSERT_TRUE(m_window.waitFor("ready", 30)) << m_window.output();
    }
    void go() { kill(m_window.pid, SIGUSR1); }
    // The moments (steady microseconds) at which the compositor presented the window's changes.
    std::vector<int64_t> changeTimes() const { return times("change"); }
    std::vector<int64_t> times(const std::string &what) const {
        std::vector<int64_t> out;
        std::istringstream in(m_window.output());
        std::string word;
        while (in >> word)
            if (word == what) {
                int64_t us = 0;
                if (what == "change") {
                    int index = 0;
                    in >> index;
                }
                in >> us;
                out.push_back(us);
            }
        return out;
    }
    std::vector<std::string> recordArgs(const std::string &file, double seconds,
                                        const std::string &codec) {
        std::vector<std::string> a = {"--wayland", "--token",   path("ScreenCast.token"), "--out",
                                      file,        "--crop",    "100,100,320,240",        "--fps",
                                      "10",        "--seconds", std::to_string(seconds)};
        if (!codec.empty())
            a.insert(a.end(), {"--codec", codec});
        return a;
    }
    // capturo-record in the background, its log emptied first: an earlier run's "started_us="
    // would be read as this one's.
    Child startFreshRecord(const std::vector<std::string> &args) {
        std::filesystem::remove(path("record.log"));
        return startRecord(args);
    }
    // How often the desktop asked the user which screen to share.
    static int chooserQuestions() {
        std::ifstream log(std::getenv("WAYLAND_CHOOSER_LOG"));
        int n = 0;
        for (std::string line; std::getline(log, line);)
            ++n;
        return n;
    }
    Child m_window, m_pointer, m_calls; // the pointer device, the portal call log
    int m_windows = 0;
};

// Each change of the Wayland window is in the file from the frame slot in which it reached the
// screen (or the next one: the compositor shows it at its next refresh), in every container;
// the file keeps its frame rate, frame count and duration although the desktop sends frames
// only when the screen changed.
TEST_F(WaylandRecording, ChangesOfAWaylandWindowLandInTheirFrames) {
    const struct {
        const char *ext, *codec;
    } cases[] = {{"avi", ""}, {"wmv", "wmv2"}, {"mp4", "libx264"}, {"mkv", "libx264"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ext);
        startWindow(0.4, 7);
        const std::string file = path(std::string("changes.") + c.ext);
        Child rec = startFreshRecord(recordArgs(file, 4.0, c.codec));
        ASSERT_TRUE(rec.waitFor("started_us=", 60)) << rec.output();
        go();
        ASSERT_EQ(rec.wait(60), 0) << rec.output();
        ASSERT_TRUE(m_window.waitFor("done", 10)) << m_window.output();
        const int64_t started = valueAfter(rec.output(), "started_us=");
        const std::vector<int64_t> changes = changeTimes();
        ASSERT_EQ(changes.size(), 7u) << m_window.output();

        EngineTest::Decoded d;
        const std::vector<int> shown = centreColours(file, d);
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.width, 320);
        EXPECT_EQ(d.height, 240);
        EXPECT_EQ(d.frames, 40);
        EXPECT_NEAR(d.lastVideoTime, 4.0, 0.1 + 1e-6);
        ASSERT_EQ(int(shown.size()), d.frames);
        std::string sequence;
        for (int s : shown)
            sequence += std::to_string(s) + ' ';
        SCOPED_TRACE("colours of the frames: " + sequence);
        // A desktop that sends frames only when the screen changed may send none before the
        // window's repaint: the picture is black until then, the window from the next slot on.
        const std::vector<int64_t> nudge = times("nudge");
        ASSERT_EQ(nudge.size(), 1u);
        const int64_t firstShown = (nudge[0] - started) / 100000 + 2;
        for (int64_t f = std::max<int64_t>(0, firstShown); f < int64_t(shown.size()); ++f)
            EXPECT_GE(shown[size_t(f)], 0) << "frame " << f << " is black";
        for (size_t i = 0; i < changes.size(); ++i) {
            const int64_t slot = (changes[i] - started) / 100000; // the slot it was shown in
            const auto first = std::find(shown.begin(), shown.end(), int(i + 1));
            ASSERT_NE(first, shown.end()) << "change " << i + 1 << " missing";
            const int64_t at = first - shown.begin();
            EXPECT_GE(at, slot) << "change " << i + 1 << " recorded before it was shown";
            EXPECT_LE(at, slot + 1) << "change " << i + 1 << " late";
        }
        for (size_t f = 1; f < shown.size(); ++f)
            EXPECT_GE(shown[f], shown[f - 1]) << "frame " << f << " goes back in time";
        EXPECT_EQ(shown.back(), 7);
        m_window.terminate();
    }
}

// A still Wayland screen: the desktop sends nothing new, the last picture stands for every
// slot, and almost nothing is grabbed or encoded.
TEST_F(WaylandRecording, StillScreenCostsAlmostNothing) {
    startWindow(10, 0);
    const std::string file = path("still.mkv");
    Child rec = startFreshRecord(recordArgs(file, 3.0, "libx264"));
    ASSERT_TRUE(rec.waitFor("started_us=", 60)) << rec.output();
    go(); // one repaint, then nothing moves
    ASSERT_EQ(rec.wait(60), 0) << rec.output();
    const std::string log = rec.output();
    EXPECT_LE(valueAfter(log, "written="), 7)
        << log; // the first, the repaint, one a second, the last
    EXPECT_EQ(valueAfter(log, "recorded="), 30) << log;
    EngineTest::Decoded d;
    const std::vector<int> shown = centreColours(file, d);
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(d.frames, 30);
    const int64_t firstShown = (times("nudge").at(0) - valueAfter(log, "started_us=")) / 100000 + 2;
    ASSERT_LT(firstShown, 30);
    EXPECT_EQ(std::count(shown.begin() + std::max<int64_t>(0, firstShown), shown.end(), 0),
              30 - std::max<int64_t>(0, firstShown));
}

// A window that repaints the same picture over and over: the desktop sends a frame for every
// repaint, but a frame that shows the picture before costs no encode; the file still has every
// slot, and its changes are in their frames.
TEST_F(WaylandRecording, RepaintsThatChangeNothingAreNotEncoded) {
    startWindow(1.2, 1);
    kill(m_window.pid, SIGUSR2);
    ASSERT_TRUE(m_window.waitFor("repainting", 10)) << m_window.output();
    const std::string file = path("repaints.mp4");
    Child rec = startFreshRecord(recordArgs(file, 3.0, "libx264"));
    ASSERT_TRUE(rec.waitFor("started_us=", 60)) << rec.output();
    go(); // the nudge now, one change 1.2 s later
    ASSERT_EQ(rec.wait(60), 0) << rec.output();
    const std::string log = rec.output();
    // the first, the nudge, the change (each maybe over two frames), and a key frame
    EXPECT_LE(valueAfter(log, "written="), 8) << log;
    EXPECT_EQ(valueAfter(log, "recorded="), 30) << log;
    EngineTest::Decoded d;
    const std::vector<int> shown = centreColours(file, d);
    EXPECT_EQ(d.errors, 0);
    ASSERT_EQ(d.frames, 30);
    const std::vector<int64_t> changes = changeTimes();
    ASSERT_EQ(changes.size(), 1u) << m_window.output();
    const int64_t slot = (changes[0] - valueAfter(log, "started_us=")) / 100000;
    ASSERT_GT(slot, 0);
    ASSERT_LT(slot + 2, 30);
    EXPECT_EQ(shown[size_t(slot - 1)], 0);
    EXPECT_EQ(shown[size_t(slot + 2)], 1);
    EXPECT_EQ(shown.back(), 1);
}

// The pointer, put on the screen by a virtual pointer device, is in the file where it stands
// when it is to be recorded, and not in it when it is not: the program asks the desktop for the
// embedded pointer, or for the hidden one. On the test desktop's headless output wlroots has no
// hardware cursor and paints its pointer into every frame it shares, hidden or not, so there the
// request is what can be checked when the pointer is not to be recorded. On its X11 output
// (TD_WAYLAND_OUTPUT=x11) the pointer is a hardware cursor, in a shared frame only when the
// embedded one was asked for: there the file must not show it.
TEST_F(WaylandRecording, PointerIsRecordedOnlyWhenAskedFor) {
    const char *output = std::getenv("TEST_DESKTOP_WAYLAND_OUTPUT");
    const bool hardwareCursor = output && std::string(output) == "x11";
    // its hotspot at (160,120) of the recorded area; the arrow reaches down and to the right
    const int px = 160, py = 120;
    m_pointer = EngineTest::spawn(
        {CAPTURO_WAYLAND_POINTER, std::to_string(100 + px), std::to_string(100 + py)},
        path("pointer.log"));
    ASSERT_TRUE(m_pointer.waitFor("ready", 30)) << m_pointer.output();
    m_calls = EngineTest::spawn({"/usr/bin/stdbuf", "-oL", "dbus-monitor", "--session",
                                 "type='method_call',interface='org.freedesktop.portal."
                                 "ScreenCast',member='SelectSources'"},
                                path("portal-calls.log"));
    ASSERT_TRUE(m_calls.waitFor("NameLost", 30)) << m_calls.output(); // it is listening
    const struct {
        bool withPointer;
        const char *name;
    } cases[] = {{true, "with.mkv"}, {false, "without.mkv"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startWindow(10, 0);
        std::vector<std::string> args = recordArgs(path(c.name), 2.0, "libx264");
        if (!c.withPointer)
            args.push_back("--no-cursor");
        Child rec = startFreshRecord(args);
        ASSERT_TRUE(rec.waitFor("started_us=", 60)) << rec.output();
        go(); // a repaint: the desktop sends a picture
        ASSERT_EQ(rec.wait(60), 0) << rec.output();
        m_window.terminate();

        // the pointer mode of the last request to the desktop (1 hidden, 2 embedded)
        const std::string log = m_calls.output();
        const size_t at = log.rfind("\"cursor_mode\"");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(valueAfter(log.substr(at), "uint32 "), c.withPointer ? 2 : 1) << log;

        // in the last frame: pixels near the hotspot that are not the window's colour, and a
        // pixel away from the pointer that is
        int foreign = -1, away = -2;
        const EngineTest::Decoded d =
            EngineTest::decode(path(c.name), [&](int, const uint8_t *bgr0, int stride) {
                foreign = 0;
                for (int y = py; y < py + 16; ++y)
                    for (int x = px; x < px + 10; ++x)
                        foreign += colourOf(bgr0 + size_t(y) * stride + size_t(x) * 4) != 0;
                away = colourOf(bgr0 + size_t(py) * stride + size_t(px + 60) * 4);
            });
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(away, 0) << "the window is not in the last frame";
        if (c.withPointer) {
            EXPECT_GE(foreign, 40) << "no pointer at its place";
        } else if (hardwareCursor) {
            EXPECT_EQ(foreign, 0) << "the pointer is in the file";
        }
    }
}

// The desktop asks once: the permission kept in the token file is reused by later sessions,
// which are also later processes (a restart of the program).
TEST_F(WaylandRecording, DesktopAsksOnlyTheFirstTime) {
    startWindow(1, 1);
    const int before = chooserQuestions();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const std::string file = path("run" + std::to_string(run) + ".avi");
        ASSERT_EQ(record(recordArgs(file, 1.0, "")), 0) << m_log;
        EXPECT_EQ(chooserQuestions(), before + 1);
        const EngineTest::Decoded d = EngineTest::decode(file);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.frames, 10);
    }
}

// The user declines the desktop's question: no file, a message that says so.
TEST_F(WaylandRecording, DeclinedQuestionLeavesNoFile) {
    const std::string refuse = std::getenv("WAYLAND_CHOOSER_REFUSE");
    std::ofstream(refuse).put('\n');
    const std::string file = path("declined.avi");
    const int code = record(recordArgs(file, 1.0, ""));
    std::filesystem::remove(refuse);
    EXPECT_EQ(code, 5) << m_log;
    EXPECT_NE(m_log.find("portal: The desktop did not allow screen capture."), std::string::npos)
        << m_log;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(path("ScreenCast.token")));
}

// Without the portal (here: without a session bus to reach it) the message names what is
// missing and nothing is recorded: no black file.
TEST_F(WaylandRecording, WithoutThePortalTheMessageNamesWhatIsMissing) {
    const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path("no-bus")).c_str(), 1);
    const std::string file = path("nothing.avi");
    const int code = record(recordArgs(file, 1.0, ""));
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    EXPECT_EQ(code, 4) << m_log;
    EXPECT_NE(m_log.find("portal: Screen capture on a Wayland desktop goes through the desktop "
                         "portal on the D-Bus session bus, and there is no session bus"),
              std::string::npos)
        << m_log;
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The desktop ends the session mid-recording: the recording stops as with Stop, says why, and
// the file is complete.
TEST_F(WaylandRecording, DesktopEndingTheSessionFinishesTheFile) {
    startWindow(0.3, 100);
    const std::string backend = std::getenv("WAYLAND_PORTAL_BACKEND");
    const std::string file = path("ended.mkv");
    Child rec = startFreshRecord(recordArgs(file, 30.0, "libx264"));
    ASSERT_TRUE(rec.waitFor("started_us=", 60)) << rec.output();
    go();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(std::system((backend + " stop").c_str()), 0);
    const int code = rec.wait(30);
    const int restarted = std::system((backend + " start").c_str());
    EXPECT_EQ(code, 0) << rec.output();
    EXPECT_NE(rec.output().find("ended: The screen sharing ended: the desktop stopped sharing"),
              std::string::npos)
        << rec.output();
    const EngineTest::Decoded d = EngineTest::decode(file);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.errors, 0);
    EXPECT_GE(d.frames, 20);
    EXPECT_LT(d.frames, 200);
    EXPECT_NEAR(d.duration, d.frames / 10.0, 0.15);
    EXPECT_EQ(restarted, 0) << "the test desktop's ScreenCast backend did not come back";
}
} // namespace
