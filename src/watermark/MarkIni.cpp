/*
 * Moves watermark settings between an INI file and WatermarkSettings, with loading and saving
 * using the same sections and keys. Numbers are brought into range on the way in, since the file
 * may hold anything, and the edit texts are held to their limits again on the way out. The text
 * and the font are each stored in two forms, and loading decides which one counts. Both directions
 * need the same font list, because one of the font's forms is an index into it.
 */
#include "MarkIni.h"

#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "IniFile.h"

#include <QFile>
#include <QFontDatabase>
#include <algorithm>

namespace {
int heldStep(int step) {
    return std::clamp(step, -WatermarkLimits::StepReach, WatermarkLimits::StepReach);
}

// An edit's text held to [low, high] when it is a number; any other text stays as it is, so
// it is still the conversion error it was when the watermark is composed or saved.
QString heldText(const QString &text, int low, int high) {
    // A number is also rewritten in plain form, so "007" becomes "7", and one too long for an int
    // becomes the limit on its side.
    try {
        return QString::number(heldInteger(text, low, high));
    } catch (const ConfigError &) {
        return text;
    }
}

// A few Windows system colours that panels start with, as the classic scheme has them.
QColor systemColor(int index) {
    switch (index) {
    case 5:  // window
    case 14: // highlight text
        return QColor(255, 255, 255);
    case 15: // button face
        return QColor(240, 240, 240);
    case 16: // button shadow
        return QColor(160, 160, 160);
    case 13: // highlight
        return QColor(0, 120, 215);
    default: // texts, frames and the rest
        return QColor(0, 0, 0);
    }
}

QString oneLine(QString text) {
    // The pair goes first, so a Windows line end becomes one blank and not two. Loading compares
    // against this same flattening, so a change here affects which stored text is accepted.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}
} // namespace

QColor colorFromColorRef(int value) {
    // Unsigned, so that negative values from the file can be masked and shifted by their bits. A
    // top byte of 0x80 or 0xFF marks a system colour whose index is the low byte: 0x8000000F is
    // index 15, the button face grey. Otherwise red is the lowest byte, so 255 is pure red.
    const auto v = uint32_t(value);
    if ((v & 0xFF000000u) == 0x80000000u || (v & 0xFF000000u) == 0xFF000000u)
        return systemColor(int(v & 0xFF));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Alpha is dropped, and a system colour is not restored: 0x8000000F loads as grey 240 and is saved
// as 0xF0F0F0.
int colorRefFromColor(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

std::string escapeTextLines(const QString &text) {
    QString out;
    for (const QChar ch : text) {
        // Backslashes are doubled so that a backslash and an "n" typed by the user do not come
        // back as a line break.
        if (ch == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += ch;
    }
    return iniBytes(out);
}

QString unescapeTextLines(const std::string &value) {
    const QString in = iniText(value);
    QString out;
    // One pass from left to right, each escape consumed whole: separate replacements would misread
    // a doubled backslash followed by "n". A lone backslash at the end is kept, and an unknown
    // escape yields just its second character.
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != QLatin1Char('\\') || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const QChar next = in[++i];
        out += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
               : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                          : next;
    }
    return out;
}

// Positions in this sorted list are what the "FontName" key stores, so installing or removing a
// font can shift them; the family name is stored beside the index.
QStringList installedFontFamilies() {
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    families.sort();
    return families;
}

void loadMarkIni(const IniFile &ini, WatermarkSettings &s, const QStringList &fonts) {
    const auto integer = [&](const char *section, const char *key) {
        return ini.readInteger(section, key);
    };
    s.enabled = integer("Other", "WaterMark") != 0;
    // A value outside the range leaves what `s` already holds. Style, alignment and placement
    // below work the same way, while sizes and opacities are clamped.
    const int position = integer("Position", "Position");
    if (position >= 0 && position <= 8)
        s.position = position;
    s.single = integer("Position", "Single") != 0;
    s.xStep = QString::number(heldStep(integer("Position", "X")));
    s.yStep = QString::number(heldStep(integer("Position", "Y")));

    s.textOn = integer("Text", "Enabled") != 0;
    s.text = iniText(ini.readString("Text", "Text"));
    // Our escaped form, when it still belongs to this text (an older program may have
    // rewritten "Text" since).
    const std::string lines = ini.readString("Text", "TextLines", "\n");
    // The default stands for a missing key: escaping never leaves a raw newline in the value, so
    // even an empty stored text is told apart from none.
    if (lines != "\n") {
        const QString full = unescapeTextLines(lines);
        // For example, lines "a" and "b" are stored flat as "a b". If "Text" now reads "a c", the
        // flattened lines no longer match and "a c" stays.
        if (oneLine(full) == s.text)
            s.text = full;
    }
    const int fontIndex = integer("Text", "FontName");
    s.fontName = fontIndex >= 0 && fontIndex < fonts.size() ? fonts[fontIndex] : QString();
    // The family name wins over the index when it is among `fonts`; the index counts only when the
    // name is empty or not in the list.
    const QString family = iniText(ini.readString("Text", "FontFamily", ""));
    if (!family.isEmpty() && fonts.contains(family))
        s.fontName = family;
    s.fontSize =
        QString::number(std::clamp(integer("Text", "FontSize"), 0, WatermarkLimits::MaxFontSize));
    const int style = integer("Text", "FontStyle");
    if (style >= 0 && style <= 7)
        s.fontStyle = style;
    const int align = integer("Text", "FontAlign");
    if (align >= 1 && align <= 3)
        s.alignment = align;
    s.textColor = colorFromColorRef(integer("Text", "FontColor"));
    s.textOpacity = std::clamp(integer("Text", "Opacity"), 0, 100);

    s.imageOn = integer("Image", "Enabled") != 0;
    s.imageFile = iniText(ini.readString("Image", "FileName"));
    s.imageSize = std::clamp(integer("Image", "Size"), 10, 300);
    const int placement = integer("Image", "Position");
    if (placement >= 0 && placement <= 3)
        s.textPlacement = placement;
    s.imageOpacity = std::clamp(integer("Image", "Opacity"), 0, 100);

    s.frameOn = integer("Frame", "Enabled") != 0;
    // Read as text, unlike the font size, so that an entry that is no number reaches the settings
    // unchanged.
    s.borderSize =
        heldText(iniText(ini.readString("Frame", "BorderSize")), 0, WatermarkLimits::MaxBorderSize);
    s.borderColor = colorFromColorRef(integer("Frame", "BorderColor"));
    s.background = colorFromColorRef(integer("Frame", "Background"));
    s.frameOpacity = std::clamp(integer("Frame", "Opacity"), 0, 100);
}

void saveMarkIni(const IniFile &ini, const WatermarkSettings &s, const QStringList &fonts) {
    ini.writeBool("Other", "WaterMark", s.enabled);
    ini.writeInteger("Position", "Position", s.position);
    ini.writeBool("Position", "Single", s.single);
    // A ConfigError for a step, font size or border size that is not an integer passes on to the
    // caller.
    ini.writeInteger("Position", "X",
                     heldInteger(s.xStep, -WatermarkLimits::StepReach, WatermarkLimits::StepReach));
    ini.writeInteger("Position", "Y",
                     heldInteger(s.yStep, -WatermarkLimits::StepReach, WatermarkLimits::StepReach));

    ini.writeBool("Text", "Enabled", s.textOn);
    ini.writeString("Text", "Text", iniBytes(oneLine(s.text)));
    ini.writeString("Text", "TextLines", escapeTextLines(s.text));
    ini.writeInteger("Text", "FontName",
                     s.fontName.isEmpty() ? -1 : int(fonts.indexOf(s.fontName)));
    ini.writeString("Text", "FontFamily", iniBytes(s.fontName));
    ini.writeInteger("Text", "FontSize", heldInteger(s.fontSize, 0, WatermarkLimits::MaxFontSize));
    ini.writeInteger("Text", "FontStyle", s.fontStyle & 7);
    // Any other alignment is written as 0, which loading ignores, keeping the value it started
    // with.
    ini.writeInteger("Text", "FontAlign",
                     s.alignment == 3   ? 3
                     : s.alignment == 2 ? 2
                     : s.alignment == 1 ? 1
                                        : 0);
    ini.writeInteger("Text", "FontColor", colorRefFromColor(s.textColor));
    ini.writeInteger("Text", "Opacity", s.textOpacity);

    ini.writeBool("Image", "Enabled", s.imageOn);
    ini.writeString("Image", "FileName", iniBytes(s.imageFile));
    ini.writeInteger("Image", "Size", s.imageSize);
    ini.writeInteger("Image", "Position", s.textPlacement);
    ini.writeInteger("Image", "Opacity", s.imageOpacity);

    ini.writeBool("Frame", "Enabled", s.frameOn);
    ini.writeInteger("Frame", "BorderSize",
                     heldInteger(s.borderSize, 0, WatermarkLimits::MaxBorderSize));
    ini.writeInteger("Frame", "BorderColor", colorRefFromColor(s.borderColor));
    ini.writeInteger("Frame", "Background", colorRefFromColor(s.background));
    ini.writeInteger("Frame", "Opacity", s.frameOpacity);
}

void writeFirstMarkIni(const QString &path) {
    // An existing file is left untouched, so the defaults never overwrite saved settings.
    if (QFile::exists(path))
        return;
    // No font is known yet: the font stays "none chosen" (index -1).
    saveMarkIni(IniFile(path), WatermarkSettings{}, {});
}
