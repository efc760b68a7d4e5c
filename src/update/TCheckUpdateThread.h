#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QUrl>
#include <optional>

// The update check's worker: downloads the product page over HTTPS (certificate verified,
// redirects only to HTTPS, at most SizeLimit bytes, at most TimeLimitMs in all, nothing kept
// on disk or in a cache) and reads the latest version and release out of it.
// Thread contract: construct and configure on the UI thread, then start(); the results are
// read on the UI thread after finished(). run() touches nothing but this object's fields.
class TCheckUpdateThread : public QThread {
    Q_OBJECT
public:
    static constexpr qint64 SizeLimit = 1024 * 1024;
    static constexpr int TimeLimitMs = 15000;
    // Redirects followed before the page counts as a redirect loop.
    static constexpr int MaxRedirects = 5;

    explicit TCheckUpdateThread(QUrl page, QObject *parent = nullptr);
    // Ends a check that still runs (at program end) and waits for it.
    ~TCheckUpdateThread() override;

    // Certificates trusted beyond the system's (for a test server only).
    void addCaCertificates(const QList<QSslCertificate> &certificates) {
        m_extraCa += certificates;
    }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Results, valid after finished().
    QString latestVersion() const { return m_latestVersion; }
    QString latestRelease() const { return m_latestRelease; }
    // The download succeeded and both texts were found.
    bool success() const { return m_success; }
    // Why it failed, for stderr; empty on success.
    QString failure() const { return m_failure; }

protected:
    void run() override;

private:
    // The page's bytes, or nothing (m_failure says why).
    std::optional<QByteArray> download();

    const QUrl m_page;
    QList<QSslCertificate> m_extraCa;
    int m_timeLimitMs = TimeLimitMs;
    QString m_latestVersion;
    QString m_latestRelease;
    bool m_success = true;
    QString m_failure;
};
