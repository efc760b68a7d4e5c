#pragma once

#include <QString>

// Whether a recording that was just finished is there to be opened: the file exists, is a
// regular file and begins as a file of its kind (AVI, WMV, MP4, MKV) does. Empty when it is;
// otherwise why it is not, in words for the user ("The save folder ... was removed during the
// recording, and the file with it."). Reads at most the first bytes of the file.
QString savedRecordingProblem(const QString &path);
