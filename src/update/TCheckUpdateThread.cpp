/*
 * Fetches one page on a worker thread and reads a version and a release out of it. run() calls
 * download(), which drives Qt's asynchronous network classes with an event loop of its own and so
 * behaves like a blocking call, then gives the bytes to UpdatePage::parse. The outcome is left in
 * the object's fields for the owner to read after finished(). Within a download the first failure
 * reason recorded is the one that stays.
 */
#include "TCheckUpdateThread.h"

#include "UpdatePage.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <optional>

TCheckUpdateThread::TCheckUpdateThread(QUrl page, QObject *parent)
    : QThread(parent), m_page(std::move(page)) {}

TCheckUpdateThread::~TCheckUpdateThread() {
    // Ends the download's event loop; run() then returns at once.
    requestInterruption();
    // The interruption flag serves a download that has not reached its loop yet, quit() one that
    // is waiting in it. wait() comes last, because the fields must outlive run().
    quit();
    wait();
}

void TCheckUpdateThread::run() {
    // An exception leaving run() would end the program, so standard ones become an ordinary
    // failure. m_success starts as true, which is why each failing path has to clear it.
    try {
        const std::optional<QByteArray> page = download();
        if (!page) {
            m_success = false;
            return;
        }
        const auto latest = UpdatePage::parse(*page);
        if (!latest) {
            m_success = false;
            m_failure = QStringLiteral("the page does not name a version and a release date");
            return;
        }
        m_latestVersion = latest->version;
        m_latestRelease = latest->release;
    } catch (const std::exception &error) {
        m_success = false;
        m_failure = QString::fromLocal8Bit(error.what());
    }
}

std::optional<QByteArray> TCheckUpdateThread::download() {
    if (m_page.scheme() != QLatin1String("https")) {
        m_failure = QStringLiteral("the product page is not an HTTPS address");
        return std::nullopt;
    }
    // Created here and not in the constructor, because the manager must belong to the thread that
    // uses it.
    QNetworkAccessManager network;
    // Never from a cache, and never stored in one.
    network.setCache(nullptr);
    QNetworkRequest request(m_page);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, so the handler
    // below can judge the target before anything is requested from it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects + 1); // our own count ends a loop first
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Orvanta-Capturo-Update-Check"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraCa.isEmpty())
        tls.addCaCertificates(m_extraCa);
    request.setSslConfiguration(tls);

    QEventLoop loop;
    QNetworkReply *reply = network.get(request);
    QByteArray body;
    // Keeps the first reason and aborts. The abort makes the reply finish, which quits the loop,
    // and the "cancelled" error it leaves behind cannot replace the reason already stored.
    const auto fail = [&](const QString &why) {
        if (m_failure.isEmpty())
            m_failure = why;
        reply->abort();
    };
    // With MaxRedirects at 5 the fifth redirect is still followed and the sixth fails here.
    int redirects = 0;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &to) {
        if (to.scheme() != QLatin1String("https"))
            fail(QStringLiteral("redirected to a non-HTTPS address: ") + to.toDisplayString());
        else if (++redirects > MaxRedirects)
            fail(QStringLiteral("the page redirects in a loop"));
        else
            emit reply->redirectAllowed();
    });
    // The reason a user can act on, not the socket's message alone.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError> &errors) {
        const QString first = errors.isEmpty() ? QString() : errors.first().errorString();
        fail(QStringLiteral("the site's certificate could not be verified") +
             (first.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(first)));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // Refuses a large page before its body arrives. A server may leave this header out, so the
        // count in readyRead is what enforces the limit.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > SizeLimit)
            fail(QStringLiteral("the page is larger than 1 MB"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Reads at most one byte past the limit, enough to tell "too large" from "exactly full".
        // With 1,048,000 bytes held it asks for no more than 577, which would make 1,048,577
        // against a limit of 1,048,576.
        body += reply->read(SizeLimit + 1 - body.size());
        if (body.size() > SizeLimit)
            fail(QStringLiteral("the page is larger than 1 MB"));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        // Dividing by 1000.0 keeps fractions: 15000 ms reads "15 s" and 500 ms "0.5 s".
        fail(QStringLiteral("no answer within %1 s").arg(m_timeLimitMs / 1000.0));
    });
    deadline.start(m_timeLimitMs);
    // The whole check ends within the time limit, whatever the server does.
    if (!reply->isFinished() && !isInterruptionRequested())
        loop.exec();
    deadline.stop();

    if (!reply->isFinished()) {
        // quit() from the destructor: the program is ending.
        fail(QStringLiteral("cancelled"));
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Without an HTTP answer the attribute is missing and toInt() gives 0, which leads to the
    // "sent no page" text below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::NoError)
        body += reply->read(SizeLimit + 1 - body.size());
    // After a chain of redirects Qt may end with the last redirect's own answer (or a bare
    // "100" status) instead of a page: that is the loop, not an HTTP status to show.
    const bool noPageAfterRedirects = redirects > 0 && status != 200 && status < 400;
    // These tests go from the particular to the general, each writing only while no reason is
    // stored. After a redirect a final status of 302 is reported as a loop, while 404 goes on to
    // the later tests.
    if (m_failure.isEmpty() &&
        (error == QNetworkReply::TooManyRedirectsError || noPageAfterRedirects))
        m_failure = QStringLiteral("the page redirects in a loop");
    if (m_failure.isEmpty() && error != QNetworkReply::NoError)
        m_failure = reply->errorString();
    if (m_failure.isEmpty() && status != 200)
        m_failure = status > 0 ? QStringLiteral("the server answered with HTTP status %1 instead "
                                                "of the page")
                                     .arg(status)
                               : QStringLiteral("the server sent no page");
    if (m_failure.isEmpty() && body.size() > SizeLimit)
        m_failure = QStringLiteral("the page is larger than 1 MB");
    // Deleted while the locals still exist, since its handlers hold references to them.
    delete reply;
    if (!m_failure.isEmpty())
        return std::nullopt;
    return body;
}
