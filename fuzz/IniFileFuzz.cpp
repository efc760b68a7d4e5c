// The INI reader and writer on any bytes a user's editor (or a damaged disk) can leave in
// config.ini, HotKey.ini or Mark.ini: reads never crash, a write either refuses with
// ConfigError or stores a value that reads back, and never adds a line break.
#include "ConfigError.h"
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// The input: file bytes, then (after the last 0xFF 0x00 pair, when there is one) the section,
// key and value of a write, split at 0x00.
struct Input {
    QByteArray file;
    std::string section = "Other", key = "VideoDir", value = "/home/u/Clips/";
};

Input split(const uint8_t *data, size_t size) {
    Input in;
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype mark = all.lastIndexOf(QByteArray("\xFF\x00", 2));
    in.file = mark < 0 ? all : all.left(mark);
    if (mark >= 0) {
        const QList<QByteArray> parts = all.mid(mark + 2).split('\0');
        if (parts.size() > 0)
            in.section = parts[0].toStdString();
        if (parts.size() > 1)
            in.key = parts[1].toStdString();
        if (parts.size() > 2)
            in.value = parts[2].toStdString();
    }
    return in;
}

// Names of letters, digits and '_', and values of printable ASCII with no blank or quote at
// either end: these the file must give back exactly after a write.
bool simpleName(const std::string &s) {
    if (s.empty())
        return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}
bool simpleValue(const std::string &s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7E)
            return false;
    const auto edge = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    return s.empty() || (!edge(s.front()) && !edge(s.back()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    const Input in = split(data, size);
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(in.file);
    }
    const IniFile ini(path);
    for (const char *key : {"VideoDir", "FPS", "device", "HotKey1"}) {
        (void)ini.readString("Other", key);
        try {
            (void)ini.readInteger("Other", key);
        } catch (const ConfigError &) {
        }
    }
    (void)iniText(ini.readString(in.section, in.key));
    bool written = true;
    try {
        ini.writeString(in.section, in.key, in.value);
    } catch (const ConfigError &) {
        written = false;
    }
    const bool lineBreak =
        (in.section + in.key + in.value).find_first_of("\r\n") != std::string::npos;
    if (written && lineBreak)
        std::abort(); // a line break went into the file
    if (written && simpleName(in.section) && simpleName(in.key) && simpleValue(in.value) &&
        ini.readString(in.section, in.key, "\x01missing") != in.value)
        std::abort(); // the value written does not read back
    return 0;
}
