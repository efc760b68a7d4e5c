#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Asks the user's file manager (org.freedesktop.FileManager1 on the session bus) to show a file
// selected in its folder. The call is asynchronous: `onFailure` runs on the UI thread when no
// file manager answers or the call fails, so the caller can fall back to opening the folder.
void showItemInFileManager(const QString &filePath, std::function<void()> onFailure);

// Opens a folder with the desktop's handler for folders (xdg-open and the like, no shell).
bool openFolderWithDesktop(const QString &folderPath);
