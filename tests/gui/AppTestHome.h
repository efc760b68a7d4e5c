#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// A private HOME with its own XDG folders for one test, so nothing touches the user's files.
// The previous values come back when the test ends.
class AppTestHome {
public:
    AppTestHome() {
        for (const char *name : Names)
            m_saved.push_back(qgetenv(name));
        qputenv("HOME", m_root.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_root.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toUtf8());
        QDir().mkpath(dataDir());
    }
    ~AppTestHome() {
        for (size_t i = 0; i < std::size(Names); ++i)
            qputenv(Names[i], m_saved[i]);
    }
    QString path() const { return m_root.path(); }
    QString dataDir() const { return m_root.path() + "/data/Orvanta/Capturo"; }

private:
    static constexpr const char *Names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QTemporaryDir m_root;
    std::vector<QByteArray> m_saved;
};
