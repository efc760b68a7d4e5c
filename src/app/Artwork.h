#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn at run time so no image files need to ship with it.
namespace Artwork {

// The main window's picture: 530 x 400.
QPixmap mainPicture();
// The About box's picture: 400 x 280, with room at its top right for the version label.
QPixmap aboutPicture();
// The product-page image of the menu strip: 100 x 20.
QPixmap productPageBadge();
// The program's icon (window icon; the installed menu icon is the same design as SVG).
QIcon programIcon();

enum class Tool { Recorder, Config, HotKey, Schedule, Mark, Browse, OpenFolder, TitleMenu };
// Toolbar and button icons, drawn for 32 x 32 and 16 x 16.
QIcon toolIcon(Tool tool);

} // namespace Artwork
