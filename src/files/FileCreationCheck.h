#pragma once

#include <QString>

// Whether a new file can be created at `path`, asked of the file system itself: it creates the
// file (only when no file of that name exists) and removes it again. Empty when it can;
// otherwise the system's reason ("Read-only file system", "Permission denied", "No such file
// or directory"). A name that exists already is never touched.
QString fileCreationProblem(const QString &path);

// Whether new files can be made in `folder`: empty when they can; otherwise the system's reason
// ("Read-only file system", "Permission denied"). A folder that is not there yet is asked of
// the nearest folder above it that is, where it would be made. Leaves nothing behind.
QString folderWriteProblem(const QString &folder);
