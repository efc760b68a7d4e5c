/*
 * Creates a self-signed certificate with the openssl command, starts the Python script as a child
 * process with it and reads two port numbers from the child's first output line. The constructor
 * reports trouble through error(), so the suite's SetUp asserts that it is empty before a test
 * body runs. Tests then build addresses with url() and take the certificate to trust from
 * certificates().
 */
#pragma once

// The local HTTPS product-page server of the update-check tests (UpdateTestServer.py) with a
// throw-away certificate for 127.0.0.1 that only the tests trust. Nothing leaves this machine.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#if !defined(UPDATE_TEST_SERVER) || !defined(UPDATE_TEST_PYTHON)
#error "UPDATE_TEST_SERVER must name UpdateTestServer.py and UPDATE_TEST_PYTHON its interpreter"
#endif

class UpdateTestServer {
public:
    UpdateTestServer() {
        const QString cert = m_dir.filePath("cert.pem");
        const QString key = m_dir.filePath("key.pem");
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so nothing prompts for one. The address is
        // also given as subjectAltName because TLS clients match an IP address against that entry.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                  "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_error = "openssl: " + openssl.readAllStandardError();
            return;
        }
        QFile file(cert);
        if (file.open(QIODevice::ReadOnly))
            m_certificates = QSslCertificate::fromData(file.readAll());

        m_server.start(QStringLiteral(UPDATE_TEST_PYTHON),
                       {QStringLiteral(UPDATE_TEST_SERVER), cert, key});
        // The ports come as one line once both servers listen.
        QByteArray line;
        // A read may deliver part of a line, so waiting goes on until a newline is there. The 20
        // seconds apply to one wait, and the loop also ends when the child exits.
        while (!m_server.canReadLine() && m_server.waitForReadyRead(20000)) {
        }
        line = m_server.readLine().trimmed();
        const QList<QByteArray> ports = line.split(' ');
        if (ports.size() == 2) {
            m_httpsPort = ports[0].toInt();
            m_httpPort = ports[1].toInt();
        }
        if (m_httpsPort <= 0) {
            m_error = "server gave no port: '" + line + "' " + m_server.readAllStandardError();
            return;
        }
    }
    ~UpdateTestServer() {
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // Empty when the server runs.
    QByteArray error() const { return m_error; }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_httpsPort).arg(path));
    }
    QList<QSslCertificate> certificates() const { return m_certificates; }

private:
    // Declared before m_server and so destroyed after it: the key and certificate files outlast
    // the process that was given them.
    QTemporaryDir m_dir;
    QProcess m_server;
    QList<QSslCertificate> m_certificates;
    QByteArray m_error;
    int m_httpsPort = 0;
    int m_httpPort = 0;
};

// A test suite that shares one server: started before its first test, stopped after its last.
class UpdateServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new UpdateTestServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->error().isEmpty()) << server->error().constData(); }

    static inline UpdateTestServer *server = nullptr;
};
