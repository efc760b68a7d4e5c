#pragma once

#include "UpdatePage.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>

class QWidget;

// "Check Update...": the check window while a worker downloads the product page, then the
// result window or the error box. The quiet form (at start-up) shows nothing unless a newer
// version is found. UI thread only; the download runs on the worker's thread.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Program {
        QUrl page; // the product page: read by the check and opened by the link
        QString version;
        QString releaseDate;
    };
    struct Hooks {
        std::function<void()> openPage;
        // Whether a window may come up now (not while a recording runs, so it cannot be
        // recorded). A quiet check's result waits until it may; default: always.
        std::function<bool()> mayShowWindow;
    };

    UpdateCheck(Program program, QWidget *windowParent, QObject *parent = nullptr);
    ~UpdateCheck() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // For tests only: a local server's certificate, and a shorter time limit.
    void addCaCertificates(const QList<QSslCertificate> &certificates) {
        m_extraCa += certificates;
    }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Starts a check; the interactive one waits here, in the check window, until the check
    // and its result window or error box are over.
    void CheckForUpdates(bool interactive);

signals:
    // After the result window or error box (if any) was shown.
    void checkFinished(UpdatePage::Outcome outcome);

private:
    class Run;
    void complete(Run *run);
    void showWhenFree(std::function<void()> show);
    int showResult(const QString &latest, const QString &latestDate, bool newer);

    Program m_program;
    QWidget *m_windowParent;
    Hooks m_hooks;
    QList<QSslCertificate> m_extraCa;
    int m_timeLimitMs = 0;
};
