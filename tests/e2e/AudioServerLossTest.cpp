// The sound server going away during a recording, or absent at Record: the recording goes on
// with silence, the loss is told, and once a server is back its sound follows in the track, in
// place. A sound server of the test's own, so killing it touches no other test.
#include "AudioFileProbe.h"
#include "AudioTestSupport.h"
#include "TVideoGrabber.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

using namespace audiotest;

namespace {

// A PulseAudio server on a socket of its own with one null sink, "Lossy", whose monitor is the
// default source; a tone plays into it while the server runs.
class PrivateServer {
public:
    // Writes the tone and the start-up script but launches nothing, so a case can take address()
    // and record before any server exists. The tone restarts from its beginning at each start(),
    // so 30 s has to outlast one run of the server, not the whole test.
    PrivateServer() {
        m_socket = m_dir.filePath(QStringLiteral("native"));
        writeTone(m_dir.filePath(QStringLiteral("tone.wav")), 30.0);
        QFile pa(m_dir.filePath(QStringLiteral("session.pa")));
        if (pa.open(QIODevice::WriteOnly))
            pa.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 "
                                    "auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=lossy rate=48000 "
                                    "channels=2 sink_properties=device.description=Lossy\n"
                                    "set-default-source lossy.monitor\n")
                         .arg(m_socket)
                         .toUtf8());
    }
    ~PrivateServer() { kill(); }

    // Stays the same across kill() and start(), so a client that keeps this address finds the
    // second server where the first one was.
    QString address() const { return QStringLiteral("unix:") + m_socket; }

    // Starts the server and the tone; true once the server answers.
    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // ServerAddress has already put this server's own address into the test's environment,
        // which the daemon would otherwise inherit.
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(env);
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -n leaves out the default script, so only the modules in session.pa are loaded. With
        // --daemonize=no the server stays the very process QProcess holds, which is the one kill()
        // must hit, and --exit-idle-time=-1 keeps it up while it has no clients.
        m_server->start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("-F"),
                         m_dir.filePath(QStringLiteral("session.pa")),
                         QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--no-cpu-limit"),
                         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                         QStringLiteral("--enable-memfd=no"), QStringLiteral("--log-level=0")});
        if (!m_server->waitForStarted(5000))
            return false;
        // A launched process is not yet a listening one: the socket appears only when the script
        // has run, so pactl is retried until it gets an answer.
        const bool up = waitFor(
            [&] {
                int code = -1;
                pactl({QStringLiteral("--server=") + address(), QStringLiteral("info")}, &code);
                return code == 0;
            },
            10000);
        if (!up)
            return false;
        m_player = std::make_unique<QProcess>();
        m_player->start(QStringLiteral("paplay"),
                        {QStringLiteral("--server=") + address(), QStringLiteral("-d"),
                         QStringLiteral("lossy"), m_dir.filePath(QStringLiteral("tone.wav"))});
        return m_player->waitForStarted(5000);
    }
    // As a crash would end it.
    void kill() {
        // QProcess::kill sends SIGKILL, so the server cannot unload its modules or close its
        // connections in order. Null pointers are skipped, which lets the destructor run this
        // again after an explicit kill().
        for (auto *p : {m_player.get(), m_server.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        m_player.reset();
        m_server.reset();
    }

private:
    // Declared first so that it is destroyed last, after the processes using its files.
    QTemporaryDir m_dir;
    QString m_socket;
    std::unique_ptr<QProcess> m_server, m_player;
};

// PULSE_SERVER for the engine's connections while the object lives.
class ServerAddress {
public:
    // The variable belongs to the whole process, so the object must exist before the engine
    // connects. The old value is saved in the initializer, before the body overwrites it.
    explicit ServerAddress(const QString &address) : m_old(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address.toLocal8Bit());
    }
    ~ServerAddress() {
        if (m_old.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_old);
    }

private:
    QByteArray m_old;
};

} // namespace

