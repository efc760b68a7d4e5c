// A recording with the watermark on, through the controller's Record as the program runs it:
// the watermark composed from Mark.ini, laid over every frame, the file decoded with FFmpeg.
#include "WatermarkRecording.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "MarkIni.h"
#include "RecordingHarness.h"
#include "RecordingVideoProbe.h"
#include "WatermarkLayer.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Records a 640 x 480 area over a dark window with a watermark composed from a settings file, then
// judges the video by its pixels. The two picture tests save the settings, install hooks that
// compose the watermark when Record is triggered, and stop after about a second and a half. They
// pick their sample points from the composed PNG itself, so the points fit whatever font drew the
// text, and then look those points up in the decoded frames. The last test makes composing fail
// and checks that no recording comes of it.
const QColor Dark(25, 25, 35);
// A dark desktop under the recorded area; smaller than the screen, so the window manager does
// not raise it as a full-screen window.
class DarkBackdrop : public QWidget {
public:
    DarkBackdrop() : QWidget(nullptr, Qt::FramelessWindowHint) { setGeometry(0, 0, 1600, 1000); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Dark); }
};

// Every pixel of the square of radius `r` around (x, y) has exactly alpha `a`.
bool alphaAround(const QImage &png, int x, int y, int r, int a) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QPoint p(x + dx, y + dy);
            // The bounds test comes first because QImage::pixel needs a point inside the image; a
            // square that sticks out counts as no match. With r = 2 all 25 pixels have to agree.
            if (!png.rect().contains(p) || qAlpha(png.pixel(p)) != a)
                return false;
        }
    return true;
}

} // namespace

