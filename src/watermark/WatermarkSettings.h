#pragma once

#include <QColor>
#include <QString>

// What the watermark is made of: the state of the "Water Mark" dialog's controls, as Mark.ini
// keeps it. The step, font-size and border-size values are kept as the text of their edits:
// they are read as integers only when the watermark is composed (or saved), and a text that is
// not one is an error then. The defaults are the dialog's designed state.
struct WatermarkSettings {
    bool enabled = false; // "Add Water Mark to video"
    int position = 0;     // cell 0..8 of the 3 x 3 grid, row by row
    bool single = true;   // "Single" (else "Tile")
    QString xStep = QStringLiteral("15");
    QString yStep = QStringLiteral("15");

    bool textOn = false;
    QString text;     // may hold line breaks
    QString fontName; // a family of the installed list; empty: none chosen
    QString fontSize = QStringLiteral("0");
    int fontStyle = 0; // bold 1 + italic 2 + underline 4
    int alignment = 0; // 0 none chosen, 1 left, 2 centre, 3 right
    QColor textColor = Qt::black;
    int textOpacity = 100; // percent

    bool imageOn = false;
    QString imageFile;      // empty: the built-in picture
    int imageSize = 100;    // percent, 10..300
    int textPlacement = 0;  // where the text stands: 0 Left, 1 Top, 2 Right, 3 Bottom
    int imageOpacity = 100; // percent; also the whole watermark's in tiles and recordings

    bool frameOn = false;
    QString borderSize = QStringLiteral("0");
    QColor borderColor = Qt::black;
    QColor background = Qt::white;
    int frameOpacity = 50; // percent

    bool operator==(const WatermarkSettings &) const = default;
};

// The limits every number of the watermark is held to, whatever Mark.ini or a pasted text says:
// the dialog's up-down ranges for the sizes; the steps are taken beyond their up-down range as
// typed, but no farther than a million pixels, where the watermark is off any canvas and the
// position arithmetic cannot overflow.
namespace WatermarkLimits {
inline constexpr int MaxFontSize = 100, MaxBorderSize = 100, StepReach = 1000000;
} // namespace WatermarkLimits

// What a first text is drawn with when the file has no font yet.
namespace WatermarkDefaults {
inline constexpr int FontSize = 28;
} // namespace WatermarkDefaults

namespace FontStyleBits {
inline constexpr int Bold = 1, Italic = 2, Underline = 4;
}
