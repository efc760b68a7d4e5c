#include "IniFile.h"

#include "ConfigError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

struct Line {
    std::string text; // without its line ending
    // In a UTF-16LE file, the line as the file holds it: written back as it was while the line
    // is unchanged, so no round trip through bytes can alter it.
    QString wide;
};

struct ParsedFile {
    std::vector<Line> lines;
    // The file's own line ending, kept on writes; a new or empty file gets CR LF, as the
    // Windows profile functions write.
    std::string eol = "\r\n";
    bool endsWithEol = true; // false when the last line has no line ending
    bool utf16 = false;      // UTF-16LE with its byte-order mark, as Windows editors save it
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// "[Name]" -> Name (trimmed); nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyValue{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

// The bytes a program reading this UTF-16 text through the ANSI profile functions gets: the
// Windows-1252 code page, so a file keeps its values whether saved as ANSI or as Unicode
// (HotKey.ini's one-byte key codes above 0x7F above all). Text beyond that code page (which
// the ANSI functions could not give at all) becomes UTF-8, as this program writes paths.
std::string lineBytes(const QString &text) {
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        const auto *hit = std::find(std::begin(high), std::end(high), u);
        if (hit == std::end(high))
            return text.toUtf8().toStdString();
        bytes += char(0x80 + (hit - std::begin(high)));
    }
    return bytes;
}

struct Refused {
    QString reason;
};
// A missing file, a file refused with the reason, or the parsed file (shared with the cache
// below: a read copies nothing).
using Shared = std::shared_ptr<const ParsedFile>;
using Loaded = std::variant<std::monostate, Refused, Shared>;

// `bytes` by value: a UTF-16 file is converted in it.
ParsedFile parse(QByteArray bytes) {
    ParsedFile parsed;
    if (bytes.startsWith("\xFF\xFE")) {
        // Parsed as bytes like every other file; written back as UTF-16LE.
        parsed.utf16 = true;
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        bytes = text.toUtf8(); // only for the line structure below
    }
    // Lines end in CR LF, LF or (older editors) CR alone, as the profile functions read them.
    if (bytes.contains("\r\n"))
        parsed.eol = "\r\n";
    else if (bytes.contains('\r'))
        parsed.eol = "\r";
    else if (bytes.contains('\n'))
        parsed.eol = "\n";
    std::string_view rest(bytes.constData(), size_t(bytes.size()));
    parsed.endsWithEol = rest.empty() || rest.back() == '\n' || rest.back() == '\r';
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        Line line{std::string(rest.substr(0, end)), {}};
        if (parsed.utf16) {
            line.wide = QString::fromUtf8(line.text.data(), qsizetype(line.text.size()));
            line.text = lineBytes(line.wide);
        }
        parsed.lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        const size_t eolLength = rest.substr(end, 2) == "\r\n" ? 2 : 1;
        rest.remove_prefix(end + eolLength);
    }
    return parsed;
}

// The last files parsed, by path and bytes: the program reads its settings a key at a time,
// and parsing the whole file again for each key (lines, sections, conversions) would make
// reading them all grow with the square of the file's size. Comparing the bytes read costs
// little and keeps every read true to the file on disk, however it was changed.
class ParsedFiles {
public:
    Shared find(const QString &path, const QByteArray &bytes) {
        std::lock_guard lock(m_mutex);
        for (const Entry &e : m_entries)
            if (e.path == path && e.bytes == bytes)
                return e.file;
        return nullptr;
    }
    void keep(const QString &path, const QByteArray &bytes, Shared file) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [&](const Entry &e) { return e.path == path; });
        m_entries.insert(m_entries.begin(), Entry{path, bytes, std::move(file)});
        if (m_entries.size() > 6) // config.ini, HotKey.ini, Mark.ini, Compressors.ini, ...
            m_entries.pop_back();
    }

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        Shared file;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

