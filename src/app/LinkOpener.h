#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Opens a web address, a file or a folder with the desktop's handler, trying three ways in
// turn: the toolkit's desktop services, then the program "xdg-open" with the text, then
// "gio" with "open" and the text. The text always travels as one argument of a program
// started directly: nothing goes through a shell, so no character of it is interpreted.
// Failures are silent; callers may ignore the result. UI thread only.
class LinkOpener {
public:
    using OpenUrl = std::function<bool(const QUrl &url)>;
    using StartProgram = std::function<bool(const QString &program, const QStringList &args)>;

    // The real desktop: QDesktopServices and detached processes.
    LinkOpener();
    // Other ways to open and to start programs (tests record what would happen).
    LinkOpener(OpenUrl openUrl, StartProgram startProgram);

    // True when one of the three ways reported success.
    bool open(const QString &text) const;
    // "mailto:" + address + "?subject=" + subject, through the desktop services only.
    bool openMail(const QString &address, const QString &subject) const;

    // A path (absolute, or "file:") becomes a local-file URL; anything else is read as an
    // address.
    static QUrl toUrl(const QString &text);

private:
    OpenUrl m_openUrl;
    StartProgram m_startProgram;
};
