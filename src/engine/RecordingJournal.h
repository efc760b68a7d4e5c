#pragma once

#include <QString>

// The journal of unfinished recordings: StartRecording writes a small marker file that names
// the recording (and the process writing it); a clean StopRecording removes it. A marker that
// outlives its process means the recording ended by a crash or kill and needs repairing
// (repairUnfinishedRecordings in RecordingRecovery.h).
// The marker lives in the recovery folder when one is set (SetRecoveryFolder), otherwise
// beside the recording as a hidden file ".NAME.capturo-unfinished".
namespace RecordingJournal {
inline constexpr const char *kSuffix = ".capturo-unfinished";

QString markerPath(const QString &recording, const QString &recoveryFolder);
bool mark(const QString &recording, const QString &recoveryFolder);
void clear(const QString &recording, const QString &recoveryFolder);

struct Entry {
    QString marker;
    QString recording;
    qint64 pid = 0;
    QString processStart; // start time of that process (/proc/PID/stat field 22)
};
bool read(const QString &markerFile, Entry &entry);
// True while the process that wrote the marker still runs (its recording is not unfinished),
// this process included: a recording of our own is never "repaired" under the writer.
bool ownerAlive(const Entry &entry);
} // namespace RecordingJournal