ParsedFiles &parsedFiles() {
    static ParsedFiles files;
    return files;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

Loaded load(const QString &path) {
    // Never blocks: a FIFO or a device in the place of a settings file is opened without
    // waiting for a writer, then refused, as is a file too large to be one.
    Descriptor d;
    d.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::monostate{};
        return Refused{QString::fromLocal8Bit(std::strerror(errno))};
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0)
        return Refused{QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(st.st_mode))
        return Refused{QStringLiteral("It is not a regular file.")};
    if (st.st_size > IniFile::MaxFileSize)
        return Refused{QStringLiteral("It is larger than a settings file can be (%1 bytes; at "
                                      "most %2).")
                           .arg(qint64(st.st_size))
                           .arg(IniFile::MaxFileSize)};
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(d.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refused{QString::fromLocal8Bit(std::strerror(errno))};
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    if (Shared cached = parsedFiles().find(path, bytes))
        return cached;
    auto parsed = std::make_shared<const ParsedFile>(parse(bytes));
    parsedFiles().keep(path, bytes, parsed);
    return parsed;
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Index range [first, last) of the first section named `section`, or nullopt.
struct SectionRange {
    size_t header;
    size_t end;
};

std::optional<SectionRange> findSection(const ParsedFile &file, std::string_view section) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const auto name = sectionName(file.lines[i].text);
        if (!name || !sameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < file.lines.size() && !sectionName(file.lines[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const ParsedFile &file, const SectionRange &range,
                              std::string_view key) {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const auto kv = keyValue(file.lines[i].text);
        if (kv && sameName(kv->key, key))
            return i;
    }
    return std::nullopt;
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

QString bytesForMessage(std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QString utf8 = QString::fromUtf8(bytes);
    // Stray high bytes (single-byte key codes) are shown as Latin-1, not as replacement marks.
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

} // namespace

QString iniText(const std::string &bytes) {
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: text from the Windows program, in the Windows-1252 code page.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(raw.size());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        out += QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return out;
}

int parseDecimalInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    else if (!digits.empty() && digits.front() == '-' && digits.size() > 1)
        digits.remove_prefix(1); // kept in the text given to from_chars below
    int value = 0;
    const char *begin = digits.data() - (digits.size() < text.size() && text.front() == '-');
    const char *end = digits.data() + digits.size();
    bool valid = !digits.empty() && digits.front() >= '0' && digits.front() <= '9';
    if (valid) {
        const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
        valid = ec == std::errc() && ptr == end;
    }
    if (!valid)
        throw ConfigError(
            QStringLiteral("'%1' is not a valid integer value").arg(bytesForMessage(text)));
    return value;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    // The default comes back without its trailing blanks, as the profile functions give it.
    while (!fallback.empty() && isBlank(fallback.back()))
        fallback.remove_suffix(1);
    // A refused file reads as a missing one: problem() names it, and no write replaces it.
    const auto loaded = load(m_path);
    const auto *shared = std::get_if<Shared>(&loaded);
    if (!shared)
        return std::string(fallback);
    const ParsedFile &file = **shared;
    const auto range = findSection(file, section);
    if (!range)
        return std::string(fallback);
    const auto index = findKey(file, *range, key);
    if (!index)
        return std::string(fallback);
    return std::string(unquote(keyValue(file.lines[*index].text)->value));
}

QString IniFile::problem() const {
    const auto loaded = load(m_path);
    if (const auto *refused = std::get_if<Refused>(&loaded))
        return QStringLiteral("Unable to read %1\n\n%2").arg(m_path, refused->reason);
    return {};
}

int IniFile::readInteger(std::string_view section, std::string_view key) const {
    try {
        return parseDecimalInteger(readString(section, key, "0"));
    } catch (const ConfigError &e) {
        // A hand-edited file: say where the bad value is, under the usual message.
        throw ConfigError(e.message() +
                          QStringLiteral("\nin %1, section [%2], key %3")
                              .arg(m_path, bytesForMessage(section), bytesForMessage(key)));
    }
}

void IniFile::writeString(std::string_view section, std::string_view key,
                          std::string_view value) const {
    // A line break would end the line early and turn the rest of the value into sections and
    // keys of their own; the file is left as it was.
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        throw ConfigError(QStringLiteral("Unable to write to %1\n\nThe value of %2 in section "
                                         "[%3] holds a line break.")
                              .arg(m_path, bytesForMessage(key), bytesForMessage(section)));
    // A file that is there but cannot be read is never replaced by one holding this key alone.
    const auto loaded = load(m_path);
    if (const auto *refused = std::get_if<Refused>(&loaded))
        throw ConfigError(QStringLiteral("Unable to read %1\n\n%2").arg(m_path, refused->reason));
    const auto *shared = std::get_if<Shared>(&loaded);
    ParsedFile file = shared ? **shared : ParsedFile{};
    const auto range = findSection(file, section);
    if (range) {
        if (const auto index = findKey(file, *range, key)) {
            // Keep the key's own spelling; only the value changes.
            const std::string keyText(keyValue(file.lines[*index].text)->key);
            file.lines[*index] = Line{keyText + "=" + std::string(value), {}};
        } else {
            // After the section's last non-blank line, as the profile functions do.
            size_t at = range->end;
            while (at > range->header + 1 && trim(file.lines[at - 1].text).empty())
                --at;
            file.lines.insert(file.lines.begin() + ptrdiff_t(at),
                              Line{std::string(key) + "=" + std::string(value), {}});
        }
    } else {
        file.lines.push_back(Line{"[" + std::string(section) + "]", {}});
        file.lines.push_back(Line{std::string(key) + "=" + std::string(value), {}});
        file.endsWithEol = true;
    }

    std::string out;
    if (file.utf16) {
        // Unchanged lines as the file held them; changed ones from their bytes, line by line,
        // so a line in the code page never turns the next line's UTF-8 into other characters.
        QString text;
        const QString eol = QString::fromLatin1(file.eol.data(), qsizetype(file.eol.size()));
        for (size_t i = 0; i < file.lines.size(); ++i) {
            const Line &line = file.lines[i];
            text += line.wide.isNull() ? iniText(line.text) : line.wide;
            if (i + 1 < file.lines.size() || file.endsWithEol)
                text += eol;
        }
        out.assign("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), size_t(text.size()) * 2);
    } else {
        for (size_t i = 0; i < file.lines.size(); ++i) {
            out += file.lines[i].text;
            if (i + 1 < file.lines.size() || file.endsWithEol)
                out += file.eol;
        }
    }

    QSaveFile save(m_path);
    // A file in a folder we may not create files in is still written in place.
    save.setDirectWriteFallback(true);
    if (!save.open(QIODevice::WriteOnly) ||
        save.write(out.data(), qint64(out.size())) != qint64(out.size()) || !save.commit())
        throw ConfigError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) const {
    writeString(section, key, std::to_string(value));
}
