// "Check Update..." against a local HTTPS server: which window the user gets, with which
// texts, for each page; the quiet check shows nothing but a newer version.
#include "UpdateCheck.h"
#include "GuiWait.h"
#include "TCheckUpdateForm.h"
#include "TCheckUpdateResultForm.h"
#include "UpdateTestServer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using GuiWait::modal;
using GuiWait::when;

namespace {

// What the user saw of one check.
struct Seen {
    QString window; // "result", "error" or "" (nothing)
    QString title, message, link, latest, latestDate, current, currentDate;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set by the first hook given to the checker, so it tells whether activating the link reached
    // the code that opens the page.
    bool pageOpened = false;
};

// A label that is not found gives "<missing>" instead of a null dereference, so the comparison in
// the test fails with a readable text.
QString labelText(QWidget *w, const char *name) {
    auto *l = w->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing>");
}

// Each call to check() builds its own checker, arms a watcher that answers the window, starts the
// check and returns what was seen. The tests differ only in the page asked for, the interactive
// flag and the hook that may hold a window back.
class UpdateCheckTest : public UpdateServerSuite {
protected:
    // Runs one check of `path`; answers whatever window comes up (clicking the link first).
    Seen check(const QString &path, bool interactive, std::function<bool()> mayShow = {}) {
        Seen seen;
        // Our own version is 1.0.1 here, and the expectations of the tests are relative to it: a
        // page naming 1.0.2 is newer, 1.0.1 is the same and 1.0.0 is older.
        UpdateCheck checker({server->url(path), "1.0.1", "June-16-2014"}, nullptr);
        // Without the server's certificates even a good page ends in the certificate error, as
        // ACertificateThatCannotBeVerifiedIsNamed shows.
        checker.addCaCertificates(server->certificates());
        // Three seconds keep the silent page quick to fail and stay well below the 20 seconds
        // allowed for checkFinished further down.
        checker.setTimeLimit(3000);
        checker.setHooks({[&] { seen.pageOpened = true; }, std::move(mayShow)});
        // The spy has to exist before the check starts, or a checkFinished emitted during the call
        // would be missed.
        QSignalSpy finished(&checker, &UpdateCheck::checkFinished);
        // Armed before the check starts: a modal window opened inside CheckForUpdates would hold
        // up that call, so code placed after it could not answer the window.
        when([] { return modal<TCheckUpdateResultForm>() || modal<QMessageBox>(); },
             [&] {
                 if (auto *result = modal<TCheckUpdateResultForm>()) {
                     seen.window = "result";
                     seen.title = result->windowTitle();
                     seen.message = labelText(result, "Message");
                     seen.link = labelText(result, "Link");
                     seen.latest = labelText(result, "LatestVersion");
                     seen.latestDate = labelText(result, "LatestDate");
                     seen.current = labelText(result, "CurrentVersion");
                     seen.currentDate = labelText(result, "CurrentDate");
                     // The link is activated and the texts are read while the window is still up;
                     // the click on OK comes last because it ends the window.
                     emit result->findChild<QLabel *>("Link")->linkActivated("page");
                     result->findChild<QPushButton *>("OK")->click();
                 } else if (auto *box = modal<QMessageBox>()) {
                     seen.window = "error";
                     seen.title = box->windowTitle();
                     seen.message = box->text();
                     seen.icon = box->icon();
                     box->button(QMessageBox::Ok)->click();
                 }
             },
             15000);
        checker.CheckForUpdates(interactive);
        // QSignalSpy::wait() counts only signals that arrive while it waits. If the check already
        // finished inside the call, waiting again would run the full 20 seconds and fail.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(20000)) << path.toStdString();
        }
        // A window that would come late still shows up here.
        QTest::qWait(200);
        return seen;
    }
};

const QString NewMessage = "A new version is available.\nPlease go to the following link and "
                           "download the latest version!";
const QString LatestMessage = "You are running the latest version.";
const QString ErrorMessage = "Check error, Please check your network connection.";
// Ends with a blank line because the text from the page follows it, as in NotUnderstood +
// "1.0.2-beta".
const QString NotUnderstood =
    "The product page was read, but the version it names was not understood:\n\n";

TEST_F(UpdateCheckTest, InteractiveCheckShowsTheResultOrTheErrorBox) {
    // The message must match exactly, while the link is only searched for within the label's text.
    // For error cases link and latest stay empty and are not compared.
    struct Case {
        const char *path;
        const char *window;
        QString message;
        const char *link;
        const char *latest;
    };
    const Case cases[] = {
        {"/higher", "result", NewMessage, "View the New Version", "1.0.2"},
        {"/same", "result", LatestMessage, "View Version History", "1.0.1"},
        // Older than ours: not new (plain text comparison would call it new).
        {"/lower", "result", LatestMessage, "View Version History", "1.0.0"},
        // Read, but not a version: said so, not blamed on the network.
        {"/not-dotted", "error", NotUnderstood + "1.0.2-beta", "", ""},
        {"/letter", "error", NotUnderstood + "1.0.2b", "", ""},
        // The reason follows the message.
        {"/split", "error",
         ErrorMessage + "\n\nThe page does not name a version and a release date.", "", ""},
        {"/over-limit", "error", ErrorMessage + "\n\nThe page is larger than 1 MB.", "", ""},
        {"/loop", "error", ErrorMessage + "\n\nThe page redirects in a loop.", "", ""},
    };
    for (const Case &c : cases) {
        const Seen seen = check(c.path, true);
        EXPECT_EQ(seen.window, c.window) << c.path;
        EXPECT_EQ(seen.message, c.message) << c.path << ": " << seen.message.toStdString();
        // Branches on the window that really came up. The expectations do not stop the test, so
        // one wrong page still lets the remaining cases run.
        if (seen.window == "result") {
            EXPECT_EQ(seen.title, "Check for Update");
            EXPECT_TRUE(seen.link.contains(QLatin1String(c.link))) << seen.link.toStdString();
            EXPECT_EQ(seen.latest, c.latest);
            EXPECT_EQ(seen.latestDate, "June-20-2015");
            EXPECT_EQ(seen.current, "1.0.1");
            EXPECT_EQ(seen.currentDate, "June-16-2014");
            EXPECT_TRUE(seen.pageOpened);
        } else {
            EXPECT_EQ(seen.title, "Notice");
            EXPECT_EQ(seen.icon, QMessageBox::Warning);
        }
    }
}

