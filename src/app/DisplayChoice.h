#pragma once

#include <QString>
#include <QStringList>

// Which of the toolkit's window systems the program runs on. Our windows must know where they
// are on the desktop (the Record Tools window, the stop bar and the red frame sit over the
// capture area), which X11 tells and a Wayland client is never told: on a Wayland session the
// program runs through XWayland unless the user chose a platform. Plain function.
struct SessionEnvironment {
    QString sessionType;    // XDG_SESSION_TYPE
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display;        // DISPLAY
    QString qpaPlatform;    // QT_QPA_PLATFORM
};

SessionEnvironment currentSessionEnvironment();

struct DisplayChoice {
    bool wayland = false;  // a Wayland session
    bool forceXcb = false; // hand "-platform xcb" to the toolkit
    QString x11Display;    // the X display the program will connect to; empty: not X11
    QString problem;       // one line when the program cannot run at all
};

// `toolkitArguments` are the toolkit options from the command line (-platform, -display).
DisplayChoice chooseDisplay(const SessionEnvironment &env, const QStringList &toolkitArguments);

// The one-line message for an X display that does not answer.
QString unreachableDisplayMessage(const DisplayChoice &choice, const QString &reason);
