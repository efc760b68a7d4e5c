#pragma once

#include <QString>
#include <QStringList>

// The "Output Format:" list of the Video page and the file extension Record gives each entry.
// The choice is kept in config.ini (Other/OutputFormat); a missing or unknown index is
// "AVI File".
QStringList outputFormatNames(); // "AVI File", "WMV File", "MP4 File", "MKV File"
// 0 ".avi", 1 ".wmv", 2 ".mp4", 3 ".mkv"; anything else ".avi".
QString outputExtensionFor(int format);
// A stored index held to the list: anything unknown is 0, "AVI File".
int limitOutputFormat(int format);
