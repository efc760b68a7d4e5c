#pragma once

#include "WatermarkSettings.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <string>

class IniFile;

// Mark.ini: the watermark settings between runs, in the sections and value forms that users'
// files already have ("Other", "Position", "Text", "Image", "Frame"; decimal values, colours
// as Windows colour values 0x00BBGGRR in signed decimal, the font as an index into the sorted
// list of installed font families). Two keys are our own additions, which older files lack:
//  - "Text"/"FontFamily": the family's name, which wins over the index when it is installed
//    (an index names another family once fonts are installed or removed);
//  - "Text"/"TextLines": the text with its line breaks escaped; "Text" itself holds the text
//    on one line (breaks as blanks), so an older reader still finds a usable value.

// Reads the keys in file order into `settings`, each into its field as the dialog's control
// would take it. A value that is not an integer throws ConfigError at that key: the keys read
// before it are in `settings`, the others keep what they held.
void loadMarkIni(const IniFile &ini, WatermarkSettings &settings, const QStringList &fonts);
// Writes every key in file order. A step, font size or border size that is not an integer
// throws ConfigError at that key, after the keys before it were written; so does a file that
// cannot be written.
void saveMarkIni(const IniFile &ini, const WatermarkSettings &settings, const QStringList &fonts);
// The first Mark.ini of a new data folder: the dialog's designed state, watermark off. Writes
// nothing when the file exists. Throws ConfigError when it cannot be written.
void writeFirstMarkIni(const QString &path);

// The installed font families, sorted: what the font index counts in. Needs a QGuiApplication.
QStringList installedFontFamilies();

// Windows colour values (0x00BBGGRR; system colours 0x80000000 + index) to and from colours.
QColor colorFromColorRef(int value);
int colorRefFromColor(const QColor &color);

// The escape of "TextLines": backslash as "\\", line feed as "\n", carriage return as "\r".
std::string escapeTextLines(const QString &text);
QString unescapeTextLines(const std::string &value);
