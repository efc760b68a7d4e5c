/*
 * Decides from the environment and the toolkit options which window system and X display to use,
 * or why the program cannot run. Command-line options win over environment variables, and an empty
 * value counts as not given. The environment arrives as a plain struct, so the decision itself
 * reads no global state.
 */
#include "DisplayChoice.h"

namespace {

// The first occurrence counts; an option that is missing or stands last gives an empty string.
QString optionValue(const QStringList &arguments, const QString &option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

} // namespace

// The values fill the struct by position and all are strings, so a swapped pair would still
// compile: keep the order of the fields.
SessionEnvironment currentSessionEnvironment() {
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("QT_QPA_PLATFORM")};
}

DisplayChoice chooseDisplay(const SessionEnvironment &env, const QStringList &toolkitArguments) {
    DisplayChoice choice;
    choice.wayland = env.sessionType == QLatin1String("wayland") || !env.waylandDisplay.isEmpty();
    QString platform = optionValue(toolkitArguments, QStringLiteral("-platform"));
    if (platform.isEmpty())
        platform = env.qpaPlatform;
    // With a Wayland session, no platform and DISPLAY ":0", the result is forceXcb, x11Display
    // ":0" and no problem. A platform named by the user is never overridden.
    if (platform.isEmpty() && choice.wayland)
        choice.forceXcb = true;
    // An explicit choice other than X11 is the user's: the toolkit reports its own problems.
    // "xcb" may carry plugin options ("xcb:option") and a fallback list ("xcb;wayland").
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return choice;
    QString display = optionValue(toolkitArguments, QStringLiteral("-display"));
    if (display.isEmpty())
        display = env.display;
    choice.x11Display = display;
    if (!display.isEmpty())
        return choice;
    if (choice.wayland)
        choice.problem = QStringLiteral(
            "this Wayland session has no XWayland (DISPLAY is not set), which the program's "
            "windows need: install the xwayland package or enable XWayland in the desktop");
    else
        choice.problem = QStringLiteral("no X display (DISPLAY is not set): start the program "
                                        "from a desktop session");
    return choice;
}

QString unreachableDisplayMessage(const DisplayChoice &choice, const QString &reason) {
    if (choice.wayland)
        return QStringLiteral("cannot connect to XWayland on display %1 (%2), which the "
                              "program's windows need: is XWayland installed and enabled?")
            .arg(choice.x11Display, reason);
    // Both values go in with one arg() call, so a "%1" inside the display name is not replaced by
    // the reason.
    return QStringLiteral("cannot connect to the X display %1 (%2)").arg(choice.x11Display, reason);
}
