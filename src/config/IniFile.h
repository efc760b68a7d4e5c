#pragma once

#include <QString>
#include <string>
#include <string_view>

// A settings file read and written in the style of the Windows profile functions, so the
// files stay interchangeable with the ones users carry over:
//  - every call opens the file, reads or writes one key and closes it; nothing is cached;
//  - section and key names match without regard to ASCII letter case;
//  - values are taken without surrounding blanks (and one pair of enclosing quotes);
//  - a write changes only the written key's line; every other line keeps its bytes and order;
//  - values are bytes: 0x80..0xFF and one-character values pass unchanged;
//  - CRLF, LF and CR-only files all read; a write keeps the file's own line ending;
//  - a UTF-16LE file with its byte-order mark reads, and a write keeps it UTF-16LE;
//  - no write puts a line break into a file: a value holding one is refused.
// Thread contract: any thread, but two writers of one file must not overlap (the program
// touches its settings files only on the UI thread).
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // The value of section/key, or `fallback` when the file, the section or the key is missing.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = "0") const;
    // readString with the default "0", converted as a decimal integer; throws ConfigError
    // "'<text>' is not a valid integer value" when the text is not one, with a second line
    // naming the file, the section and the key.
    int readInteger(std::string_view section, std::string_view key) const;
    bool readBool(std::string_view section, std::string_view key) const {
        return readInteger(section, key) != 0;
    }

    // Replaces (or adds) the key's value; throws ConfigError "Unable to write to <path>" when
    // the file cannot be written or a name or the value holds CR or LF (the file is then left
    // unchanged). The file is replaced whole or not at all.
    void writeString(std::string_view section, std::string_view key, std::string_view value) const;
    void writeInteger(std::string_view section, std::string_view key, int value) const;
    void writeBool(std::string_view section, std::string_view key, bool value) const {
        writeInteger(section, key, value ? 1 : 0);
    }

private:
    QString m_path;
};

// Converts decimal text ("-12", "+7", "0") to int; throws ConfigError with the conversion
// message for anything else (blanks, hex, overflow, empty text).
int parseDecimalInteger(std::string_view text);

// Settings texts are bytes; paths in them are UTF-8. Bytes that are not UTF-8 come from the
// Windows program and are read in its Windows-1252 code page.
QString iniText(const std::string &bytes);
inline std::string iniBytes(const QString &text) {
    return text.toUtf8().toStdString();
}
