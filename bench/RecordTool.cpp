// capturo-record: drives the capture engine from the command line, for the end-to-end tests
// (child processes: full disk, kill -9, signals) and the benchmark. Not installed.
//
//   capturo-record --out FILE [--crop X,Y,W,H | --size WxH] [--fps N] [--seconds S]
//                  [--codec ENCODER [--threads N]] [--audio-codec ENCODER] [--tone [--tone-burst-at
//                  S] |
//                  --sound [--audio-device NAME] [--second-audio-device NAME]] [--no-cursor]
//                  [--pause-at S --pause-for S] [--move-at S --move-to X,Y]
//                  [--recovery DIR] [--overlay FILE] [--wayland [--token FILE]]
//   capturo-record --repair DIR[,DIR...]   (repairs unfinished recordings, as at start-up)
// --audio-device takes a device's name as the engine lists it (e.g. "Monitor of Null Output");
// --second-audio-device records that one too, mixed into the same track.
// Prints "recording W H" once the file is being written, then "started_us=T" (the steady clock
// just after the start, so a harness can place the file's moments on its own clock), and at the end
// "written=N skipped=N recorded=N cpu_s=F maxrss_kb=N repeats_encoded=N" (recorded: frame slots in
// the file, written ones, repeats of a still screen and skipped ones; repeats_encoded: repeats the
// codec could not write as a coded repeat); on an engine error "error: REASON" (exit 3).
// SIGTERM, SIGINT and SIGHUP stop the recording cleanly (exit 0).
// --wayland records the desktop portal's screen-sharing stream (the program's way on a Wayland
// desktop), keeping the desktop's permission in the --token file; "portal: MESSAGE" and exit 4
// when the session does not open (exit 5 when the user declined); when the desktop ends the
// session the recording stops as with SIGTERM after "ended: REASON".
#include "CompressorTable.h"
#include "RecordingRecovery.h"
#include "ScreenCastPortal.h"
#include "TVideoGrabber.h"
#include "ToneRecordingAudio.h"
#include "UnixSignalWatcher.h"
#include "WaylandScreenCapture.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

