#include "OpenFolder.h"

#include "FileManagerDBus.h"
#include "MostRecentFile.h"
#include "TProjectDir.h"

#include <QFileInfo>

void showFileInFolder(const QString &filePath, const QString &folder) {
    showItemInFileManager(filePath, [folder] { openFolderWithDesktop(folder); });
}

void OpenFolder(const MostRecentFile &recent, const TProjectDir &dirs) {
    if (recent.isEmpty()) {
        openFolderWithDesktop(dirs.saveDir());
        return;
    }
    const QString path = recent.filePath(dirs);
    showFileInFolder(path, QFileInfo(path).absolutePath());
}
