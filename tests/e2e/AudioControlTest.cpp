// The engine's sound devices on the test desktop's PulseAudio, checked against what the server
// (pactl) reports.
#include "audio/AudioControl.h"
#include "AudioTestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <atomic>

using namespace audiotest;

namespace {
int indexOf(const QString &lines, const QString &label) {
    return int(lines.split(QLatin1Char('\n')).indexOf(label));
}
} // namespace

TEST(AudioControl, ListsInputsAndTheMonitorsOfOutputs) {
    AudioControl audio([] {});
    const QString devices = audio.devices();
    const int mic = indexOf(devices, QStringLiteral("VirtualMic"));
    const int rec = indexOf(devices, QStringLiteral("Monitor of RecSink"));
    ASSERT_GE(mic, 0) << devices.toStdString();
    ASSERT_GE(rec, 0) << devices.toStdString();
    EXPECT_LT(mic, rec);            // real inputs before the monitors
    EXPECT_EQ(audio.device(), mic); // the server's default source is current at start
    // A null sink's monitor has no ports: it is its own single input.
    audio.setDevice(rec);
    EXPECT_EQ(audio.device(), rec);
    EXPECT_EQ(audio.inputs(), QStringLiteral("Monitor of RecSink"));
    EXPECT_EQ(audio.input(), 0);
    audio.setInput(0); // the only input: nothing to switch, nothing breaks
    EXPECT_EQ(audio.input(), 0);
    EXPECT_EQ(audio.formats().section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("44100 Hz, 16 Bit, Stereo"));
    // Outside the list: no device, nothing to read, nothing dangling.
    for (int outside : {-1, int(devices.count(QLatin1Char('\n'))) + 1}) {
        audio.setDevice(outside);
        EXPECT_EQ(audio.device(), -1);
        EXPECT_EQ(audio.inputs(), QString());
        EXPECT_EQ(audio.input(), -1);
        EXPECT_EQ(audio.level(), 0);
        audio.setLevel(1000);
        audio.setBalance(1000);
    }
}

TEST(AudioControl, LevelAndBalanceAreTheServersVolume) {
    TestSink sink(QStringLiteral("level"));
    ASSERT_TRUE(sink.loaded());
    AudioControl audio([] {});
    const int at = indexOf(audio.devices(), sink.monitorLabel());
    ASSERT_GE(at, 0);
    audio.setDevice(at);

    struct Step {
        int level, balance;
        int left, right; // what pactl shows, in percent
    } steps[] = {
        {32768, 0, 50, 50},       // half the level is half the volume
        {32768, -16384, 50, 25},  // balance to the left: the right side goes down
        {65535, -16384, 100, 50}, // a new level keeps the balance
        {65535, 16384, 50, 100},  {65535, 0, 100, 100},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "level " << s.level << " balance " << s.balance);
        audio.setLevel(s.level);
        audio.setBalance(s.balance);
        const std::vector<int> shown = volumePercents(sink.monitor());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NEAR(shown[0], s.left, 1);
        EXPECT_NEAR(shown[1], s.right, 1);
        EXPECT_NEAR(audio.level(), s.level, 2);
        EXPECT_NEAR(audio.balance(), s.balance, 2);
    }

    // The system mixer changes it: the engine reads the new value.
    pactl({QStringLiteral("set-source-volume"), sink.monitor(), QStringLiteral("19661")});
    EXPECT_TRUE(waitFor([&] { return std::abs(audio.level() - 19661) <= 2; })) << audio.level();
}

