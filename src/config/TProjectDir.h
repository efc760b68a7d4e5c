#pragma once

#include "IniFile.h"

#include <QString>

// The program's three folders: the data folder (settings files), the save folder
// (recordings, always ending in '/') and the image folder (save folder + "Image/").
// One instance lives from start-up until the main window goes; windows get it by reference.
// UI thread only.
class TProjectDir {
public:
    TProjectDir() = default;
    explicit TProjectDir(QString dataDir) : m_dataDir(std::move(dataDir)) {}

    const QString &dataDir() const { return m_dataDir; }
    const QString &saveDir() const { return m_saveDir; }
    const QString &imageDir() const { return m_imageDir; }

    void setDataDir(const QString &path) { m_dataDir = path; }

    // Stores `path` as the save folder, creates it and its image folder when missing (a
    // failure to create is not reported here: later writes into it fail in their own places)
    // and adds the trailing '/'. A path holding CR or LF is refused with a ConfigError and
    // changes nothing.
    void setSaveDir(const QString &path);

    // Reads VideoDir; when it does not name an existing folder, uses the default save folder;
    // sets the save folder (creating it) and writes it back to VideoDir.
    // Throws ConfigError when config.ini cannot be written.
    void settleSaveDir();

    // A data-folder file: config.ini, HotKey.ini, Mark.ini, ...
    QString dataFile(std::string_view name) const;
    IniFile configIni() const;

    // The documents folder + "/Orvanta/Capturo".
    static QString defaultSaveDir();
    // Where settings live: $XDG_DATA_HOME/Orvanta/Capturo, or the program's own folder
    // (with its '/') when the program file is named "project1" in any letter case.
    static QString dataDirFor(const QString &programFile);

private:
    QString m_dataDir;
    QString m_saveDir;
    QString m_imageDir;
};
