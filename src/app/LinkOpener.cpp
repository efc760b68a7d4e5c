/*
 * Opens text through the desktop in one of two modes. With m_watchOpeners set, open() starts an
 * asynchronous chain of helper programs, where each failure starts the next step and the last one
 * reaches the failure handler. Otherwise the injected functions are tried in turn and their
 * immediate answers are returned. Mail links go through the URL function in both modes.
 */
#include "LinkOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrlQuery>
#include <cstdio>
#include <iterator>

LinkOpener::LinkOpener()
    : LinkOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); },
                 [](const QString &program, const QStringList &args) {
                     return QProcess::startDetached(program, args);
                 }) {
    // Set in the body because a delegating constructor cannot also initialise members.
    m_watchOpeners = true;
}

// Step 0 runs xdg-open, step 1 runs gio with "open", and step 2 is past the table, so the failure
// is reported.
void LinkOpener::runOpeners(const QString &text, int step) const {
    static const struct {
        const char *program;
        const char *first; // an argument before the text, or null
    } openers[] = {{"xdg-open", nullptr}, {"gio", "open"}};
    if (step >= int(std::size(openers))) {
        std::fprintf(stderr, "orvanta-capturo: nothing on this desktop opened %s\n",
                     qPrintable(text));
        if (m_onFailure)
            m_onFailure(text);
        return;
    }
    // Not a child of anything: a browser that the opener turns into keeps running when this
    // program ends, and the process object goes once it has.
    auto *process = new QProcess;
    QStringList args;
    if (openers[step].first)
        args << QString::fromLatin1(openers[step].first);
    args << text;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const FailureHandler onFailure = m_onFailure;
    // The handler may outlive this opener (its window closed): the chain keeps its own copy.
    LinkOpener chain = *this;
    chain.m_onFailure = onFailure;
    // A crash or a non-zero exit code moves on to the next opener; both connections are made
    // before start(), which may already report an error.
    QObject::connect(process, &QProcess::finished, process,
                     [process, chain, text, step](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             chain.runOpeners(text, step + 1);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, chain, text, step](QProcess::ProcessError error) {
                         // A program that fails to start never emits finished, so that case is
                         // handled here. A crash emits both signals, and without this check it
                         // would run the next opener twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         chain.runOpeners(text, step + 1);
                     });
    process->start(QString::fromLatin1(openers[step].program), args);
}

LinkOpener::LinkOpener(OpenUrl openUrl, StartProgram startProgram)
    : m_openUrl(std::move(openUrl)), m_startProgram(std::move(startProgram)) {}

// The leading slash is tested first, so a path is never parsed as an address. Text without a
// scheme, such as a bare host name, goes to fromUserInput, which adds one.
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
    // True here only means that the chain began; its outcome comes later through the failure
    // handler.
    if (m_watchOpeners) {
        runOpeners(text, 0);
        return true;
    }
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