TEST(AudioControl, DevicesThatComeAndGoKeepTheirIndexes) {
    std::atomic<int> events{0};
    AudioControl audio([&] { ++events; });
    const int mic = indexOf(audio.devices(), QStringLiteral("VirtualMic"));
    ASSERT_GE(mic, 0);

    auto sink = std::make_unique<TestSink>(QStringLiteral("plug"));
    const QString label = sink->monitorLabel();
    ASSERT_TRUE(waitFor([&] { return indexOf(audio.devices(), label) >= 0; }))
        << audio.devices().toStdString();
    ASSERT_TRUE(waitFor([&] { return events > 0; }));
    const int at = indexOf(audio.devices(), label);
    audio.setDevice(at);
    EXPECT_EQ(audio.device(), at);
    const int linesBefore = int(audio.devices().count(QLatin1Char('\n')));

    // It vanishes: it is no longer current, it has no inputs, and no index moved.
    events = 0;
    sink->unload();
    ASSERT_TRUE(waitFor([&] { return audio.device() == -1; }));
    EXPECT_TRUE(waitFor([&] { return events > 0; }));
    EXPECT_EQ(audio.inputs(), QString());
    EXPECT_EQ(audio.level(), 0);
    EXPECT_EQ(indexOf(audio.devices(), QStringLiteral("VirtualMic")), mic);
    EXPECT_EQ(indexOf(audio.devices(), label), at);
    EXPECT_EQ(int(audio.devices().count(QLatin1Char('\n'))), linesBefore);
    // A recording asked for now still gets a (silent) track rather than nothing.
    audio.setRecording(true);
    EXPECT_NE(audio.createRecordingAudio(), nullptr);

    // It comes back: the same index, current again.
    sink->load();
    EXPECT_TRUE(waitFor([&] { return audio.device() == at; }));
    EXPECT_EQ(audio.inputs(), label);
}

namespace {
// A sound server of the test's own, which it can kill and start again.
class PrivateServer {
public:
    PrivateServer() {
        m_socket = m_dir.filePath(QStringLiteral("native"));
        QFile pa(m_dir.filePath(QStringLiteral("session.pa")));
        pa.open(QIODevice::WriteOnly);
        pa.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 "
                                "auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=restart_sink "
                                "sink_properties=device.description=RestartSink\n")
                     .arg(m_socket)
                     .toLocal8Bit());
    }
    ~PrivateServer() { stop(); }
    QString address() const { return QStringLiteral("unix:") + m_socket; }
    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        m_p.setProcessEnvironment(env);
        m_p.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("-F"),
                   m_dir.filePath(QStringLiteral("session.pa")), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--no-cpu-limit"), QStringLiteral("--realtime=no"),
                   QStringLiteral("--high-priority=no"), QStringLiteral("--enable-memfd=no")});
        if (!m_p.waitForStarted(5000))
            return false;
        return waitFor([&] {
            return pactl({QStringLiteral("-s"), address(), QStringLiteral("info")})
                .contains(QStringLiteral("Server Name"));
        });
    }
    void stop() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill(); // a crash, as far as its clients can tell
            m_p.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_p;
};
} // namespace

TEST(AudioControl, ServerThatDiesAndComesBackLeavesNoDanglingIndex) {
    PrivateServer server;
    ASSERT_TRUE(server.start());
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server.address().toLocal8Bit());
    std::atomic<int> events{0};
    {
        AudioControl audio([&] { ++events; });
        const int at = indexOf(audio.devices(), QStringLiteral("Monitor of RestartSink"));
        ASSERT_GE(at, 0) << audio.devices().toStdString();
        audio.setDevice(at);
        ASSERT_EQ(audio.device(), at);

        events = 0;
        server.stop();
        EXPECT_TRUE(waitFor([&] { return audio.device() == -1; }));
        EXPECT_TRUE(waitFor([&] { return events > 0; }));
        EXPECT_EQ(audio.inputs(), QString());
        EXPECT_EQ(indexOf(audio.devices(), QStringLiteral("Monitor of RestartSink")), at);
        audio.setLevel(1000); // nothing to set, nothing breaks

        ASSERT_TRUE(server.start());
        EXPECT_TRUE(waitFor([&] { return audio.device() == at; }, 8000));
        EXPECT_EQ(audio.inputs(), QStringLiteral("Monitor of RestartSink"));
    }
    qputenv("PULSE_SERVER", previous);
}
