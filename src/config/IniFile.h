#pragma once

#include <QString>
#include <string>
#include <string_view>

// A settings file read and written in the style of the Windows profile functions, so the
// files stay interchangeable with the ones users carry over:
//  - every call opens the file, reads or writes one key and closes it; the parse of a file is
//    kept while its bytes stay the same, so reading every key costs a read and a compare of
//    the bytes each, not a parse of the whole file each;
//  - only regular files are opened, and without waiting (a FIFO never blocks the caller); a
//    file that is not one, or is larger than MaxFileSize, reads as missing and is never
//    written over (problem() tells why);
//  - section and key names match without regard to ASCII letter case;
//  - values are taken without surrounding blanks (and one pair of enclosing quotes);
//  - a write changes only the written key's line; every other line keeps its bytes and order;
//  - values are bytes: 0x80..0xFF and one-character values pass unchanged;
//  - CRLF, LF and CR-only files all read; a write keeps the file's own line ending, and a new
//    or empty file gets CR LF;
//  - a UTF-16LE file with its byte-order mark reads as the same file saved in the Windows-1252
//    code page would (text beyond that code page as UTF-8), and a write keeps it UTF-16LE;
//  - no write puts a line break into a file: a value holding one is refused.
// Thread contract: any thread, but two writers of one file must not overlap (the program
// touches its settings files only on the UI thread).
class IniFile {
public:
    // Larger files are not settings files (a device, a log written by mistake) and are refused
    // rather than read into memory.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // The value of section/key, or `fallback` without its trailing blanks when the file, the
    // section or the key is missing (or the file is refused).
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = "0") const;
    // readString with the default "0", converted as a decimal integer; throws ConfigError
    // "'<text>' is not a valid integer value" when the text is not one, with a second line
    // naming the file, the section and the key.
    int readInteger(std::string_view section, std::string_view key) const;
    bool readBool(std::string_view section, std::string_view key) const {
        return readInteger(section, key) != 0;
    }

    // "Unable to read <path>" and the reason when the file is there but refused (not a regular
    // file, too large, not readable); empty when it is readable or missing.
    QString problem() const;

    // Replaces (or adds) the key's value; throws ConfigError "Unable to write to <path>" when
    // the file cannot be written or a name or the value holds CR or LF, and the problem() text
    // when the file is there but refused (the file is then left unchanged). The file is
    // replaced whole or not at all.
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
