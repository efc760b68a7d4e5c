/*
 * Compares the CPU time, memory and, with audio on, sound-to-picture offset of the engine with
 * those of wf-recorder and a GStreamer pipeline while all record the same pattern window. The
 * window starts first and must report ready, then the optional beacon starts, and each pass runs
 * the recorders one after another so they do not compete for the cores. Results collect in one
 * Side per recorder and are reduced to medians and worst values at the end. Files go to a
 * temporary directory that is kept when a peer run fails.
 */
#include "WaylandBench.h"

#include "AvSyncBeacon.h"
#include "ChildRun.h"
#include "EncoderSettings.h"
#include "FileFacts.h"
#include "PresentedFlash.h"
#include "SyncReport.h"
#include "WaylandPeers.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {
// One side of the comparison: its figures over the runs.
struct Side {
    explicit Side(const char *n) : name(n) {}
    const char *name;
    std::vector<double> cpuPerSecond;
    long worstRssKb = 0;
    long long worstSkipped = 0;
    // Peer runs without a readable file; one is enough to keep the directory and make the exit
    // code 1.
    int failed = 0;
};

// Rereads the whole log 20 times a second, so 20 seconds means up to 400 looks. The text may stand
// anywhere in the log, not just on a line of its own.
bool waitForLine(const std::string &log, const char *text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        std::ifstream in(log);
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        if (all.find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A peer's run: CPU per second of the file it wrote (it starts and stops on its own time, the
// engine on the recorded media time), and the frames in the file against the slots asked for.
void peerRun(Side &side, int run, const Run &r, const std::string &file, double fps,
             const std::string &log) {
    const FileFacts facts = readFileFacts(file);
    // A container can open and still have no known duration, which would divide by zero below.
    if (!facts.ok || facts.seconds <= 0) {
        ++side.failed;
        std::printf("run %d %s: no readable file (exit %d), see %s\n", run, side.name, r.code,
                    log.c_str());
        return;
    }
    side.cpuPerSecond.push_back(r.cpu / facts.seconds);
    side.worstRssKb = std::max(side.worstRssKb, r.maxRssKb);
    std::printf("run %d %s: cpu_per_s=%.3f frames=%lld in %.2f s (%.0f slots) rss_mb=%.1f\n", run,
                side.name, r.cpu / facts.seconds, facts.frames, facts.seconds, facts.seconds * fps,
                r.maxRssKb / 1024.0);
    std::fflush(stdout);
    if (!std::getenv("CAPTURO_BENCH_KEEP"))
        fs::remove(file);
}
} // namespace

int runWaylandBench(const WaylandBenchOptions &o) {
    if (!std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "capturo-bench --wayland runs on a Wayland desktop with the "
                             "ScreenCast portal, e.g. inside "
                             "TD_SESSION=wayland bash scripts/test-desktop.sh run DIR -- ...\n");
        return 2;
    }
    setenv("CAPTURO_PROFILE", "1", 1); // the recording tool then says why frames were skipped
    const fs::path dir =
        fs::temp_directory_path() / ("capturo-bench-wl-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const QSize output = QGuiApplication::primaryScreen()->size();
    const QRect area(0, 0, o.width, o.height);

    std::vector<std::string> screen = {"/usr/bin/python3", CAPTURO_WAYLAND_PATTERN_WINDOW,
                                       o.screen.toStdString()};
    if (o.screen == QLatin1String("--animate"))
        screen.push_back(std::to_string(o.fps));
    // The flash square at the top left. The pattern window draws it itself and says when each
    // flash was presented; an XWayland square needs the window below it not full-screen (sway
    // draws a full-screen window above everything).
    const int squareW = std::clamp(o.width / 8, 16, 160),
              squareH = std::clamp(o.height / 8, 16, 120);
    // -1 makes startProcess leave descriptor 3 alone; without a socket pair the window gets no
    // channel.
    int channel[2] = {-1, -1};
    std::unique_ptr<PresentedFlash> square;
    if (o.audio && o.xwaylandFlash) {
        screen.push_back("--windowed");
    } else if (o.audio) {
        // Close-on-exec keeps both ends out of the recorders started later; the window still gets
        // its end because startProcess duplicates it onto descriptor 3 without that flag.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
            std::perror("capturo-bench: socketpair");
            return 1;
        }
        square = std::make_unique<PresentedFlash>(channel[0]);
        screen.insert(screen.end(), {"--flash", std::to_string(squareW), std::to_string(squareH)});
    }
    const std::string windowLog = (dir / "window.log").string();
    const pid_t window = startProcess(screen, windowLog, channel[1]);
    // The window must be the sole holder of its end, or a send after its death would still succeed
    // into the socket and show() could not report it.
    if (channel[1] >= 0)
        close(channel[1]);
    auto cleanUp = [&] {
        kill(window, SIGTERM);
        // A window stuck on its way out (seen once when its compositor went first) is killed.
        bool gone = false;
        // Up to 100 looks 50 ms apart give the window about 5 s to leave on SIGTERM; waitpid also
        // reaps it.
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = waitpid(window, nullptr, WNOHANG) == window;
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!gone) {
            kill(window, SIGKILL);
            waitpid(window, nullptr, 0);
        }
    };
    if (!waitForLine(windowLog, "ready", 20)) {
        std::fprintf(stderr, "the Wayland pattern window did not show, see %s\n",
                     windowLog.c_str());
        cleanUp();
        return 1;
    }

    // The bursts go into a null sink; the flashes into the square.
    std::unique_ptr<AvSyncBeacon> beacon;
    if (o.audio) {
        // At 1920x1080 the square is 160x120, since 240 and 135 exceed the upper limits of the
        // clamps above.
        beacon = std::make_unique<AvSyncBeacon>(0, 0, squareW, squareH);
        // The beacon gets a plain pointer, so square is declared before it and outlives it on
        // every return path.
        if (square)
            beacon->drawOn(square.get());
        if (!beacon->start()) {
            std::fprintf(stderr, "sound beacon: %s\n", qPrintable(beacon->error()));
            cleanUp();
            return 1;
        }
    }
    audiotest::SyncFigures oursSync, wfSync;
    bool syncOk = true;

    // One list feeds the command lines of both peers, so they are asked for the same encoding.
    const QStringList encoding = ffmpegVideoArgs(o.codec, defaultVideoSettings(o.codec), o.fps);
    const std::string ext = "." + o.format.toStdString();
    Side ours("engine"), wf("wf-recorder"), gst("gstreamer");
    for (int i = 0; i < o.runs; ++i) {
        const std::string out = (dir / ("engine" + std::to_string(i) + ext)).string();
        const std::string log = (dir / "engine.log").string();
        std::vector<std::string> args = {CAPTURO_RECORD_TOOL,
                                         "--wayland",
                                         "--token",
                                         (dir / "engine.token").string(),
                                         "--out",
                                         out,
                                         "--crop",
                                         "0,0," + std::to_string(o.width) + "," +
                                             std::to_string(o.height),
                                         "--fps",
                                         std::to_string(o.fps),
                                         "--seconds",
                                         std::to_string(o.seconds),
                                         "--codec",
                                         o.codec.toStdString()};
        if (beacon)
            args.insert(args.end(), {"--sound", "--audio-codec", o.audioCodec.toStdString(),
                                     "--audio-device", beacon->monitorLabel().toStdString()});
        const Run r = runAndMeasure(args, log);
        // An engine failure ends the benchmark, unlike a peer's, which is only counted. The
        // directory stays so the log can be read.
        if (r.code != 0) {
            std::fprintf(stderr, "engine run failed (%d), see %s\n", r.code, log.c_str());
            cleanUp();
            return 1;
        }
        // Divided by the requested length because the tool stops on recorded media time: 2.4 s of
        // CPU over 10 s gives 0.24.
        ours.cpuPerSecond.push_back(r.cpu / o.seconds);
        ours.worstSkipped = std::max(ours.worstSkipped, r.skipped);
        ours.worstRssKb = std::max(ours.worstRssKb, r.maxRssKb);
        std::printf("run %d engine: cpu_per_s=%.3f skipped=%lld written=%lld rss_mb=%.1f\n", i,
                    r.cpu / o.seconds, r.skipped, r.written, r.maxRssKb / 1024.0);
        // The profile line still ends in the newline fgets kept, so the format adds none.
        if (r.skipped > 0 && !r.profile.empty())
            std::printf("  %s", r.profile.c_str());
        std::fflush(stdout);
        if (beacon) {
            audiotest::SyncFigures f;
            // syncFigures stands left of && so that it runs and fills f even after an earlier run
            // set syncOk to false. With no skipped frames, a gap in the file can only be a
            // repeated picture.
            syncOk =
                syncFigures(*beacon, out, o.seconds, r.startedUs, r.skipped == 0, "engine", i, f) &&
                syncOk;
            keepWorst(oursSync, f);
        }
        if (!std::getenv("CAPTURO_BENCH_KEEP"))
            fs::remove(out);
        if (!o.peers)
            continue;

        const std::string wfOut = (dir / ("wf" + std::to_string(i) + ext)).string();
        const std::string wfLog = (dir / "wf-recorder.log").string();
        std::vector<std::string> wfArgs = wfRecorderArgs(encoding, area, output, wfOut);
        if (beacon)
            wfArgs.insert(wfArgs.begin() + 1, "--audio=" + beacon->monitorSource().toStdString());
        const long long launchedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count();
        const Run wr = runForSeconds(wfArgs, wfLog, "", o.seconds);
        if (beacon && fs::exists(wfOut)) {
            // wf-recorder writes a frame when the screen changed, each at its own time: a gap
            // is a still screen. Its file starts some time after its launch.
            audiotest::SyncFigures f;
            // The result is not added to syncOk, so a peer without pairs does not fail the
            // benchmark. This has to come before peerRun, which removes the file.
            syncFigures(*beacon, wfOut, o.seconds, launchedUs, true, "wf-recorder", i, f, true);
            keepWorst(wfSync, f);
        }
        peerRun(wf, i, wr, wfOut, o.fps, wfLog);

        const std::string gstOut = (dir / ("gst" + std::to_string(i) + ext)).string();
        const std::string gstLog = (dir / "gstreamer.log").string();
        std::vector<std::string> gstArgs = {"/usr/bin/python3", CAPTURO_PORTAL_GST,
                                            (dir / "gst.token").string()};
        const auto pipeline = gstPipeline(encoding, o.fps, area, output, gstOut);
        // A codec without a pipeline leaves the GStreamer side without a figure but does not count
        // as a failure.
        if (pipeline.empty()) {
            std::printf("run %d gstreamer: no GStreamer encoder for %s\n", i, qPrintable(o.codec));
            continue;
        }
        gstArgs.insert(gstArgs.end(), pipeline.begin(), pipeline.end());
        // Here the duration starts when the log says streaming, so opening the portal session
        // takes nothing from the recorded time.
        peerRun(gst, i, runForSeconds(gstArgs, gstLog, "streaming", o.seconds), gstOut, o.fps,
                gstLog);
    }
    std::string soundFigures;
    if (beacon) {
        char text[160];
        std::snprintf(text, sizeof text, " av_offset_ms=%.1f av_drift_ms=%+.1f av_worst_ms=%.1f",
                      oursSync.endOffset * 1000, oursSync.drift * 1000,
                      oursSync.worstOffset * 1000);
        soundFigures = text;
        if (square)
            std::printf("flashes presented %.1f ms after their bursts began (median; latest %.1f "
                        "ms), %d of them not known to have been shown\n",
                        beacon->medianLate() * 1000, beacon->worstLate() * 1000,
                        beacon->unseenFlashes());
        if (wfSync.valid) {
            std::snprintf(text, sizeof text, " wf_av_offset_ms=%.1f", wfSync.endOffset * 1000);
            soundFigures += text;
        }
        if (std::getenv("CAPTURO_BENCH_KEEP"))
            beacon->saveFlashes((dir / "flashes.txt").string());
        // The beacon goes before the window, since it may still be drawing through that window's
        // socket.
        beacon.reset();
    }
    cleanUp();
    if (wf.failed == 0 && gst.failed == 0 && !std::getenv("CAPTURO_BENCH_KEEP"))
        fs::remove_all(dir);
    else
        std::printf("files and logs kept in %s\n", dir.c_str());

    const double m = median(ours.cpuPerSecond), wm = median(wf.cpuPerSecond),
                 gm = median(gst.cpuPerSecond);
    // The better peer: the one that spent less per recorded second.
    const double better = wm > 0 && gm > 0 ? std::min(wm, gm) : std::max(wm, gm);
    // The ratio divides the engine's median by the lower peer median: 0.10 against 0.30 and 0.20
    // gives 0.50. If one peer has no figure, its 0 is passed over by taking the larger value, and
    // if neither has one the ratio prints as 0.
    std::printf("cpu_per_s=%.3f wf_cpu_per_s=%.3f gst_cpu_per_s=%.3f cpu_ratio=%.3f skipped=%lld "
                "peak_rss_mb=%.1f wf_peak_rss_mb=%.1f gst_peak_rss_mb=%.1f%s\n",
                m, wm, gm, better > 0 ? m / better : 0.0, ours.worstSkipped,
                ours.worstRssKb / 1024.0, wf.worstRssKb / 1024.0, gst.worstRssKb / 1024.0,
                soundFigures.c_str());
    // The comparison binds before || and ?:, so a failed peer run or an engine run without sync
    // pairs gives 1.
    return wf.failed + gst.failed > 0 || !syncOk ? 1 : 0;
}
