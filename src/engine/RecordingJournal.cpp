/*
 * Writes and parses a two-line marker: the recording's absolute path, then the writer's pid and
 * process start time. mark() and clear() both find the file through markerPath(), so they need the
 * same recording and recovery folder to meet. read() fills the Entry that ownerAlive() checks
 * against /proc.
 */
#include "RecordingJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace RecordingJournal {

static QString processStartOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray s = f.readAll();
    // The process name in parentheses may itself hold spaces or ')', so fields are counted from
    // the last one: "7 (a b) c) S 1" leaves "S 1".
    const int close = s.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = s.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); the start time is field 22
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

QString markerPath(const QString &recording, const QString &recoveryFolder) {
    const QFileInfo fi(recording);
    if (recoveryFolder.isEmpty())
        return fi.absolutePath() + QLatin1String("/.") + fi.fileName() + QLatin1String(kSuffix);
    // Hashing the whole path keeps equal file names from different folders apart in the one
    // recovery folder.
    const QByteArray hash =
        QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(recoveryFolder).filePath(QString::fromLatin1(hash) + QLatin1String(kSuffix));
}

bool mark(const QString &recording, const QString &recoveryFolder) {
    if (!recoveryFolder.isEmpty())
        QDir().mkpath(recoveryFolder);
    QSaveFile f(markerPath(recording, recoveryFolder));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const qint64 pid = ::getpid();
    f.write(QFileInfo(recording).absoluteFilePath().toUtf8() + '\n');
    f.write(QByteArray::number(pid) + ' ' + processStartOf(pid).toLatin1() + '\n');
    return f.commit(); // written to a temporary, flushed and renamed: never half a marker
}

void clear(const QString &recording, const QString &recoveryFolder) {
    QFile::remove(markerPath(recording, recoveryFolder));
}

bool read(const QString &markerFile, Entry &e) {
    QFile f(markerFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || lines[0].isEmpty())
        return false;
    e.marker = markerFile;
    e.recording = QString::fromUtf8(lines[0]);
    // Without a second line the pid keeps its value; a default Entry's 0 makes ownerAlive() false.
    if (lines.size() > 1) {
        const QList<QByteArray> p = lines[1].split(' ');
        e.pid = p.value(0).toLongLong();
        e.processStart = QString::fromLatin1(p.value(1));
    }
    return true;
}

bool ownerAlive(const Entry &e) {
    if (e.pid <= 0)
        return false;
    const QString start = processStartOf(e.pid);
    // A pid can be reused once its process ends, so the start time must match too.
    return !start.isEmpty() && start == e.processStart;
}

} // namespace RecordingJournal
