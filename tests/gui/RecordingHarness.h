#pragma once

#include "RecordingController.h"
#include "TProjectDir.h"
#include "TStopRecordForm.h"
#include "TVideoForm.h"
#include "TVideoGrabber.h"

#include <QAction>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

// A private home for one test: HOME, XDG data/config/documents point into a temporary folder,
// so nothing touches the user's files. Set before anything reads the folders.
struct PrivateHome {
    QTemporaryDir dir;
    QString dataDir;
    PrivateHome();
};

// The recording controller with its own commands and real windows, no main window: what the
// main window will build, in a test's hands.
struct RecordingHarness {
    PrivateHome home;
    TProjectDir dirs;
    TVideoGrabber engine;
    QAction record{QStringLiteral("Record")};
    QAction pause{QStringLiteral("Pause")};
    QAction stop{QStringLiteral("Stop")};
    QAction snapshot{QStringLiteral("Snapshot")};
    QAction fileRecord{QStringLiteral("Record")};
    QAction filePause{QStringLiteral("Pause")};
    QAction fileStop{QStringLiteral("Stop")};
    QAction options{QStringLiteral("Options...")};
    QAction config{QStringLiteral("Config")};
    QAction hotKey{QStringLiteral("Hot Key")};
    QAction schedule{QStringLiteral("Schedule")};
    QAction hotKeyMenu{QStringLiteral("Hot Key...")};
    QAction scheduleMenu{QStringLiteral("Schedule...")};
    std::unique_ptr<TVideoForm> tools;
    std::unique_ptr<TStopRecordForm> stopBar;
    std::unique_ptr<RecordingController> controller;
    int mainWindowShown = 0;

    RecordingHarness();
    ~RecordingHarness();
    RecordingActions actions();
};

// Handles events until `done` holds or `timeoutMs` passed; returns `done()`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);
// Handles events for `ms`.
void pump(int ms);

// Runs a command-line tool (xdotool, xwininfo, xprop) and returns its standard output.
QString runTool(const QString &program, const QStringList &args);
// xdotool with `args`, then a round of event handling so our windows see the result.
void xdo(const QStringList &args);
// A window's rectangle as the X server has it (root coordinates, without a frame).
QRect xGeometry(unsigned long window);
// The frame rectangle: xGeometry widened by _NET_FRAME_EXTENTS.
QRect xFrameGeometry(unsigned long window);
// Clicks at a desktop point with the left button.
void clickAt(const QPoint &global);

// Accepts every message box that comes up while it lives and keeps their texts.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher();
    QStringList texts;

private:
    QTimer m_timer;
};

// True when the capture engine can record here (the engine may still be a stand-in).
bool engineCanRecord();
