/*
 * Creates, finds and deletes a single desktop entry file. The other functions that touch the disk
 * get its location from path(), which reads the environment afresh on each call. create() builds
 * the whole text before it touches the disk, so a rejected program path leaves an existing entry
 * as it was.
 */
#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace AutostartEntry {

QString path() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules have relative values ignored, so these fall back like an unset
    // one.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/Orvanta Capturo.desktop");
}

bool exists() {
    return QFileInfo::exists(path());
}

// The two escapes add up: a dollar sign comes out behind two backslashes, and one backslash
// becomes four.
QString quotedExec(const QString &program) {
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The string escape of the file format applies on top of the quoting rule.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString text(const QString &program) {
    for (const QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    // arg() does not rescan what it inserts, so percent signs in the quoted path survive.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvanta Capturo\n"
                          "Comment=Record desktop screen to video file!\n"
                          "Exec=%1\n"
                          "Icon=orvanta-capturo\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExec(program));
}

bool create(const QString &program, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString content = text(program);
    if (content.isEmpty())
        return fail(QStringLiteral("the program's path cannot be written into a start entry"));
    const QString file = path();
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(file).absolutePath()));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails,
    // leaving the old file in place.
    out.write(content.toUtf8());
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

bool remove(QString *error) {
    QFile file(path());
    // An entry that is already absent counts as removed.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace AutostartEntry