TEST(WatermarkRecording, WhiteTextShowsAndTheTransparentPartsShowTheScreen) {
    ASSERT_TRUE(engineCanRecord()) << "the capture engine cannot record on this desktop";
    RecordingHarness h;
    MessageBoxCatcher boxes;
    DarkBackdrop backdrop;
    backdrop.show();
    // Recording must not begin before the backdrop stands at its place, or the clear points would
    // be compared with something else on the screen.
    ASSERT_TRUE(waitFor([&] { return xGeometry(backdrop.winId()) == backdrop.geometry(); }));

    // White bold text in the centre, fully opaque: exactly what the colour key used to eat.
    const QString markIni = h.dirs.dataFile("Mark.ini");
    WatermarkSettings s;
    s.enabled = true;
    s.position = 4;
    s.xStep = s.yStep = QStringLiteral("0");
    s.textOn = true;
    s.text = QStringLiteral("ORVANTA\nWATERMARK");
    s.fontSize = QStringLiteral("40");
    s.fontStyle = FontStyleBits::Bold;
    s.alignment = 2;
    s.textColor = Qt::white;
    // Saved before Record is triggered, because the compose hook reads the settings back from this
    // file.
    saveMarkIni(IniFile(markIni), s, installedFontFamilies());
    RecordingHooks hooks;
    hooks.watermarkEnabled = [] { return true; };
    // The hook holds markIni by reference, so it may be called only while this test's body runs.
    hooks.composeWatermark = [&](const QString &png, const QSize &size) {
        composeRecordingWatermark(markIni, png, size);
        return true;
    };
    h.controller->setHooks(hooks);

    h.tools->ResetSize();
    h.tools->show();
    ASSERT_TRUE(waitFor([&] { return h.tools->isVisible(); }));
    pump(300);
    h.record.trigger();
    ASSERT_TRUE(h.controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h.controller->recordingFile();
    pump(1500);
    h.stop.trigger();

    const QImage png(h.dirs.dataFile("imagetmp.png"));
    ASSERT_EQ(png.size(), QSize(640, 480));
    ASSERT_TRUE(png.hasAlphaChannel());
    // Points well inside the glyphs, and points well away from them.
    std::vector<QPoint> text, clear;
    // The grid runs to 634 across and 474 down, so the widest square tried, 4 pixels each way,
    // ends at 638 and 478 and stays inside the image.
    for (int y = 4; y < 476; y += 2)
        for (int x = 4; x < 636; x += 2) {
            // A fully opaque 5 x 5 square keeps a text point off the soft glyph edges, where white
            // and dark mix. Clear points need 9 x 9 empty pixels and are taken only at multiples
            // of 16, at most 39 x 29 = 1131 of them, which limits the work per frame.
            if (alphaAround(png, x, y, 2, 255))
                text.emplace_back(x, y);
            else if ((x % 16 == 0) && (y % 16 == 0) && alphaAround(png, x, y, 4, 0))
                clear.emplace_back(x, y);
        }
    // With no points to look at, the error counts below would stay 0 and prove nothing.
    ASSERT_GT(text.size(), 20u);
    ASSERT_GT(clear.size(), 200u);

    // The counts add up over frames and points, so one bad pixel in one frame fails the test.
    int frames = 0, whiteMissing = 0, screenChanged = 0;
    const RecordingVideoInfo info = probeRecording(file, [&](const QImage &img) {
        ++frames;
        for (const QPoint &p : text)
            whiteMissing += qGray(img.pixel(p)) < 190;
        for (const QPoint &p : clear) {
            const QRgb c = img.pixel(p);
            // Each channel may be off by 24: red 25 passes from 1 to 49, blue 35 from 11 to 59.
            screenChanged += std::abs(qRed(c) - Dark.red()) > 24 ||
                             std::abs(qGreen(c) - Dark.green()) > 24 ||
                             std::abs(qBlue(c) - Dark.blue()) > 24;
        }
    });
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(QSize(info.width, info.height), QSize(640, 480));
    // Guards the two zero checks below, which would also hold if no frame had been decoded.
    EXPECT_GT(frames, 5);
    EXPECT_EQ(whiteMissing, 0) << "of " << text.size() << " text points in " << frames;
    EXPECT_EQ(screenChanged, 0) << "of " << clear.size() << " clear points in " << frames;
}

TEST(WatermarkRecording, ATextAloneIsRecordedAtTheTextOpacityThePreviewShows) {
    // White text at 50 % with the picture off (its hidden slider at 100 %): over the dark
    // screen the glyphs are half white in the file, as in the preview.
    ASSERT_TRUE(engineCanRecord()) << "the capture engine cannot record on this desktop";
    RecordingHarness h;
    MessageBoxCatcher boxes;
    DarkBackdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(waitFor([&] { return xGeometry(backdrop.winId()) == backdrop.geometry(); }));
    const QString markIni = h.dirs.dataFile("Mark.ini");
    WatermarkSettings s;
    s.enabled = true;
    s.position = 4;
    s.xStep = s.yStep = QStringLiteral("0");
    s.textOn = true;
    s.text = QStringLiteral("ORVANTA");
    s.fontSize = QStringLiteral("60");
    s.fontStyle = FontStyleBits::Bold;
    s.textColor = Qt::white;
    s.textOpacity = 50;
    // Must have no effect while the picture is off: applied to the text, it would make the glyphs
    // fully opaque, and the search for half-opaque points below would find too few.
    s.imageOpacity = 100;
    saveMarkIni(IniFile(markIni), s, installedFontFamilies());
    RecordingHooks hooks;
    hooks.watermarkEnabled = [] { return true; };
    hooks.composeWatermark = [&](const QString &png, const QSize &size) {
        composeRecordingWatermark(markIni, png, size);
        return true;
    };
    h.controller->setHooks(hooks);
    h.tools->ResetSize();
    h.tools->show();
    ASSERT_TRUE(waitFor([&] { return h.tools->isVisible(); }));
    pump(300);
    h.record.trigger();
    ASSERT_TRUE(h.controller->isRecordingInProgress()) << boxes.texts.join("|").toStdString();
    const QString file = h.controller->recordingFile();
    pump(1500);
    h.stop.trigger();

    const QImage png(h.dirs.dataFile("imagetmp.png"));
    ASSERT_EQ(png.size(), QSize(640, 480));
    std::vector<QPoint> text;
    // Glyph interiors are found by the exact alpha that 50 % turns into; the softer edge pixels
    // have other values and drop out.
    for (int y = 4; y < 476; y += 2)
        for (int x = 4; x < 636; x += 2)
            if (alphaAround(png, x, y, 2, layerOpacity(50)))
                text.emplace_back(x, y);
    ASSERT_GT(text.size(), 20u);
    // dark (25..35) and white at 127/255: about 140
    int frames = 0, outside = 0;
    const RecordingVideoInfo info = probeRecording(file, [&](const QImage &img) {
        ++frames;
        for (const QPoint &p : text) {
            const int grey = qGray(img.pixel(p));
            // Red 25 blends to 25 x 128/255 + 127, about 140, and blue 35 to about 145. The band
            // from 110 to 175 leaves room for encoding, yet shuts out missing text (about 26) and
            // fully opaque text (255).
            outside += grey < 110 || grey > 175;
        }
    });
    ASSERT_TRUE(info.opened);
    EXPECT_GT(frames, 5);
    EXPECT_EQ(outside, 0) << "of " << text.size() << " text points in " << frames;
}

TEST(WatermarkRecording, AComposeErrorEndsRecordBeforeTheRecordingStarts) {
    ASSERT_TRUE(engineCanRecord());
    RecordingHarness h;
    MessageBoxCatcher boxes;
    const QString markIni = h.dirs.dataFile("Mark.ini");
    // A value with a unit where a plain integer is expected; this is what makes composing throw.
    IniFile(markIni).writeString("Frame", "BorderSize", "4px");
    IniFile(markIni).writeString("Frame", "Enabled", "1");
    IniFile(markIni).writeString("Text", "Enabled", "1");
    QString shown;
    RecordingHooks hooks;
    hooks.watermarkEnabled = [] { return true; };
    hooks.composeWatermark = [&](const QString &png, const QSize &size) {
        // The exception ends inside the hook: the controller learns of the failure from the false
        // alone, and the message is kept in shown for the check below.
        try {
            composeRecordingWatermark(markIni, png, size);
            return true;
        } catch (const ConfigError &e) {
            shown = e.message();
            return false;
        }
    };
    h.controller->setHooks(hooks);
    h.tools->ResetSize();
    h.tools->show();
    ASSERT_TRUE(waitFor([&] { return h.tools->isVisible(); }));
    h.record.trigger();
    // Checked without waiting: by the time trigger() returns, composing must have failed and the
    // controller must be idle again, with Record ready for another try.
    EXPECT_EQ(shown, "'4px' is not a valid integer value");
    EXPECT_EQ(h.controller->state(), RecordingController::State::Idle);
    EXPECT_TRUE(h.record.isEnabled());
    EXPECT_FALSE(QFile::exists(h.controller->recordingFile()));
}
