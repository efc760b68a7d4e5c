#pragma once

#include <QIcon>

// Our own pictures for the tray: the five tray icons (0 recording, 1 unused, 2 and 3 the two
// paused phases, 4 idle) and the seven images of the tray menu.
namespace TrayArtwork {

enum TrayIconIndex { Recording = 0, Unused = 1, PausedA = 2, PausedB = 3, Idle = 4 };
QIcon trayIcon(int index);

enum MenuImage {
    RecordImage = 0,
    StopImage = 1,
    PauseImage = 2,
    ResumeImage = 3,
    ExitImage = 4,
    ShowWindowImage = 5,
    OpenFolderImage = 6
};
QIcon menuImage(int index);

} // namespace TrayArtwork
