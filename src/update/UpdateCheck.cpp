/*
 * Runs an update check from the worker's start to the last window. CheckForUpdates creates a Run
 * with its window and worker; the worker's finished signal leads to complete(), which turns the
 * results into an outcome, shows what belongs to it and frees the Run. An interactive check stays
 * in the window's exec() meanwhile, while a quiet one returns at once and may hold its result back
 * until a window is allowed.
 */
#include "UpdateCheck.h"

#include "TCheckUpdateForm.h"
#include "TCheckUpdateResultForm.h"
#include "TCheckUpdateThread.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>

// One check: its window, its worker and whether the user asked for it.
class UpdateCheck::Run {
public:
    // The window belongs to the window parent and can be destroyed with it before the check ends;
    // the pointer then reads null.
    QPointer<TCheckUpdateForm> window;
    TCheckUpdateThread *worker = nullptr;
    bool interactive = false;
};

UpdateCheck::UpdateCheck(Program program, QWidget *windowParent, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_windowParent(windowParent) {}

// Workers still running are children: their destructors end and join them.
UpdateCheck::~UpdateCheck() = default;

// The Run is owned by no object: complete() frees it through its `finish` step.
void UpdateCheck::CheckForUpdates(bool interactive) {
    auto *run = new Run;
    run->interactive = interactive;
    run->window = new TCheckUpdateForm(m_windowParent);
    run->worker = new TCheckUpdateThread(m_program.page, this);
    run->worker->addCaCertificates(m_extraCa);
    // Zero means that no limit was set, and the worker keeps its own default.
    if (m_timeLimitMs > 0)
        run->worker->setTimeLimit(m_timeLimitMs);
    // Attached before the start, so the end cannot be missed.
    connect(run->worker, &QThread::finished, this, [this, run] { complete(run); });
    // The worker signals from its own thread, so complete() is queued to this one and cannot free
    // `run` before the test below.
    run->worker->start();
    // The window closes when the check is over; a window already closed by a quick check
    // returns at once.
    if (interactive && run->window && !run->window->isFinished())
        run->window->exec();
}

void UpdateCheck::complete(Run *run) {
    TCheckUpdateThread *worker = run->worker;
    // finished() is emitted shortly before the thread has really ended; wait() closes that gap.
    worker->wait();
    // Copied out because the worker is about to be deleted, while a quiet check may show its
    // result much later.
    const bool success = worker->success();
    const QString latest = worker->latestVersion();
    const QString latestDate = worker->latestRelease();
    const QString failure = worker->failure();
    if (!success)
        std::fprintf(stderr, "orvanta-capturo: update check failed: %s\n",
                     qPrintable(worker->failure()));
    worker->deleteLater();
    const UpdatePage::Outcome outcome =
        UpdatePage::outcome(success, latest, m_program.version, run->interactive);

    if (run->window)
        run->window->hide();
    // Captures by value, since it may run long after complete() has returned. It frees `run`, so
    // each path may call it only once. The window gets deleteLater because its exec() can still be
    // on the stack, and the signal uses just the copied outcome.
    const auto finish = [this, run, outcome] {
        if (run->window) {
            run->window->finish();
            run->window->deleteLater();
        }
        delete run;
        emit checkFinished(outcome);
    };
    switch (outcome) {
    case UpdatePage::Outcome::NewVersion:
    case UpdatePage::Outcome::LatestVersion: {
        const bool newer = outcome == UpdatePage::Outcome::NewVersion;
        if (run->interactive) {
            showResult(latest, latestDate, newer);
            finish();
        } else {
            showWhenFree([this, latest, latestDate, newer, finish] {
                showResult(latest, latestDate, newer);
                finish();
            });
        }
        // `finish` has been called or handed on by now; falling through to the call at the end
        // would free `run` twice.
        return;
    }
    case UpdatePage::Outcome::Error: {
        // The reason a user can act on goes under the message (a certificate that could not be
        // verified is not a network to check).
        QString text = QStringLiteral("Check error, Please check your network connection.");
        if (const QString why = UpdatePage::failureSentence(failure); !why.isEmpty())
            text += QStringLiteral("\n\n") + UpdatePage::displayText(why, 300);
        QMessageBox::warning(m_windowParent, QStringLiteral("Notice"), text, QMessageBox::Ok);
        break;
    }
    // The version text comes from the page, so it is cut to 60 for display. The box blocks, so
    // checkFinished follows once it is closed.
    case UpdatePage::Outcome::NotUnderstood:
        QMessageBox::warning(m_windowParent, QStringLiteral("Notice"),
                             QStringLiteral("The product page was read, but the version it names "
                                            "was not understood:\n\n%1")
                                 .arg(UpdatePage::displayText(latest, 60)),
                             QMessageBox::Ok);
        break;
    case UpdatePage::Outcome::Nothing:
        break;
    }
    finish();
}

// Without a hook the window comes at once. Otherwise the question is asked again every second
// without blocking the program: after two refusals it appears about two seconds late. Destroying
// this object drops the pending retry.
void UpdateCheck::showWhenFree(std::function<void()> show) {
    if (!m_hooks.mayShowWindow || m_hooks.mayShowWindow()) {
        show();
        return;
    }
    QTimer::singleShot(1000, this, [this, show = std::move(show)] { showWhenFree(show); });
}

// The dialog lives on the stack and exec() blocks until it is closed, so the caller's next step
// runs only after the user is done with it.
int UpdateCheck::showResult(const QString &latest, const QString &latestDate, bool newer) {
    TCheckUpdateResultForm result(
        {m_program.version, m_program.releaseDate, latest, latestDate, newer}, m_hooks.openPage,
        m_windowParent);
    return result.exec();
}
