#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Opens a web address, a file or a folder with the desktop's handler, trying three ways in
// turn: the toolkit's desktop services, then the program "xdg-open" with the text, then
// "gio" with "open" and the text. The text always travels as one argument of a program
// started directly: nothing goes through a shell, so no character of it is interpreted.
// On the real desktop the openers' own answer counts: "xdg-open" and then "gio open" are run
// and their exit status watched (a desktop without a browser or a file manager makes them
// fail after they started), and when neither opened the text the failure handler is told, so
// the user hears of it with the text to open by hand. UI thread only.
class LinkOpener {
public:
    using OpenUrl = std::function<bool(const QUrl &url)>;
    using StartProgram = std::function<bool(const QString &program, const QStringList &args)>;
    using FailureHandler = std::function<void(const QString &text)>;

    // The real desktop: xdg-open, then gio, each watched until it ends.
    LinkOpener();
    // Other ways to open and to start programs (tests record what would happen): the desktop
    // services, then the two programs, each taken at its word.
    LinkOpener(OpenUrl openUrl, StartProgram startProgram);

    // Told (later, on the real desktop) when no way opened `text`.
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    // True when one of the ways reported success, or (real desktop) the first opener started.
    bool open(const QString &text) const;
    // "mailto:" + address + "?subject=" + subject, through the desktop services only.
    bool openMail(const QString &address, const QString &subject) const;

    // A path (absolute, or "file:") becomes a local-file URL; anything else is read as an
    // address.
    static QUrl toUrl(const QString &text);

private:
    // Runs the openers in turn from `step` on, each to its end; the failure handler hears of it
    // when none succeeded.
    void runOpeners(const QString &text, int step) const;

    OpenUrl m_openUrl;
    StartProgram m_startProgram;
    FailureHandler m_onFailure;
    bool m_watchOpeners = false;
};
