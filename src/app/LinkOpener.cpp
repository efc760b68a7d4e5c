#include "LinkOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrlQuery>

LinkOpener::LinkOpener()
    : LinkOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); },
                 [](const QString &program, const QStringList &args) {
                     return QProcess::startDetached(program, args);
                 }) {}

LinkOpener::LinkOpener(OpenUrl openUrl, StartProgram startProgram)
    : m_openUrl(std::move(openUrl)), m_startProgram(std::move(startProgram)) {}

QUrl LinkOpener::toUrl(const QString &text) {
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl::fromUserInput(text);
}

bool LinkOpener::open(const QString &text) const {
    if (text.isEmpty())
        return false;
    const QUrl url = toUrl(text);
    if (url.isValid() && m_openUrl(url))
        return true;
    if (m_startProgram(QStringLiteral("xdg-open"), {text}))
        return true;
    return m_startProgram(QStringLiteral("gio"), {QStringLiteral("open"), text});
}

bool LinkOpener::openMail(const QString &address, const QString &subject) const {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return m_openUrl(url);
}