TEST(AudioServerLoss, SilenceWhileTheServerIsGoneThenItsSoundAgainAndBothAreTold) {
    const struct {
        const char *name;
        bool atRecord; // the server is there at Record (and killed later)
    } cases[] = {{"the server killed midway", true}, {"no server at Record", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        PrivateServer server;
        // Destruction runs in reverse: the grabber goes first, then the variable is restored, then
        // the server is killed.
        const ServerAddress address(server.address());
        if (c.atRecord) {
            ASSERT_TRUE(server.start());
        }
        TVideoGrabber g;
        const QString file = dir.filePath(QStringLiteral("loss.avi"));
        g.SetVideoSource(vs_ScreenRecording);
        g.UseNearestVideoSize(320, 240, false);
        g.SetCropping_Width(320);
        g.SetCropping_Height(240);
        g.SetCropping_Enabled(true);
        g.SetFrameRate(30);
        g.SetCompressionType(ct_AudioVideo);
        g.SetRecordingFileName(file);
        if (c.atRecord) {
            // The label comes from the description session.pa gives the sink. The other case has
            // no server to list devices from and selects none.
            const int device = lineIndex(g.GetAudioDevices(), QStringLiteral("Monitor of Lossy"));
            ASSERT_GE(device, 0);
            g.SetAudioDevice(device);
        }
        g.SetAudioRecording(true);
        g.SetAudioCompressor(
            lineIndex(g.GetAudioCompressors(), QStringLiteral("PCM 16-bit (uncompressed)")));
        QStringList lost, restored;
        QObject::connect(&g, &TVideoGrabber::OnAudioDeviceLost,
                         [&](const QString &why) { lost << why; });
        QObject::connect(&g, &TVideoGrabber::OnAudioDeviceRestored,
                         [&](const QString &message) { restored << message; });

        g.PrepareAudioRecording();
        waitProcessingEvents(1000);
        ASSERT_TRUE(g.StartRecording());
        waitProcessingEvents(1500);
        if (c.atRecord) {
            server.kill();
            waitProcessingEvents(1500);
        }
        EXPECT_EQ(lost.size(), 1);
        EXPECT_TRUE(restored.isEmpty());
        ASSERT_TRUE(server.start());
        // start() waits without running the event loop, so the condition handles events itself to
        // let the notice arrive.
        ASSERT_TRUE(waitFor(
            [&] {
                QCoreApplication::processEvents();
                return !restored.isEmpty();
            },
            5000))
            << "the sound did not come back";
        // Leaves enough restored sound for the last window measured below.
        waitProcessingEvents(2000);
        ASSERT_TRUE(g.StopRecording());
        // Lets late notices in before the counts are checked again, so a repeated one would fail
        // the test.
        waitProcessingEvents(100);
        EXPECT_EQ(lost.size(), 1);
        EXPECT_EQ(restored.size(), 1);

        const Probe p = probeFile(file);
        ASSERT_TRUE(p.hasAudio && p.hasVideo);
        std::printf("[ figures ] %s: video %.3f s, sound %.3f s, told: %s / %s\n", c.name,
                    p.videoSeconds(), p.audioSeconds(), qPrintable(lost.value(0)),
                    qPrintable(restored.value(0)));
        // One track as long as the picture: the gap is silence, not missing time.
        EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1 / 30.0 + 0.1);
        // A sine with peak 16000 has an RMS of 16000 / 1.414 / 32768 = 0.345, about -9 dB, so -30
        // leaves some 20 dB of room.
        if (c.atRecord) {
            EXPECT_GT(p.rmsDb(0.1, 1.3), -30) << "the sound before the loss";
        }
        // With the kill at about 1.5 s and the restart no earlier than 3.0 s, 1.8 to 2.8 s stays
        // clear of both edges. Without a server at Record the silence starts at zero, hence 0.1 to
        // 1.3 s.
        EXPECT_LT(p.rmsDb(c.atRecord ? 1.8 : 0.1, c.atRecord ? 2.8 : 1.3), -80) << "the gap";
        // Counted from the end because the restart takes a varying time: in a 7 s track this is
        // 5.5 to 6.9 s, within the 2 s recorded after the notice.
        EXPECT_GT(p.rmsDb(p.audioSeconds() - 1.5, p.audioSeconds() - 0.1), -30)
            << "the sound once the server is back";
    }
}
