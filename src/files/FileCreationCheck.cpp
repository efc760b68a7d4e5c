/*
 * Tests whether files can be made by really creating one and removing it, so the answer is the
 * system's own errno text.
 */
#include "FileCreationCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString fileCreationProblem(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: the probe never opens, truncates or removes a file that was there before.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(name.constData());
    return {};
}

QString folderWriteProblem(const QString &folder) {
    QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    // Climbs to the nearest existing path: for /a/b/c with only /a present, /a is tested. The root
    // ends the loop.
    while (!QFileInfo(dir).exists() && dir != QDir::rootPath())
        dir = QFileInfo(dir).absolutePath();
    if (!QFileInfo(dir).isDir())
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // A fresh UUID keeps O_EXCL from failing on a leftover or parallel probe.
    const QString probe = dir + QStringLiteral("/.capturo-write-test-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces);
    return fileCreationProblem(probe);
}
