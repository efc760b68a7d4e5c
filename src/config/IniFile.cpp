#include "IniFile.h"

#include "ConfigError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <charconv>
#include <optional>
#include <vector>

namespace {

struct Line {
    std::string text; // without its line ending
};

struct ParsedFile {
    std::vector<Line> lines;
    std::string eol = "\n";  // the file's own line ending, kept on writes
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

std::optional<ParsedFile> load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    ParsedFile parsed;
    if (bytes.startsWith("\xFF\xFE")) {
        // Parsed as UTF-8 like every other file; written back as UTF-16LE.
        parsed.utf16 = true;
        bytes = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                   (bytes.size() - 2) / 2)
                    .toUtf8();
    }
    // Lines end in CR LF, LF or (older editors) CR alone, as the profile functions read them.
    if (bytes.contains("\r\n"))
        parsed.eol = "\r\n";
    else if (bytes.contains('\r'))
        parsed.eol = "\r";
    std::string_view rest(bytes.constData(), size_t(bytes.size()));
    parsed.endsWithEol = rest.empty() || rest.back() == '\n' || rest.back() == '\r';
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        parsed.lines.push_back(Line{std::string(rest.substr(0, end))});
        if (end == std::string_view::npos)
            break;
        const size_t eolLength = rest.substr(end, 2) == "\r\n" ? 2 : 1;
        rest.remove_prefix(end + eolLength);
    }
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
    const auto file = load(m_path);
    if (!file)
        return std::string(fallback);
    const auto range = findSection(*file, section);
    if (!range)
        return std::string(fallback);
    const auto index = findKey(*file, *range, key);
    if (!index)
        return std::string(fallback);
    return std::string(unquote(keyValue(file->lines[*index].text)->value));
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
    ParsedFile file = load(m_path).value_or(ParsedFile{});
    const auto range = findSection(file, section);
    if (range) {
        if (const auto index = findKey(file, *range, key)) {
            // Keep the key's own spelling; only the value changes.
            const std::string keyText(keyValue(file.lines[*index].text)->key);
            file.lines[*index].text = keyText + "=" + std::string(value);
        } else {
            // After the section's last non-blank line, as the profile functions do.
            size_t at = range->end;
            while (at > range->header + 1 && trim(file.lines[at - 1].text).empty())
                --at;
            file.lines.insert(file.lines.begin() + ptrdiff_t(at),
                              Line{std::string(key) + "=" + std::string(value)});
        }
    } else {
        file.lines.push_back(Line{"[" + std::string(section) + "]"});
        file.lines.push_back(Line{std::string(key) + "=" + std::string(value)});
        file.endsWithEol = true;
    }

    std::string out;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        out += file.lines[i].text;
        if (i + 1 < file.lines.size() || file.endsWithEol)
            out += file.eol;
    }

    if (file.utf16) {
        QByteArray wide("\xFF\xFE", 2);
        const QString text = iniText(out);
        wide.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        out.assign(wide.constData(), size_t(wide.size()));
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