static int indexOf(const std::vector<CompressorEntry> &list, const QString &enc) {
    for (size_t i = 0; i < list.size(); ++i)
        if (enc == QLatin1String(list[i].encoder) || enc == QLatin1String(list[i].displayName))
            return int(i);
    return -2;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    auto opt = [&](const char *name, const QString &def = {}) {
        const int i = a.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < a.size() ? a[i + 1] : def;
    };
    auto flag = [&](const char *name) { return a.contains(QLatin1String(name)); };
    if (flag("--repair")) {
        // start-up recovery as the program runs it: "repaired FILE SECONDS" per file
        for (const auto &r : repairUnfinishedRecordings(opt("--repair").split(QLatin1Char(','))))
            std::printf("%s %s %.2f\n",
                        r.outcome == RecoveredRecording::Repaired       ? "repaired"
                        : r.outcome == RecoveredRecording::Unrepairable ? "unrepairable"
                                                                        : "missing",
                        qPrintable(r.file), r.seconds);
        return 0;
    }

    TVideoGrabber g;
    g.SetVideoSource(vs_ScreenRecording);
    const QString crop = opt("--crop"), size = opt("--size");
    g.SetCropping_Enabled(false);
    if (!crop.isEmpty()) {
        const QStringList c = crop.split(QLatin1Char(','));
        g.UseNearestVideoSize(c[2].toInt(), c[3].toInt(), false);
        g.SetCropping_Width(c[2].toInt());
        g.SetCropping_Height(c[3].toInt());
        g.SetCropping_X(c[0].toInt());
        g.SetCropping_Y(c[1].toInt());
        g.SetCropping_Outbounds(false);
        g.SetCropping_Enabled(true);
    } else if (!size.isEmpty()) {
        const QStringList s = size.split(QLatin1Char('x'));
        g.UseNearestVideoSize(s[0].toInt(), s[1].toInt(), false);
    }
    g.SetFrameRate(opt("--fps", QStringLiteral("20")).toDouble());
    g.SetScreenRecordingWithCursor(!flag("--no-cursor"));
    g.SetRecordingCanPause(true);
    g.SetCompressionMode(cm_CompressOnTheFly);
    g.SetCompressionType(ct_AudioVideo);
    g.SetRecordingFileName(opt("--out", QStringLiteral("out.avi")));
    g.SetRecoveryFolder(opt("--recovery"));
    if (!opt("--codec").isEmpty()) {
        const int i = indexOf(availableVideoCompressors(), opt("--codec"));
        if (i < 0) {
            std::fprintf(stderr, "no such compressor in this build\n");
            return 2;
        }
        g.SetVideoCompressor(i);
        // encoder threads (for MS-MPEG4 V2 and WMV: key-frame groups side by side); 1: one
        if (!opt("--threads").isEmpty()) {
            VideoEncoderSettings vs = g.videoEncoderSettings(opt("--codec"));
            vs.threads = opt("--threads").toInt();
            g.setVideoEncoderSettings(opt("--codec"), vs);
        }
    }
    g.SetAudioCompressor(-1);
    if (flag("--tone") || flag("--sound")) {
        const int i = indexOf(availableAudioCompressors(),
                              opt("--audio-codec", QStringLiteral("libmp3lame")));
        if (i < 0) {
            std::fprintf(stderr, "no such audio compressor in this build\n");
            return 2;
        }
        g.SetAudioCompressor(i);
        if (flag("--tone")) {
            const double burstAt = opt("--tone-burst-at", QStringLiteral("-1")).toDouble();
            g.SetRecordingAudioFactory([burstAt] {
                return std::make_unique<ToneRecordingAudio>(1000, 48000, 2, 0.25, burstAt);
            });
        } else
            g.SetAudioRecording(true);
        if (!opt("--audio-device").isEmpty()) {
            const int d =
                int(g.GetAudioDevices().split(QLatin1Char('\n')).indexOf(opt("--audio-device")));
            if (d < 0) {
                std::fprintf(stderr, "no such audio device\n");
                return 2;
            }
            g.SetAudioDevice(d);
        }
        if (!opt("--second-audio-device").isEmpty()) {
            const int d = int(
                g.GetAudioDevices().split(QLatin1Char('\n')).indexOf(opt("--second-audio-device")));
            if (d < 0) {
                std::fprintf(stderr, "no such audio device\n");
                return 2;
            }
            g.SetSecondAudioDevice(d);
            g.SetSecondAudioRecording(true);
        }
    }
    if (!opt("--overlay").isEmpty()) {
        g.SetImageOverlaySelector(1);
        g.SetImageOverlay_UseTransparentColor(true);
        g.SetImageOverlay_Transparent(true);
        g.SetImageOverlay_AlphaBlendValue(0);
        g.SetImageOverlay_TransparentColorValue(0xFFFFFF);
        g.SetImageOverlay_AlphaBlend(true);
        g.SetImageOverlayFromImageFile(opt("--overlay"));
        g.SetImageOverlay_LeftLocation(opt("--overlay-left", QStringLiteral("0")).toInt());
        g.SetImageOverlay_TopLocation(opt("--overlay-top", QStringLiteral("0")).toInt());
        g.SetImageOverlay_Width(-1);
        g.SetImageOverlay_Height(-1);
        g.SetImageOverlayEnabled(true);
    }

    int exitCode = 0;
    bool finished = false;
    auto finish = [&] {
        if (finished)
            return;
        finished = true;
        g.StopRecording();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                           ru.ru_stime.tv_usec / 1e6;
        std::printf("written=%lld skipped=%lld recorded=%lld cpu_s=%.3f maxrss_kb=%ld "
                    "repeats_encoded=%lld\n",
                    (long long)g.FramesWritten(), (long long)g.FramesSkipped(),
                    (long long)g.FramesRecorded(), cpu, ru.ru_maxrss,
                    (long long)g.FramesRepeatedByEncoding());
        std::fflush(stdout);
        app.exit(exitCode);
    };
    QObject::connect(&g, &TVideoGrabber::OnRecordingError, [&](const QString &, const QString &r) {
        std::printf("error: %s\n", qPrintable(r));
        exitCode = 3;
        finish();
    });
    UnixSignalWatcher stopSignals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&stopSignals, &UnixSignalWatcher::signalReceived, [&](int) { finish(); });

    std::unique_ptr<WaylandScreenCapture> wayland;
    if (flag("--wayland")) {
        wayland = std::make_unique<WaylandScreenCapture>(
            g, nullptr, std::make_unique<ScreenCastPortal>(opt("--token")));
        QString message;
        bool refused = false;
        if (!wayland->begin(!flag("--no-cursor"), message, refused)) {
            std::printf("portal: %s\n", qPrintable(message));
            return refused ? 5 : 4;
        }
        QObject::connect(wayland.get(), &WaylandScreenCapture::endedByDesktop,
                         [&](const QString &why) {
                             std::printf("ended: %s\n", qPrintable(why));
                             finish();
                         });
    }
    if (!g.StartRecording()) {
        std::printf("start failed\n");
        return 1;
    }
    std::printf("recording %d %d\nstarted_us=%lld\n", g.GetVideoWidth(), g.GetVideoHeight(),
                (long long)std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
    std::fflush(stdout);
    const double seconds = opt("--seconds", QStringLiteral("3")).toDouble();
    const double pauseAt = opt("--pause-at", QStringLiteral("-1")).toDouble();
    const double pauseFor = opt("--pause-for", QStringLiteral("0")).toDouble();
    if (pauseAt >= 0) {
        QTimer::singleShot(int(pauseAt * 1000), Qt::PreciseTimer, &app,
                           [&] { g.PauseRecording(); });
        QTimer::singleShot(int((pauseAt + pauseFor) * 1000), Qt::PreciseTimer, &app,
                           [&] { g.ResumeRecording(); });
    }
    const double moveAt = opt("--move-at", QStringLiteral("-1")).toDouble();
    if (moveAt >= 0) {
        QTimer::singleShot(int(moveAt * 1000), Qt::PreciseTimer, &app, [&] {
            const QStringList p = opt("--move-to").split(QLatin1Char(','));
            g.SetCropping_X(p.value(0).toInt());
            g.SetCropping_Y(p.value(1).toInt());
        });
    }
    // Stop once the recording holds `seconds` of media time (paused spans do not count), read
    // from the engine's clock rather than a wall-clock timer that a busy machine delays. The
    // timer sleeps for what is left (at most a second, for pauses), so this tool's own wake-ups
    // do not add to the CPU time measured for the engine.
    QTimer stopper;
    stopper.setTimerType(Qt::PreciseTimer);
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        const int64_t left = int64_t(seconds * 1000) - g.RecordedMilliseconds();
        if (left <= 0)
            finish();
        else
            stopper.start(int(std::min<int64_t>(left, 1000)));
    });
    if (seconds > 0)
        stopper.start(int(std::min(seconds * 1000, 1000.0)));
    return app.exec();
}
