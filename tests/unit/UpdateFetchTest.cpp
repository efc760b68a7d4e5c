// The update check's worker against a local HTTPS server whose certificate only this test
// trusts: what it reads from each page, and that every fault ends as a failed check.
#include "TCheckUpdateThread.h"
#include "UpdateTestServer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class UpdateFetchTest : public UpdateServerSuite {
protected:
    // `finished` tells whether the thread ended within the wait; the other fields are the worker's
    // own answers.
    struct Result {
        bool finished;
        bool success;
        QString version, release, failure;
    };
    // Runs one worker to its end and copies its results out. With `trusted` false the server's
    // certificate is not added, so verification fails; a time limit of 0 leaves the worker's own
    // limit in place.
    static Result fetch(const QUrl &url, bool trusted = true, int timeLimitMs = 0) {
        TCheckUpdateThread worker(url);
        if (trusted)
            worker.addCaCertificates(server->certificates());
        if (timeLimitMs > 0)
            worker.setTimeLimit(timeLimitMs);
        // Connected before start(), because a signal emitted earlier would not be recorded.
        QSignalSpy finished(&worker, &QThread::finished);
        worker.start();
        // Far beyond any limit: the worker ends by itself.
        const bool ended = finished.wait(60000);
        // Joins the thread, so the getters read final values and the QThread is not destroyed
        // while still running, which Qt treats as fatal.
        worker.wait();
        return {ended, worker.success(), worker.latestVersion(), worker.latestRelease(),
                worker.failure()};
    }
};

TEST_F(UpdateFetchTest, ReadsVersionAndReleaseFromThePage) {
    struct Case {
        const char *path;
        bool success;
        const char *version;
    };
    // Fetching does not judge the version: "/lower" succeeds with 1.0.0 just as "/higher" does
    // with 1.0.2. For the failing pages the version column is not compared.
    for (const Case &c : {
             Case{"/same", true, "1.0.1"}, Case{"/higher", true, "1.0.2"},
             Case{"/lower", true, "1.0.0"}, Case{"/closing", true, "1.0.2"},
             Case{"/not-dotted", true, "1.0.2-beta"}, // read as it is; the comparison refuses it
             Case{"/exactly-limit", true, "1.0.2"}, Case{"/redirect-https", true, "1.0.2"},
             Case{"/no-v", false, ""}, Case{"/release-without-blank", false, ""},
             Case{"/split", false, ""}, Case{"/missing", false, ""}, // 404
         }) {
        const Result r = fetch(server->url(c.path));
        ASSERT_TRUE(r.finished) << c.path;
        EXPECT_EQ(r.success, c.success) << c.path << ": " << r.failure.toStdString();
        if (c.success) {
            EXPECT_EQ(r.version, QString::fromLatin1(c.version)) << c.path;
            EXPECT_EQ(r.release, "June-20-2015") << c.path;
        }
    }
}

TEST_F(UpdateFetchTest, EveryFaultIsAFailedCheckThatEnds) {
    struct Case {
        const char *what;
        QUrl url;
        bool trusted;
        int timeLimitMs;
        const char *why; // part of the reason given on stderr
    };
    // An empty `why` is contained in any text, so the "no page" case checks only that the fetch
    // failed without a version. The plain HTTP case must be reported for its scheme, not as a
    // failed connection. Only the silent server gets a short limit, 2000 ms, to keep the test
    // quick.
    for (const Case &c : {
             Case{"page over 1 MB", server->url("/over-limit"), true, 0, "larger than 1 MB"},
             Case{"page over 1 MB without a length", server->url("/over-limit-unannounced"), true,
                  0, "larger than 1 MB"},
             Case{"redirect to plain HTTP", server->url("/redirect-http"), true, 0, "non-HTTPS"},
             Case{"certificate not trusted", server->url("/higher"), false, 0,
                  "the site's certificate could not be verified"},
             Case{"redirect loop", server->url("/loop"), true, 0, "redirects in a loop"},
             Case{"no page", server->url("/missing"), true, 0, ""},
             Case{"plain HTTP address", QUrl("http://127.0.0.1:1/higher"), true, 0, "not an HTTPS"},
             Case{"server that never answers", server->url("/silent"), true, 2000, "no answer"},
         }) {
        const Result r = fetch(c.url, c.trusted, c.timeLimitMs);
        ASSERT_TRUE(r.finished) << c.what;
        EXPECT_FALSE(r.success) << c.what;
        // A failed check must not leave a version behind that a caller could take for a result.
        EXPECT_TRUE(r.version.isEmpty()) << c.what;
        EXPECT_TRUE(r.failure.contains(QLatin1String(c.why)))
            << c.what << ": " << r.failure.toStdString();
        // Matches any status beginning with 1, so a reason may name 404 but not an interim 1xx
        // status.
        EXPECT_FALSE(r.failure.contains("HTTP status 1"))
            << c.what << ": " << r.failure.toStdString();
    }
}

} // namespace

int main(int argc, char **argv) {
    // Has to exist before the tests run, because QSignalSpy::wait() in fetch() spins a Qt event
    // loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
