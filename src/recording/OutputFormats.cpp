/*
 * One table supplies the list names, the range check and the extensions, so the three cannot drift
 * apart.
 */
#include "OutputFormats.h"

namespace {
struct OutputFormat {
    const char *name;
    const char *extension;
};
// A stored format is a position in this table: reordering rows changes what existing settings
// mean.
constexpr OutputFormat kFormats[] = {
    {"AVI File", ".avi"},
    {"WMV File", ".wmv"},
    {"MP4 File", ".mp4"},
    {"MKV File", ".mkv"},
};
} // namespace

QStringList outputFormatNames() {
    QStringList names;
    for (const OutputFormat &f : kFormats)
        names << QString::fromLatin1(f.name);
    return names;
}

int limitOutputFormat(int format) {
    return format >= 0 && format < int(std::size(kFormats)) ? format : 0;
}

QString outputExtensionFor(int format) {
    return QString::fromLatin1(kFormats[limitOutputFormat(format)].extension);
}
