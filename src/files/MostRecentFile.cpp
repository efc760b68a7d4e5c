/*
 * Keeps only the bare name of the last file and rebuilds its path from the current folders on
 * demand.
 */
#include "MostRecentFile.h"

#include "TProjectDir.h"

void MostRecentFile::SetMostRecentFile(const QString &filePath) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    m_name = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString MostRecentFile::filePath(const TProjectDir &dirs) const {
    return m_name.isEmpty() ? QString() : filePathFor(m_name, dirs.saveDir(), dirs.imageDir());
}

bool MostRecentFile::isVideoName(const QString &name) {
    const QString tail = name.right(3);
    return tail.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String("wmv"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String("mkv"), Qt::CaseInsensitive) == 0;
}

QString MostRecentFile::filePathFor(const QString &name, const QString &saveDir,
                                    const QString &imageDir) {
    // Plain joining: both folders must already end in '/'.
    return (isVideoName(name) ? saveDir : imageDir) + name;
}