// A version text of 900 KB keeps the result window (and its OK) on the screen; text that would
// reorder the date on the screen is shown without those marks.
TEST_F(UpdateCheckTest, PageTextsAreHeldToTheScreenAndShownWithoutReorderingMarks) {
    // The size has to be taken while the window is open, and check() closes it before returning,
    // so a separate watcher measures it.
    QSize size;
    when([] { return modal<TCheckUpdateResultForm>() != nullptr; },
         [&] { size = modal<TCheckUpdateResultForm>()->frameGeometry().size(); }, 15000);
    const Seen huge = check("/huge-version", true);
    EXPECT_EQ(huge.window, "result");
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(size.width(), screen.width());
    // The 900 KB version is cut to at most 40 characters, and the check for "999" shows that its
    // beginning is what remains.
    EXPECT_LE(huge.latest.size(), 40);
    EXPECT_TRUE(huge.latest.startsWith("999")) << huge.latest.left(80).toStdString();
    const Seen bidi = check("/bidi", true);
    EXPECT_EQ(bidi.latestDate, "June-20-2015");
}

// An untrusted certificate is named as such under the message.
TEST_F(UpdateCheckTest, ACertificateThatCannotBeVerifiedIsNamed) {
    // Does not go through check(), which would add the server's certificates. The page is /higher,
    // which otherwise gives a result window, so the certificate alone accounts for the error.
    Seen seen;
    UpdateCheck checker({server->url("/higher"), "1.0.1", "June-16-2014"}, nullptr);
    checker.setTimeLimit(3000);
    QSignalSpy finished(&checker, &UpdateCheck::checkFinished);
    when([] { return modal<QMessageBox>() != nullptr; },
         [&] {
             seen.message = modal<QMessageBox>()->text();
             modal<QMessageBox>()->button(QMessageBox::Ok)->click();
         });
    checker.CheckForUpdates(true);
    if (finished.isEmpty()) {
        EXPECT_TRUE(finished.wait(20000));
    }
    EXPECT_TRUE(
        seen.message.startsWith(ErrorMessage + "\n\nThe site's certificate could not be verified"))
        << seen.message.toStdString();
}

TEST_F(UpdateCheckTest, CheckWindowMovesUntilASilentServerTimesOut) {
    QString title;
    bool marquee = false;
    // This watcher looks for the progress window and the one inside check() for the error box that
    // follows, so both can be armed at once.
    when([] { return modal<TCheckUpdateForm>() != nullptr; },
         [&] {
             title = modal<TCheckUpdateForm>()->windowTitle();
             auto *bar = modal<TCheckUpdateForm>()->findChild<QProgressBar *>();
             // A QProgressBar with minimum and maximum both 0 shows a moving busy indicator
             // instead of a percentage.
             marquee = bar && bar->minimum() == 0 && bar->maximum() == 0;
             // Escape does not leave the check behind.
             QTest::keyClick(modal<TCheckUpdateForm>(), Qt::Key_Escape);
         });
    const Seen seen = check("/silent", true);
    EXPECT_EQ(title, "Checking for New Updates");
    EXPECT_TRUE(marquee);
    EXPECT_EQ(seen.window, "error");
    EXPECT_TRUE(seen.message.startsWith(ErrorMessage + "\n\nNo answer within"))
        << seen.message.toStdString();
}

TEST_F(UpdateCheckTest, QuietCheckShowsOnlyANewerVersion) {
    for (const char *path : {"/same", "/lower", "/not-dotted", "/split", "/silent"})
        EXPECT_EQ(check(path, false).window, "") << path;
    // The same quiet mode does show a window for a newer version, so the empty results above are
    // not merely a check that never shows anything.
    const Seen seen = check("/higher", false);
    EXPECT_EQ(seen.window, "result");
    EXPECT_EQ(seen.message, NewMessage);
}

TEST_F(UpdateCheckTest, QuietResultWaitsUntilAWindowMayComeUp) {
    bool recording = true;
    int asked = 0;
    // The page has to be read within these 2.5 seconds, so that the hook is first asked while
    // recording is still true and refuses.
    QTimer::singleShot(2500, [&] { recording = false; });
    const Seen seen = check("/higher", false, [&] {
        ++asked;
        return !recording;
    });
    EXPECT_EQ(seen.window, "result");
    // More than one question means that a refusal is followed by asking again: at least one "no"
    // while recording and then the "yes" that lets the window up.
    EXPECT_GT(asked, 1);
}

} // namespace
