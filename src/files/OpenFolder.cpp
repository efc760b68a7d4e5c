/*
 * Shows the most recent file in the file manager, with opening its folder as the fallback.
 */
#include "OpenFolder.h"

#include "FileManagerDBus.h"
#include "MostRecentFile.h"
#include "TProjectDir.h"

#include <QFileInfo>

namespace {
void openWith(const FolderOpener &open, const QString &folder) {
    // Calling an empty std::function would throw, hence the test.
    if (open)
        open(folder);
    else
        openFolderWithDesktop(folder);
}
} // namespace

void showFileInFolder(const QString &filePath, const QString &folder, const FolderOpener &open) {
    // Captured by value, so the fallback does not depend on the caller's arguments staying alive.
    showItemInFileManager(filePath, [folder, open] { openWith(open, folder); });
}

void OpenFolder(const MostRecentFile &recent, const TProjectDir &dirs, const FolderOpener &open) {
    if (recent.isEmpty()) {
        openWith(open, dirs.saveDir());
        return;
    }
    const QString path = recent.filePath(dirs);
    showFileInFolder(path, QFileInfo(path).absolutePath(), open);
}
