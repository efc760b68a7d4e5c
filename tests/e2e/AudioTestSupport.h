#pragma once

// Helpers of the sound tests on the test desktop's PulseAudio: a private HOME, a null sink of the
// test's own (so tests running side by side never touch each other's volumes), pactl, tones.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace audiotest {

// Each test program gets its own HOME and XDG_DATA_HOME.
class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};

inline QString pactl(const QStringList &args, int *exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Percentages pactl shows for a source's channels, e.g. {50, 25}.
inline std::vector<int> volumePercents(const QString &source) {
    const QString out = pactl({QStringLiteral("get-source-volume"), source});
    std::vector<int> result;
    const QString first = out.section(QLatin1Char('\n'), 0, 0);
    for (const QString &part : first.split(QLatin1Char(','))) {
        const QStringList fields = part.split(QLatin1Char('/'));
        if (fields.size() >= 2)
            result.push_back(fields[1].trimmed().remove(QLatin1Char('%')).toInt());
    }
    return result;
}

// A 16-bit stereo WAV file of a sine tone at half scale, played with paplay.
inline void writeTone(const QString &path, double seconds, int rate = 48000, double hz = 1000,
                      double amplitude = 16000) {
    const uint32_t frames = uint32_t(seconds * rate);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = int16_t(amplitude * std::sin(2 * M_PI * hz * i / rate));
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    ASSERT_NE(f, nullptr);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
}

// Plays a WAV file into a sink, in the background, until it ends or the object goes. With the
// server's default (long) buffer a busy machine never starves it; `lowLatency` asks for 20 ms.
class Player {
public:
    Player(const QString &sink, const QString &file, bool lowLatency = false) {
        QStringList args{QStringLiteral("-d"), sink};
        if (lowLatency)
            args << QStringLiteral("--latency-msec=20");
        m_p.start(QStringLiteral("paplay"), args << file);
        m_p.waitForStarted(5000);
        // paplay takes a while to reach the server on a busy machine: the tone plays once its
        // stream is there, and a test that records from now on must not miss its start.
        const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(m_p.processId());
        for (int i = 0; i < 100 && m_p.state() == QProcess::Running; ++i) {
            QProcess list;
            list.start(QStringLiteral("pactl"),
                       {QStringLiteral("list"), QStringLiteral("sink-inputs")});
            list.waitForFinished(5000);
            if (QString::fromUtf8(list.readAllStandardOutput()).contains(mine))
                break;
            QThread::msleep(100);
        }
    }
    ~Player() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            if (!m_p.waitForFinished(3000))
                m_p.kill();
            m_p.waitForFinished(3000);
        }
    }

private:
    QProcess m_p;
};

// A null sink named after the test and the process; unloaded when it goes out of scope.
class TestSink {
public:
    explicit TestSink(const QString &tag) {
        m_name = QStringLiteral("audiotest_%1_%2").arg(tag).arg(QCoreApplication::applicationPid());
        m_description =
            QStringLiteral("AudioTest%1%2").arg(tag).arg(QCoreApplication::applicationPid());
        load();
    }
    ~TestSink() { unload(); }
    // A null sink that nobody plays to runs with a 2 s buffer and renders that far ahead; the
    // first stream asking for a short latency then waits up to 2 s for its first frames.
    // settle() keeps a quiet low-latency stream playing into it and waits that out, as a sound
    // card in use would be.
    void settle() {
        writeTone(m_dir.filePath(QStringLiteral("quiet.wav")), 20, 48000, 1000, 0);
        m_keeper =
            std::make_unique<Player>(m_name, m_dir.filePath(QStringLiteral("quiet.wav")), true);
        QThread::msleep(2500);
    }
    void load() {
        const QString out =
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + m_name, QStringLiteral("rate=48000"),
                   QStringLiteral("channels=2"),
                   QStringLiteral("sink_properties=device.description=") + m_description});
        m_module = out.trimmed();
    }
    void unload() {
        m_keeper.reset();
        if (!m_module.isEmpty())
            pactl({QStringLiteral("unload-module"), m_module});
        m_module.clear();
    }
    bool loaded() const { return !m_module.isEmpty(); }
    QString sink() const { return m_name; }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }
    // How the engine lists the monitor.
    QString monitorLabel() const { return QStringLiteral("Monitor of ") + m_description; }

private:
    QString m_name, m_description, m_module;
    QTemporaryDir m_dir;
    std::unique_ptr<Player> m_keeper;
};

// Root mean square of frames [from, to) of an interleaved track, in dB below full scale.
inline double rmsDb(const std::vector<int16_t> &track, int channels, int64_t from, int64_t to) {
    double sum = 0;
    int64_t n = 0;
    for (int64_t i = std::max<int64_t>(0, from) * channels;
         i < std::min<int64_t>(int64_t(track.size()), to * channels); ++i, ++n)
        sum += double(track[size_t(i)]) * track[size_t(i)];
    if (n == 0)
        return -200;
    const double rms = std::sqrt(sum / double(n)) / 32768.0;
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

// The line of a newline-separated list (the engine's device and compressor lists); -1 if absent.
inline int lineIndex(const QString &lines, const QString &wanted) {
    return int(lines.split(QLatin1Char('\n')).indexOf(wanted));
}

// Waits `ms` while the event loop runs (device notifications arrive through it).
inline void waitProcessingEvents(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace audiotest
