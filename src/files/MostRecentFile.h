#pragma once

#include <QString>

class TProjectDir;

// The file written last in this run (a recording or a snapshot), kept as a bare file name.
// Its folder is found anew from the name when it is used: a video ("avi"/"wmv"/"mp4"/"mkv" at the
// end, any letter case) lives in the save folder, anything else in the image folder. UI thread
// only.
class MostRecentFile {
public:
    void SetMostRecentFile(const QString &filePath);
    void ClearMostRecentFile() { m_name.clear(); }

    const QString &name() const { return m_name; }
    bool isEmpty() const { return m_name.isEmpty(); }

    // Folder + name by the rule above; empty when there is no file.
    QString filePath(const TProjectDir &dirs) const;

    static bool isVideoName(const QString &name);
    static QString filePathFor(const QString &name, const QString &saveDir,
                               const QString &imageDir);

private:
    QString m_name;
};
