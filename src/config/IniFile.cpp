#include "IniFile.h"

#include "ConfigError.h"

#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <optional>
#include <vector>

namespace {

struct Line {
    std::string text; // without its line ending
};

struct ParsedFile {
    std::vector<Line> lines;
    std::string eol = "\n";   // the file's own line ending, kept on writes
    bool endsWithEol = true;  // false when the last line has no line ending
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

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
    const QByteArray bytes = file.readAll();
    ParsedFile parsed;
    if (bytes.contains("\r\n"))
        parsed.eol = "\r\n";
    std::string_view rest(bytes.constData(), size_t(bytes.size()));
    parsed.endsWithEol = rest.empty() || rest.back() == '\n';
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        parsed.lines.push_back(Line{std::string(line)});
        if (nl == std::string_view::npos)
            break;
        rest.remove_prefix(nl + 1);
    }
    return parsed;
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
        throw ConfigError(QStringLiteral("'%1' is not a valid integer value").arg(bytesForMessage(text)));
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
    return parseDecimalInteger(readString(section, key, "0"));
}

void IniFile::writeString(std::string_view section, std::string_view key,
                          std::string_view value) const {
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
