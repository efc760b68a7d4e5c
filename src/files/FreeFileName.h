#pragma once

#include <QString>
#include <functional>

// The first free numbered file name: folder + base + n + extension, n the smallest number not
// below `counter` whose file does not exist. The counter moves on to n + 1 when n was above
// it, and stays otherwise; so a name never overwrites a file, and names of another extension
// do not count.
struct FreeFileName {
    QString path;
    int number = 0;
    int counter = 0; // the counter after the search
};

using FileExists = std::function<bool(const QString &path)>;

// `folder` ends in '/'. `exists` defaults to a test of the file system.
FreeFileName findFreeFileName(const QString &folder, const QString &base, const QString &extension,
                              int counter, const FileExists &exists = {});
