#include "FreeFileName.h"

#include <QFileInfo>
#include <limits>

FreeFileName findFreeFileName(const QString &folder, const QString &base, const QString &extension,
                              int counter, const FileExists &exists) {
    const auto taken = [&](const QString &path) {
        if (exists)
            return exists(path);
        // A dangling link counts as taken too: writing through it would put the file elsewhere.
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    const auto nameFor = [&](int n) { return folder + base + QString::number(n) + extension; };
    // Counting below 1 would produce names like "Videoclip-3.avi": start from 1 at least.
    int n = std::max(counter, 1);
    while (taken(nameFor(n)) && n < std::numeric_limits<int>::max())
        ++n;
    FreeFileName out;
    out.path = nameFor(n);
    out.number = n;
    out.counter = n > counter ? (n == std::numeric_limits<int>::max() ? n : n + 1) : counter;
    return out;
}
