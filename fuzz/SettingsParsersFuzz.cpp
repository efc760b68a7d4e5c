// The parsers of what the program reads from outside beside config.ini: HotKey.ini, Mark.ini
// and the product page of the update check. The first byte picks the parser, the rest is the
// file or page. Never a crash; a hot-key table never reaches past its slots; a page either
// gives both texts or nothing.
#include "ConfigError.h"
#include "HotKeyTable.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "UpdatePage.h"
#include "WatermarkSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
QString writeFile(const QByteArray &bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        HotKeyTable table;
        try {
            LoadHotKeyTable(table, IniFile(writeFile(bytes)));
        } catch (const ConfigError &) {
        }
        if (table.usedSlots() < 0 || table.usedSlots() > HotKeyTable::Size)
            std::abort();
        break;
    }
    case 1: {
        WatermarkSettings settings;
        try {
            loadMarkIni(IniFile(writeFile(bytes)), settings,
                        {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
        } catch (const ConfigError &) {
        }
        break;
    }
    case 2: {
        const auto latest = UpdatePage::parse(bytes);
        if (latest && (latest->version.isEmpty() || latest->release.isEmpty()))
            std::abort();
        const qsizetype half = bytes.size() / 2;
        const auto order = UpdatePage::compareVersions(QString::fromLatin1(bytes.left(half)),
                                                       QString::fromLatin1(bytes.mid(half)));
        if (order && (*order < -1 || *order > 1))
            std::abort();
        break;
    }
    }
    return 0;
}
