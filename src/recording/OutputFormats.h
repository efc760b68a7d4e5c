#pragma once

#include <QString>
#include <QStringList>

// The "Output Format:" list of the Video page and the file extension Record gives each entry.
// The choice is not stored: every run starts with "AVI File".
QStringList outputFormatNames(); // "AVI File", "WMV File", "MP4 File", "MKV File"
// 0 ".avi", 1 ".wmv", 2 ".mp4", 3 ".mkv"; anything else ".avi".
QString outputExtensionFor(int format);
