#pragma once

#include <QString>

// capturo-bench --wayland: the engine recording through the desktop portal and PipeWire,
// side by side with wf-recorder and GStreamer's pipewiresrc (see Benchmark.cpp's usage).
struct WaylandBenchOptions {
    double seconds = 20, fps = 30;
    int width = 1920, height = 1080;
    QString codec, format = QStringLiteral("avi");
    int runs = 3;
    QString screen = QStringLiteral("--animate"); // --animate, --idle or --typing
    bool peers = true;
    // Sound from a null sink's monitor with a flash beacon (as in X11 mode); the engine and
    // wf-recorder record it, GStreamer's run stays picture-only.
    bool audio = false;
    // The flash from an XWayland window over the pattern window (as on X11; the beacon then
    // cannot know when the compositor showed it) instead of the pattern window's own square.
    bool xwaylandFlash = false;
    QString audioCodec = QStringLiteral("libmp3lame");
};

int runWaylandBench(const WaylandBenchOptions &o);
