#pragma once

#include <QString>
#include <functional>

class MostRecentFile;
class TProjectDir;

// Opens a folder with the desktop's handler; empty = the toolkit's desktop services.
using FolderOpener = std::function<bool(const QString &folder)>;

// "Open Folder": with no most recent file, opens the save folder; otherwise asks the file
// manager to show the file selected in its folder, and opens that folder when no file manager
// answers. Never through a shell. UI thread.
void OpenFolder(const MostRecentFile &recent, const TProjectDir &dirs,
                const FolderOpener &open = {});

// Shows `filePath` selected in its folder, falling back to opening `folder`.
void showFileInFolder(const QString &filePath, const QString &folder,
                      const FolderOpener &open = {});
