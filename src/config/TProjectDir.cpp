#include "TProjectDir.h"

#include "ConfigError.h"
#include "ConfigKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

void TProjectDir::setSaveDir(const QString &path) {
    // config.ini keeps the folder on one line: a name with a line break cannot be kept there
    // and is refused before anything changes.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        throw ConfigError(QStringLiteral("The folder name holds a line break, which the settings "
                                         "cannot keep:\n\n%1\n\nPlease choose another folder.")
                              .arg(path));
    m_saveDir = path;
    if (!QFileInfo(m_saveDir).isDir())
        QDir().mkpath(m_saveDir);
    m_saveDir = withSlash(m_saveDir);
    m_imageDir = m_saveDir + QStringLiteral("Image/");
    if (!QFileInfo(m_imageDir).isDir())
        QDir().mkpath(m_imageDir);
}

void TProjectDir::settleSaveDir() {
    const IniFile ini = configIni();
    QString dir = iniText(ini.readString(ConfigKeys::VideoDir.section, ConfigKeys::VideoDir.key));
    // A relative text (the missing key reads "0") would name a folder under whatever the
    // working directory happens to be; only an absolute, existing folder is kept.
    if (!QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir())
        dir = defaultSaveDir();
    setSaveDir(dir);
    ini.writeString(ConfigKeys::VideoDir.section, ConfigKeys::VideoDir.key, iniBytes(m_saveDir));
}

QString TProjectDir::dataFile(std::string_view name) const {
    QString base = m_dataDir;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QString::fromLatin1(name.data(), qsizetype(name.size()));
}

IniFile TProjectDir::configIni() const {
    return IniFile(dataFile(SettingsFiles::Config));
}

QString TProjectDir::defaultSaveDir() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return docs + QStringLiteral("/Orvanta/Capturo");
}

QString TProjectDir::dataDirFor(const QString &programFile) {
    const QFileInfo program(programFile);
    if (program.fileName().compare(QStringLiteral("project1"), Qt::CaseInsensitive) == 0)
        return withSlash(program.absolutePath());
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Orvanta/Capturo");
}
