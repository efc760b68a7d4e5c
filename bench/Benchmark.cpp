// capturo-bench: CPU, skipped frames and memory of the engine's recording, side by side with
// `ffmpeg -f x11grab` using the same codec and quality.
//
//   capturo-bench --seconds S --size WxH --fps N [--codec NAME] [--audio] [--vs-ffmpeg]
//                 [--runs R] [--idle | --typing] [--format avi|wmv|mp4|mkv] [--audio-codec NAME]
//
//   capturo-bench --wayland --seconds S --size WxH --fps N [--codec NAME] [--runs R]
//                 [--idle | --typing] [--format avi|mp4|mkv] [--engine-only]
//                 [--audio [--xwayland-flash]]
//
// --wayland (on a Wayland desktop with the ScreenCast portal, such as the Wayland test desktop)
// records through the portal and PipeWire (capturo-record --wayland) while a Wayland-native
// window (wayland_pattern_window.py) animates the output, or changes once a second (--idle), or
// types (--typing); beside each run wf-recorder and a GStreamer pipewiresrc pipeline on a portal
// session of its own record the same area with the same encoding (R runs each, default 3; not
// with --engine-only). Their CPU is counted per second of the file they wrote. With --audio the
// pattern window draws the flash square itself and tells when each flash was presented (with
// --xwayland-flash an X11 window over it flashes instead, as on X11). Last line:
//   cpu_per_s= wf_cpu_per_s= gst_cpu_per_s= cpu_ratio=<ours/the better peer> skipped=<worst>
//   peak_rss_mb= wf_peak_rss_mb= gst_peak_rss_mb=
//
// --format picks the file kind of both sides (default avi); --audio-codec the sound encoder
// (default MP3, AAC for mp4 and mkv). For mp4 and mkv ffmpeg gets the engine's key-frame interval
// there (a key frame every second, so the engine's fragments close every second).
//
// A separate process (engine_pattern_window --animate) repaints the recorded area every frame
// and moves the pointer (a busy screen); with --idle it changes the picture once a second and
// the pointer rests, with --typing it is a terminal where characters appear at typing speed; each
// recording runs in a child process whose own rusage is counted, so the window's CPU is not. With
// --vs-ffmpeg the engine and ffmpeg alternate, R runs each (at least 3). The last line is
// machine-readable:
//   cpu_per_s=<median> ffmpeg_cpu_per_s=<median> cpu_ratio=<ours/ffmpeg> skipped=<worst run>
//   peak_rss_mb=<worst run> ffmpeg_missed=<slots ffmpeg did not grab in time, worst run>
// With --audio both record MP3 sound (44.1 kHz stereo) from a null sink's monitor while a square
// at the top left flashes once a second and a tone burst plays into the sink at each flash;
// each file is decoded and the last line adds
//   av_offset_ms=<largest flash-to-burst offset in the last 10 s, worst run>
//   av_drift_ms=<how far the sound moved between the first and the last 10 s, worst run>
//   av_worst_ms=<largest offset anywhere, worst run> ffmpeg_av_offset_ms=<the same for ffmpeg>
// With --audio --second-source a second sink plays its own bursts (another pitch, half a second
// after the first's) under a second square; the engine records both monitors mixed into one
// track, and the last line adds the same figures for the second source
//   second_av_offset_ms= second_av_drift_ms= second_av_worst_ms=
//   sources_drift_ms=<how far the two sources moved apart, worst run>
//   mix_cpu_percent=<time spent mixing, percent of one core, worst run>
// With --watermark MARK.INI the watermark of that settings file is composed for the recorded
// size as Record composes it (compose_ms), and every engine run is followed by one with the
// watermark laid over every frame; the last line adds
//   watermark_cpu_per_s=<median> watermark_cpu_ratio=<with/without> watermark_skipped=<worst>
#include "AvSyncBeacon.h"
#include "ChildRun.h"
#include "CompressorTable.h"
#include "EncoderSettings.h"
#include "SyncReport.h"
#include "WatermarkRecording.h"
#include "WaylandBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    // A GUI application: composing a watermark draws its text with the toolkit's fonts.
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    auto opt = [&](const char *name, const QString &def) {
        const int i = a.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < a.size() ? a[i + 1] : def;
    };
    const double seconds = opt("--seconds", QStringLiteral("20")).toDouble();
    const QStringList size = opt("--size", QStringLiteral("1920x1080")).split(QLatin1Char('x'));
    const int W = size.value(0).toInt(), H = size.value(1).toInt();
    const double fps = opt("--fps", QStringLiteral("30")).toDouble();
    const auto videoList = availableVideoCompressors();
    QString codec =
        opt("--codec", QString::fromLatin1(videoList[size_t(recommendedIndex(videoList))].encoder));
    for (const auto &e : videoList) // a display name is accepted too
        if (codec == QLatin1String(e.displayName))
            codec = QString::fromLatin1(e.encoder);
    const QString format = opt("--format", QStringLiteral("avi"));
    const bool fragmented = format == QLatin1String("mp4") || format == QLatin1String("mkv");
    const QString audioCodec =
        opt("--audio-codec", fragmented ? QStringLiteral("aac") : QStringLiteral("libmp3lame"));
    const bool audio = a.contains(QStringLiteral("--audio"));
    const bool secondSource = audio && a.contains(QStringLiteral("--second-source"));
    const bool vsFfmpeg = a.contains(QStringLiteral("--vs-ffmpeg"));
    const QString threads = opt("--threads", QString()); // the encoder's, as the settings give it
    const int runs = std::max(vsFfmpeg ? 3 : 1, opt("--runs", QStringLiteral("3")).toInt());
    if (a.contains(QStringLiteral("--wayland"))) {
        WaylandBenchOptions w;
        w.seconds = seconds;
        w.fps = fps;
        w.width = W;
        w.height = H;
        w.codec = codec;
        w.format = format;
        w.runs = std::max(1, opt("--runs", QStringLiteral("3")).toInt());
        if (a.contains(QStringLiteral("--idle")))
            w.screen = QStringLiteral("--idle");
        else if (a.contains(QStringLiteral("--typing")))
            w.screen = QStringLiteral("--typing");
        w.peers = !a.contains(QStringLiteral("--engine-only"));
        w.audio = audio;
        w.xwaylandFlash = a.contains(QStringLiteral("--xwayland-flash"));
        w.audioCodec = audioCodec;
        if (W <= 0 || H <= 0 || fps <= 0 || seconds <= 0)
            return 2;
        return runWaylandBench(w);
    }
    const char *display = std::getenv("DISPLAY");
    if (!display || W <= 0 || H <= 0 || fps <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: capturo-bench --seconds S --size WxH --fps N [--codec NAME] "
                             "[--threads N] [--audio [--second-source]] [--vs-ffmpeg] [--runs R] "
                             "[--watermark MARK.INI] "
                             "[--idle | --typing]  "
                             "(on an X display)\n");
        return 2;
    }
    setenv("CAPTURO_PROFILE", "1", 1); // the recording tool then says why frames were skipped
    const fs::path dir = fs::temp_directory_path() / ("capturo-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const QString markIni = opt("--watermark", QString());
    const std::string watermarkPng = (dir / "imagetmp.png").string();
    double composeMs = 0;
    if (!markIni.isEmpty()) {
        // The first compose of a process also loads the font database; in the program the
        // windows have drawn text before Record, so the later composes are what Record costs.
        std::vector<double> warm;
        double coldMs = 0;
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer t;
            t.start();
            try {
                composeRecordingWatermark(markIni, QString::fromStdString(watermarkPng),
                                          QSize(W, H));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "watermark: %s\n", e.what());
                return 1;
            }
            (i == 0 ? coldMs : warm.emplace_back()) = double(t.nsecsElapsed()) / 1e6;
        }
        composeMs = median(warm);
        std::printf("watermark composed in %.1f ms (the first in this process: %.1f ms)\n",
                    composeMs, coldMs);
    }
    std::vector<double> marked;
    long long worstMarkedSkipped = 0;

    std::vector<std::string> screen = {CAPTURO_PATTERN_WINDOW, "0", "0", std::to_string(W),
                                       std::to_string(H)};
    if (a.contains(QStringLiteral("--idle")))
        screen.push_back("--idle");
    else if (a.contains(QStringLiteral("--typing")))
        screen.push_back("--typing");
    else
        screen.insert(screen.end(), {"--animate", std::to_string(fps), "--move-pointer"});
    const pid_t window = startProcess(screen, (dir / "window.log").string());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The flash square goes over the pattern window, away from the circling pointer.
    std::unique_ptr<AvSyncBeacon> beacon;
    if (audio) {
        beacon = std::make_unique<AvSyncBeacon>(0, 0, std::clamp(W / 8, 16, 160),
                                                std::clamp(H / 8, 16, 120));
        if (!beacon->start()) {
            std::fprintf(stderr, "sound beacon: %s\n", qPrintable(beacon->error()));
            kill(window, SIGTERM);
            return 1;
        }
    }
    // The second source's square sits beside the first; its bursts come half a second later.
    std::unique_ptr<AvSyncBeacon> second;
    if (secondSource) {
        const int w = std::clamp(W / 8, 16, 160);
        second = std::make_unique<AvSyncBeacon>(w + 16, 0, w, std::clamp(H / 8, 16, 120), 1, 1500,
                                                beacon.get(), 0.5);
        if (!second->start()) {
            std::fprintf(stderr, "second sound beacon: %s\n", qPrintable(second->error()));
            kill(window, SIGTERM);
            return 1;
        }
    }
    audiotest::SyncFigures oursSync, theirSync, secondSync;
    double sourcesDrift = 0, worstMix = 0;
    bool syncOk = true;

    std::vector<double> ours, theirs;
    long long worstSkipped = 0, worstFfMissed = 0;
    long worstRss = 0;
    const std::string ext = "." + format.toStdString();
    for (int i = 0; i < runs; ++i) {
        const std::string out = (dir / ("engine" + std::to_string(i) + ext)).string();
        std::vector<std::string> args = {CAPTURO_RECORD_TOOL,
                                         "--out",
                                         out,
                                         "--crop",
                                         "0,0," + std::to_string(W) + "," + std::to_string(H),
                                         "--fps",
                                         std::to_string(fps),
                                         "--seconds",
                                         std::to_string(seconds),
                                         "--codec",
                                         codec.toStdString()};
        if (!threads.isEmpty())
            args.insert(args.end(), {"--threads", threads.toStdString()});
        if (audio)
            args.insert(args.end(), {"--sound", "--audio-codec", audioCodec.toStdString(),
                                     "--audio-device", beacon->monitorLabel().toStdString()});
        if (second)
            args.insert(args.end(),
                        {"--second-audio-device", second->monitorLabel().toStdString()});
        const Run r = runAndMeasure(args, (dir / "engine.log").string());
        if (r.code != 0) {
            std::fprintf(stderr, "engine run failed (%d), see %s\n", r.code,
                         (dir / "engine.log").c_str());
            kill(window, SIGTERM);
            return 1;
        }
        ours.push_back(r.cpu / seconds);
        worstSkipped = std::max(worstSkipped, r.skipped);
        worstRss = std::max(worstRss, r.maxRssKb);
        std::printf("run %d engine: cpu_per_s=%.3f skipped=%lld written=%lld rss_mb=%.1f\n", i,
                    r.cpu / seconds, r.skipped, r.written, r.maxRssKb / 1024.0);
        if (r.skipped > 0)
            std::printf("  %s", r.profile.c_str());
        if (!r.soundJumps.empty())
            std::printf("  %s", r.soundJumps.c_str());
        std::fflush(stdout);
        if (audio) {
            audiotest::SyncFigures f;
            syncOk =
                syncFigures(*beacon, out, seconds, r.startedUs, r.skipped == 0, "engine", i, f) &&
                syncOk;
            keepWorst(oursSync, f);
            if (second) {
                audiotest::SyncFigures f2;
                syncOk = syncFigures(*second, out, seconds, r.startedUs, r.skipped == 0,
                                     "engine second source", i, f2) &&
                         syncOk;
                keepWorst(secondSync, f2);
                if (std::abs(f.drift - f2.drift) > std::abs(sourcesDrift))
                    sourcesDrift = f.drift - f2.drift;
                worstMix = std::max(worstMix, r.mixPercent);
                std::printf("run %d engine: sources_drift_ms=%+.1f mix_cpu_percent=%.3f\n", i,
                            (f.drift - f2.drift) * 1000, r.mixPercent);
            }
        }
        fs::remove(out);
        if (!markIni.isEmpty()) {
            std::vector<std::string> withMark = args;
            withMark.insert(withMark.end(), {"--overlay", watermarkPng});
            const Run wr = runAndMeasure(withMark, (dir / "watermark.log").string());
            if (wr.code != 0) {
                std::fprintf(stderr, "watermark run failed (%d), see %s\n", wr.code,
                             (dir / "watermark.log").c_str());
                kill(window, SIGTERM);
                return 1;
            }
            marked.push_back(wr.cpu / seconds);
            worstMarkedSkipped = std::max(worstMarkedSkipped, wr.skipped);
            std::printf("run %d engine+watermark: cpu_per_s=%.3f skipped=%lld written=%lld\n", i,
                        wr.cpu / seconds, wr.skipped, wr.written);
            if (wr.skipped > 0)
                std::printf("  %s", wr.profile.c_str());
            std::fflush(stdout);
            fs::remove(out);
        }
        if (vsFfmpeg) {
            const std::string fout = (dir / ("ffmpeg" + std::to_string(i) + ext)).string();
            std::vector<std::string> f = {"ffmpeg",
                                          "-nostdin",
                                          "-y",
                                          "-loglevel",
                                          "error",
                                          "-f",
                                          "x11grab",
                                          "-framerate",
                                          std::to_string(fps),
                                          "-video_size",
                                          std::to_string(W) + "x" + std::to_string(H),
                                          "-progress",
                                          "pipe:2",
                                          "-draw_mouse",
                                          "1",
                                          "-i",
                                          std::string(display) + "+0,0"};
            if (audio)
                f.insert(f.end(), {"-f", "pulse", "-i", beacon->monitorSource().toStdString()});
            f.insert(f.end(), {"-t", std::to_string(seconds)});
            VideoEncoderSettings settings = defaultVideoSettings(codec);
            if (fragmented)
                settings.keyFrameSeconds = 1;
            for (const QString &s : ffmpegVideoArgs(codec, settings, fps))
                f.push_back(s.toStdString());
            if (audio)
                f.insert(f.end(), {"-c:a", audioCodec.toStdString(), "-b:a", "128k", "-ar", "44100",
                                   "-ac", "2"});
            f.push_back(fout);
            const Run fr = runAndMeasure(f, (dir / "ffmpeg.log").string());
            theirs.push_back(fr.cpu / seconds);
            // x11grab stamps a grab by when it came; a slot it came too late for is filled
            // with the frame before (cfr) or left out (vfr): either way not grabbed in time.
            const long long slotCount = std::llround(seconds * fps);
            const long long missed =
                fr.ffFrames < 0 ? -1 : std::max(0LL, slotCount - (fr.ffFrames - fr.ffDups));
            worstFfMissed = std::max(worstFfMissed, missed);
            std::printf("run %d ffmpeg: cpu_per_s=%.3f missed=%lld rss_mb=%.1f\n", i,
                        fr.cpu / seconds, missed, fr.maxRssKb / 1024.0);
            std::fflush(stdout);
            if (audio) {
                audiotest::SyncFigures ff;
                syncFigures(*beacon, fout, seconds, -1, false, "ffmpeg", i, ff);
                keepWorst(theirSync, ff);
            }
            fs::remove(fout);
        }
    }
    std::string soundFigures;
    if (audio) {
        if (beacon->underflows() > 0)
            std::printf("the bursts' stream ran dry %d times\n", beacon->underflows());
        std::printf("flashes drawn up to %.1f ms after their burst began (taken off)\n",
                    beacon->worstLate() * 1000);
        char text[256];
        std::snprintf(text, sizeof text, " av_offset_ms=%.1f av_drift_ms=%+.1f av_worst_ms=%.1f",
                      oursSync.endOffset * 1000, oursSync.drift * 1000,
                      oursSync.worstOffset * 1000);
        soundFigures = text;
        if (second) {
            std::snprintf(text, sizeof text,
                          " second_av_offset_ms=%.1f second_av_drift_ms=%+.1f "
                          "second_av_worst_ms=%.1f sources_drift_ms=%+.1f mix_cpu_percent=%.3f",
                          secondSync.endOffset * 1000, secondSync.drift * 1000,
                          secondSync.worstOffset * 1000, sourcesDrift * 1000, worstMix);
            soundFigures += text;
            second.reset();
        }
        if (vsFfmpeg && theirSync.valid) {
            std::snprintf(text, sizeof text, " ffmpeg_av_offset_ms=%.1f",
                          theirSync.endOffset * 1000);
            soundFigures += text;
        }
        beacon.reset();
    }
    kill(window, SIGTERM);
    waitpid(window, nullptr, 0);
    fs::remove_all(dir);

    const double m = median(ours), fm = median(theirs);
    if (!markIni.isEmpty()) {
        const double wm = median(marked);
        char text[256];
        std::snprintf(text, sizeof text,
                      " compose_ms=%.1f watermark_cpu_per_s=%.3f watermark_cpu_ratio=%.3f "
                      "watermark_skipped=%lld",
                      composeMs, wm, m > 0 ? wm / m : 0.0, worstMarkedSkipped);
        soundFigures += text;
    }
    std::string ffMissed;
    if (vsFfmpeg)
        ffMissed = " ffmpeg_missed=" + std::to_string(worstFfMissed);
    std::printf("cpu_per_s=%.3f ffmpeg_cpu_per_s=%.3f cpu_ratio=%.3f skipped=%lld "
                "peak_rss_mb=%.1f%s%s\n",
                m, fm, fm > 0 ? m / fm : 0.0, worstSkipped, worstRss / 1024.0, ffMissed.c_str(),
                soundFigures.c_str());
    return syncOk ? 0 : 1;
}
