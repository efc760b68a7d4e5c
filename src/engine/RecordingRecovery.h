#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Recovery of recordings that never finished (a crash, kill -9, power loss, a full disk).
//
// The program calls repairUnfinishedRecordings() once at start-up, on the UI thread, before
// its first recording, with the folders where markers may be: the recovery folder it gives the
// engine with TVideoGrabber::SetRecoveryFolder (normally the data folder) and the save folder
// (markers beside recordings when no recovery folder was set). Each unfinished file is repaired
// in place: what is decodable is remuxed into a temporary file beside it, which then atomically
// replaces it, giving a complete, indexed file. A file that cannot be repaired is left untouched,
// never deleted. The markers are removed once handled. When the result is not empty, show one
// notice, for example with recoveryNotice().
//
//     const auto done = repairUnfinishedRecordings({dataFolder, saveFolder});
//     if (!done.empty()) QMessageBox::information(nullptr, title, recoveryNotice(done));
struct RecoveredRecording {
    enum Outcome { Repaired, Unrepairable, Missing };
    QString file;
    Outcome outcome = Unrepairable;
    double seconds = 0; // playing time of the repaired file
    QString detail;
};

std::vector<RecoveredRecording> repairUnfinishedRecordings(const QStringList &folders);

// Repairs one file in place as described above. False leaves the file as it was. The same
// remux finishes an MP4 at Stop: its fragments become one plain file with the moov in front.
bool repairRecordingFile(const QString &path, QString *detail = nullptr, double *seconds = nullptr);

// One notice for the user about what repairUnfinishedRecordings did.
QString recoveryNotice(const std::vector<RecoveredRecording> &done);
