#pragma once

#include <QString>

class MostRecentFile;
class TProjectDir;

// "Open Folder": with no most recent file, opens the save folder; otherwise asks the file
// manager to show the file selected in its folder, and opens that folder when no file manager
// answers. Never through a shell. UI thread.
void OpenFolder(const MostRecentFile &recent, const TProjectDir &dirs);

// Shows `filePath` selected in its folder, falling back to opening `folder`.
void showFileInFolder(const QString &filePath, const QString &folder);
