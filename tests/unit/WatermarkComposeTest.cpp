// The watermark compositor: the compositing rule, the geometry rules, and whole compositions
// checked pixel by pixel on small canvases.
#include "ComposeWatermark.h"
#include "ConfigError.h"
#include "WatermarkLayer.h"
#include "WatermarkPictures.h"
#include "WatermarkPng.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px &) const = default;
};
Px px(const QImage &image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}
void PrintTo(const Px &p, std::ostream *os) {
    *os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// The smallest rectangle holding every pixel whose alpha is not 0.
QRect alphaBox(const QImage &image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A recording canvas as Record gives it: white.
QImage whiteCanvas(int w, int h) {
    return filled(QSize(w, h), 0xFFFFFFFF);
}

WatermarkSettings imageOnly(int cell, int sx, int sy) {
    WatermarkSettings s;
    s.imageOn = true;
    s.position = cell;
    s.xStep = QString::number(sx);
    s.yStep = QString::number(sy);
    return s;
}

} // namespace

TEST(WatermarkCompose, CompositingRuleInExactIntegers) {
    struct Case {
        QRgb source;
        int opacity;
        QRgb destination;
        Px expected;
    };
    const Case cases[] = {
        {qRgba(255, 0, 0, 255), 255, qRgba(0, 0, 255, 255), {255, 0, 0, 255}}, // opaque wins
        {qRgba(255, 0, 0, 255), 127, qRgba(9, 9, 9, 0), {255, 0, 0, 127}},     // over nothing
        {qRgba(0, 0, 255, 255), 127, qRgba(255, 255, 255, 255), {128, 128, 255, 255}},
        {qRgba(0, 0, 255, 90), 127, qRgba(255, 255, 255, 255), {165, 165, 255, 255}}, // min(90,127)
        {qRgba(200, 100, 0, 100), 255, qRgba(0, 0, 200, 100), {124, 62, 76, 161}},
        {qRgba(10, 20, 30, 0), 255, qRgba(1, 2, 3, 0), {10, 20, 30, 0}}, // source's colour
        {qRgba(10, 20, 30, 0), 255, qRgba(1, 2, 3, 77), {1, 2, 3, 77}},  // nothing changes
        {qRgba(10, 20, 30, 200), 0, qRgba(1, 2, 3, 77), {1, 2, 3, 77}},  // opacity 0
    };
    for (const Case &c : cases) {
        const QRgb r = compositePixel(c.source, c.opacity, c.destination);
        EXPECT_EQ((Px{qRed(r), qGreen(r), qBlue(r), qAlpha(r)}), c.expected)
            << std::hex << c.source << " op " << std::dec << c.opacity << " over " << std::hex
            << c.destination;
    }
    EXPECT_EQ(layerOpacity(100), 255);
    EXPECT_EQ(layerOpacity(50), 127);
    EXPECT_EQ(layerOpacity(0), 0);
}

TEST(WatermarkCompose, MergeCoversTheUnionAndKeepsEachOpacity) {
    WatermarkLayer lower{filled(QSize(2, 2), qRgba(0, 0, 255, 255)), 0, 0, 127};
    WatermarkLayer upper{filled(QSize(2, 1), qRgba(255, 0, 0, 255)), 1, -1, 255};
    const WatermarkLayer m = mergeLayers(lower, upper);
    EXPECT_EQ(m.rect(), QRect(0, -1, 3, 3));
    EXPECT_EQ(m.opacity, 255);
    EXPECT_EQ(px(m.image, 0, 0), (Px{0, 0, 0, 0}));     // neither layer
    EXPECT_EQ(px(m.image, 1, 0), (Px{255, 0, 0, 255})); // upper only
    EXPECT_EQ(px(m.image, 0, 1), (Px{0, 0, 255, 127})); // lower at its opacity
    EXPECT_EQ(px(m.image, 2, 2), (Px{0, 0, 0, 0}));
}

TEST(WatermarkCompose, GeometryRules) {
    // the nine cells of a 101 x 51 watermark on 1280 x 720, steps 15 and -7
    const QPoint plus[9] = {{15, 15},    {604, 15}, {1164, 15}, {15, 349},  {604, 349},
                            {1164, 319}, {15, 654}, {604, 654}, {1164, 654}};
    const QPoint minus[9] = {{-7, -7},    {582, -7}, {1186, -7}, {-7, 327},  {582, 327},
                             {1186, 341}, {-7, 676}, {582, 676}, {1186, 676}};
    for (int cell = 0; cell < 9; ++cell) {
        EXPECT_EQ(watermarkCellPosition(cell, 1280, 720, 101, 51, 15, 15), plus[cell]) << cell;
        EXPECT_EQ(watermarkCellPosition(cell, 1280, 720, 101, 51, -7, -7), minus[cell]) << cell;
    }
    // halving truncates toward zero when the watermark is larger than the canvas
    EXPECT_EQ(watermarkCellPosition(4, 50, 20, 101, 51, 0, 0), QPoint(-25, -15));

    const int starts[][3] = {{0, 100, -100},  {15, 100, -85},  {-100, 100, -100}, {-101, 100, 0},
                             {250, 100, -50}, {-30, 100, -30}, {0, 50, -50}};
    for (const auto &t : starts)
        EXPECT_EQ(tileStart(t[0], t[1]), t[2]) << t[0] << " " << t[1];

    // text 30 x 10 beside a 20 x 41 picture: placement, then where the picture goes
    const QPoint beside[4] = {{30, -15}, {5, 10}, {-20, -15}, {5, -41}};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(pictureBesideText(p, QSize(30, 10), QSize(20, 41)), beside[p]) << p;

    const int sizes[][5] = {{330, 50, 10, 33, 5},
                            {330, 50, 100, 330, 50},
                            {330, 50, 300, 990, 150},
                            {7, 3, 50, 3, 1},
                            {10, 1, 10, 1, 1}};
    for (const auto &t : sizes)
        EXPECT_EQ(scaledPictureSize(QSize(t[0], t[1]), t[2]), QSize(t[3], t[4])) << t[2];

    const int outline[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}};
    for (const auto &t : outline)
        EXPECT_EQ(frameOutlineInside(t[0]), t[1]) << t[0];
}

TEST(WatermarkCompose, BilinearResamplingOfColourAndAlpha) {
    QImage two(2, 1, QImage::Format_ARGB32);
    two.setPixel(0, 0, qRgba(0, 0, 0, 0));
    two.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QImage four = resampleBilinear(two, 4, 1);
    const Px expected[4] = {
        {0, 0, 0, 0}, {64, 64, 64, 64}, {191, 191, 191, 191}, {255, 255, 255, 255}};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px(four, x, 0), expected[x]) << x;
    EXPECT_EQ(resampleBilinear(two, 2, 1), two.convertToFormat(QImage::Format_ARGB32));
    // the built-in picture at 10 percent
    WatermarkSettings s = imageOnly(0, 0, 0);
    s.imageSize = 10;
    EXPECT_EQ(composeWatermarkContent(s, logoPicture(), QSize(100, 100)).image.size(),
              QSize(33, 5));
}

TEST(WatermarkCompose, PictureInEachCellWithPositiveAndNegativeSteps) {
    QImage picture = filled(QSize(4, 2), qRgba(0, 200, 0, 255));
    picture.setPixel(0, 0, qRgba(200, 0, 0, 255)); // marks the corner
    const QPoint plus[9] = {{3, 2},   {21, 2}, {33, 2},  {3, 16}, {21, 16},
                            {33, 12}, {3, 26}, {21, 26}, {33, 26}};
    const QPoint minus[9] = {{-1, -1}, {17, -1}, {37, -1}, {-1, 13}, {17, 13},
                             {37, 15}, {-1, 29}, {17, 29}, {37, 29}};
    for (int cell = 0; cell < 9; ++cell) {
        for (const auto &[steps, at] :
             {std::pair{QPoint(3, 2), plus[cell]}, std::pair{QPoint(-1, -1), minus[cell]}}) {
            const QImage out = ComposeWatermark(imageOnly(cell, steps.x(), steps.y()),
                                                whiteCanvas(40, 30), picture, false);
            ASSERT_EQ(out.size(), QSize(40, 30));
            EXPECT_EQ(alphaBox(out), QRect(at, QSize(4, 2)) & out.rect())
                << "cell " << cell << " steps " << steps.x();
            if (out.rect().contains(at)) {
                EXPECT_EQ(px(out, at.x(), at.y()), (Px{200, 0, 0, 255})) << cell;
            }
        }
    }
}

TEST(WatermarkCompose, CellsAreMeasuredFromTheCanvasNotTheRecordedFrame) {
    // a 643 x 483 capture rectangle records 640 x 480: cell 8 with steps 0 ends 3 pixels beyond
    const QImage picture = filled(QSize(4, 2), qRgba(0, 200, 0, 255));
    const QImage out = ComposeWatermark(imageOnly(8, 0, 0), whiteCanvas(643, 483), picture, false);
    EXPECT_EQ(alphaBox(out), QRect(QPoint(639, 481), QPoint(642, 482)));
}

TEST(WatermarkCompose, TilingStartsOneTileOutsideAndShiftsWithTheSteps) {
    // 100 x 50 content, its top-left pixel red, on 1280 x 720: columns -100, 0, ..., 1200 and
    // rows -50, 0, ..., 700; with steps of 15 the pattern is shifted, not inset.
    QImage picture = filled(QSize(100, 50), qRgba(0, 0, 200, 255));
    picture.setPixel(0, 0, qRgba(200, 0, 0, 255));
    for (const int step : {0, 15}) {
        WatermarkSettings s = imageOnly(0, step, step);
        s.single = false;
        s.imageOpacity = 50;
        const QImage out = ComposeWatermark(s, whiteCanvas(1280, 720), picture, false);
        int red = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Px p = px(out, x, y);
                const bool onGrid = (x - step) % 100 == 0 && (y - step) % 50 == 0;
                red += p.r == 200;
                const Px expected = onGrid ? Px{200, 0, 0, 127} : Px{0, 0, 200, 127};
                ASSERT_EQ(p, expected) << x << "," << y << " step " << step;
            }
        EXPECT_EQ(red, 13 * 15) << step;
    }
}

TEST(WatermarkCompose, FrameWithBorderZeroAndFour) {
    const QImage green = filled(QSize(6, 4), qRgba(0, 255, 0, 255));
    struct Probe {
        int x, y;
        Px colour;
    };
    const Px red{255, 0, 0, 255}, blue{0, 0, 255, 255}, in{0, 255, 0, 255};
    struct Case {
        int border;
        QSize frame;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {0,
         {16, 14},
         {{0, 0, red},
          {1, 1, blue},
          {15, 13, red},
          {14, 12, blue},
          {5, 5, in},
          {10, 8, in},
          {11, 5, blue},
          {4, 5, blue}}},
        {4,
         {24, 22},
         {{0, 0, red},
          {1, 1, red},
          {2, 2, blue},
          {23, 21, red},
          {22, 20, red},
          {21, 19, blue},
          {9, 9, in},
          {8, 8, blue},
          {14, 12, in},
          {15, 13, blue}}},
    };
    for (const Case &c : cases) {
        WatermarkSettings s = imageOnly(0, 0, 0);
        s.frameOn = true;
        s.borderSize = QString::number(c.border);
        s.borderColor = Qt::red;
        s.background = Qt::blue;
        s.frameOpacity = 100;
        const QImage out = ComposeWatermark(s, whiteCanvas(40, 40), green, false);
        EXPECT_EQ(alphaBox(out), QRect(QPoint(0, 0), c.frame)) << c.border;
        for (const Probe &p : c.probes)
            EXPECT_EQ(px(out, p.x, p.y), p.colour)
                << "border " << c.border << " at " << p.x << "," << p.y;
    }
}

TEST(WatermarkCompose, OpacitiesInRecordingAndPreview) {
    const QImage green = filled(QSize(6, 4), qRgba(0, 255, 0, 255));
    WatermarkSettings s = imageOnly(0, 0, 0);
    s.frameOn = true;
    s.borderColor = Qt::red;
    s.background = Qt::blue;
    s.frameOpacity = 50;
    s.imageOpacity = 50;
    // recording: the frame at 127, the picture at 127 over it, as the preview shows them (the
    // image opacity is not laid over the frame once more)
    const QImage rec = ComposeWatermark(s, whiteCanvas(40, 40), green, false);
    EXPECT_EQ(px(rec, 0, 0), (Px{255, 0, 0, 127}));
    EXPECT_EQ(px(rec, 1, 1), (Px{0, 0, 255, 127}));
    EXPECT_EQ(px(rec, 5, 5), (Px{0, 170, 85, 191}));
    EXPECT_EQ(px(rec, 30, 30).a, 0);
    // the recording laid over the grey video is the preview over grey
    QImage video = filled(QSize(40, 40), qRgb(100, 100, 100));
    compositeInto(video, rec, QPoint(0, 0), 255);
    EXPECT_EQ(px(video, 1, 1), (Px{50, 50, 177, 255}));
    EXPECT_EQ(px(video, 5, 5), (Px{25, 152, 89, 255}));
    // preview over grey: the frame at 127 over the picture; the content (merged) at its own 255
    const QImage grey = filled(QSize(40, 40), qRgb(100, 100, 100));
    const QImage pre = ComposeWatermark(s, grey, green, true);
    ASSERT_EQ(pre.size(), QSize(40, 40));
    EXPECT_EQ(px(pre, 1, 1), (Px{50, 50, 177, 255}));
    EXPECT_EQ(px(pre, 5, 5), (Px{25, 152, 89, 255}));
    EXPECT_EQ(px(pre, 30, 30), (Px{100, 100, 100, 255}));
    // a single watermark reaching beyond the preview's picture enlarges it
    s.xStep = QStringLiteral("-5");
    const QImage grown = ComposeWatermark(s, grey, green, true, QColor(1, 2, 3));
    EXPECT_EQ(grown.size(), QSize(45, 40));
    EXPECT_EQ(px(grown, 0, 20), (Px{1, 2, 3, 255}));
    EXPECT_EQ(px(grown, 5, 20), (Px{100, 100, 100, 255}));
}

TEST(WatermarkCompose, TextIsCutToItsGlyphsAndStandsBesideThePicture) {
    WatermarkSettings s;
    s.textOn = true;
    s.text = QStringLiteral("Wm");
    s.fontSize = QStringLiteral("14");
    s.textColor = Qt::red;
    const WatermarkContent text = composeTextLayer(s, 14, QSize(300, 200));
    const QImage &t = text.image;
    ASSERT_FALSE(t.isNull());
    // the layer is the mask's bounding box: every edge holds a drawn pixel
    EXPECT_EQ(alphaBox(t), t.rect());
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (qAlpha(t.pixel(x, y)) == 255) {
                ASSERT_EQ(px(t, x, y), (Px{255, 0, 0, 255})) << x << "," << y;
            }

    // beside a taller green picture: the side, and the centres on one line
    s.imageOn = true;
    const QImage picture = filled(QSize(20, t.height() + 21), qRgba(0, 255, 0, 255));
    for (int placement = 0; placement < 4; ++placement) {
        s.textPlacement = placement;
        const QImage c = composeWatermarkContent(s, picture, QSize(300, 200)).image;
        QRect green, other;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const Px p = px(c, x, y);
                if (p == Px{0, 255, 0, 255})
                    green |= QRect(x, y, 1, 1);
                else if (p.a)
                    other |= QRect(x, y, 1, 1);
            }
        ASSERT_EQ(green.size(), picture.size()) << placement;
        ASSERT_EQ(other.size(), t.size()) << placement;
        EXPECT_EQ(c.rect(), green | other) << placement;
        const int dx = (green.center().x() - other.center().x());
        const int dy = (green.center().y() - other.center().y());
        switch (placement) {
        case 0: // text on the left
            EXPECT_EQ(green.left(), other.right() + 1);
            EXPECT_LE(std::abs(dy), 1);
            break;
        case 1: // on top
            EXPECT_EQ(green.top(), other.bottom() + 1);
            EXPECT_LE(std::abs(dx), 1);
            break;
        case 2: // on the right
            EXPECT_EQ(green.right() + 1, other.left());
            EXPECT_LE(std::abs(dy), 1);
            break;
        case 3: // at the bottom
            EXPECT_EQ(green.bottom() + 1, other.top());
            EXPECT_LE(std::abs(dx), 1);
            break;
        }
    }
}

TEST(WatermarkCompose, TextEdgeCases) {
    WatermarkSettings s;
    s.textOn = true;
    s.textColor = Qt::white;
    s.fontSize = QStringLiteral("20");
    // an empty text becomes one blank: a 1 x 1 transparent layer
    const WatermarkContent blank = composeTextLayer(s, 20, QSize(100, 100));
    EXPECT_EQ(blank.image.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(blank.image.pixel(0, 0)), 0);

    // cell 8, steps 15: the glyphs end 15 pixels from the right and bottom edges
    s.text = QStringLiteral("Orvanta");
    s.position = 8;
    s.imageOpacity = 50;
    const QImage rec = ComposeWatermark(s, whiteCanvas(1280, 720), QImage(), false);
    const QRect box = alphaBox(rec);
    EXPECT_EQ(box.right(), 1280 - 15 - 1);
    EXPECT_EQ(box.bottom(), 720 - 15 - 1);
    // text only: the recording and the preview use the text opacity, whatever the hidden
    // picture's slider says
    s.textOpacity = 40;
    const QImage faint = ComposeWatermark(s, whiteCanvas(1280, 720), QImage(), false);
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            most = std::max(most, qAlpha(faint.pixel(x, y)));
    EXPECT_EQ(most, layerOpacity(40));
    s.textOpacity = 100;
    const QImage black = filled(QSize(1280, 720), qRgb(0, 0, 0));
    const QImage pre = ComposeWatermark(s, black, QImage(), true);
    int brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            brightest = std::max(brightest, qRed(pre.pixel(x, y)));
    EXPECT_EQ(brightest, 255);

    // the text's own line breaks, and breaks at word boundaries within the width
    const int oneLine = composeTextLayer(s, 20, QSize(1280, 720)).image.height();
    s.text = QStringLiteral("Orvanta\nOrvanta");
    EXPECT_GT(composeTextLayer(s, 20, QSize(1280, 720)).image.height(), oneLine * 3 / 2);
    s.text = QStringLiteral("Orvanta Orvanta Orvanta");
    const QImage wrapped = composeTextLayer(s, 20, QSize(150, 720)).image;
    EXPECT_LE(wrapped.width(), 150);
    EXPECT_GT(wrapped.height(), oneLine * 5 / 2);
    // the alignment moves each line within the width
    s.text = QStringLiteral("Orvanta\nO");
    s.alignment = 3; // right
    const QImage right = composeTextLayer(s, 20, QSize(400, 720)).image;
    s.alignment = 1; // left
    const QImage left = composeTextLayer(s, 20, QSize(400, 720)).image;
    EXPECT_EQ(right.size(), left.size());
    // the second line's glyph: at the right end, or at the left
    const auto lastLineRight = [](const QImage &t) {
        int most = -1;
        for (int y = t.height() / 2 + 2; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (qAlpha(t.pixel(x, y)))
                    most = std::max(most, x);
        return most;
    };
    EXPECT_GE(lastLineRight(right), right.width() - 3);
    EXPECT_LT(lastLineRight(left), left.width() / 2);

    // neither text nor picture: a transparent canvas
    s.textOn = false;
    EXPECT_EQ(alphaBox(ComposeWatermark(s, whiteCanvas(50, 40), QImage(), false)), QRect());
}

TEST(WatermarkCompose, AStepThatIsNotAnIntegerIsAConversionError) {
    WatermarkSettings s = imageOnly(0, 0, 0);
    for (QString WatermarkSettings::*field :
         {&WatermarkSettings::xStep, &WatermarkSettings::yStep, &WatermarkSettings::fontSize,
          &WatermarkSettings::borderSize}) {
        WatermarkSettings bad = s;
        bad.*field = QStringLiteral("-");
        try {
            ComposeWatermark(bad, whiteCanvas(10, 10), logoPicture(), true);
            ADD_FAILURE() << "no error";
        } catch (const ConfigError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'-' is not a valid integer value"));
        }
    }
}

TEST(WatermarkCompose, FarOffStepsAndHugeSizesAreBoundedOrAnError) {
    const QImage grey = filled(QSize(40, 30), qRgb(100, 100, 100));
    WatermarkSettings s = imageOnly(0, -2000000000, 0);
    // the preview grows toward a far-off watermark only so far
    const QImage far = ComposeWatermark(s, grey, logoPicture(), true);
    EXPECT_EQ(far.size(), QSize(40 + 2048, 50));
    s.xStep = QStringLiteral("2147483647");
    EXPECT_EQ(alphaBox(ComposeWatermark(s, whiteCanvas(40, 30), logoPicture(), false)), QRect());
    // a picture that would not fit in memory at its size is an error
    s = imageOnly(0, 0, 0);
    s.imageSize = 300;
    const QImage big(QSize(4000, 6000), QImage::Format_ARGB32);
    try {
        ComposeWatermark(s, grey, big, true);
        ADD_FAILURE() << "no error";
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.message(), "The watermark is too large: 12000 x 18000 pixels");
    }
}

TEST(WatermarkCompose, TheRecordingsPictureAndItsPngFile) {
    WatermarkSettings s = imageOnly(4, 3, -2);
    s.single = false;
    s.imageOpacity = 50;
    s.frameOn = true;
    s.borderSize = QStringLiteral("1");
    const QImage viaWhite = ComposeWatermark(s, whiteCanvas(643, 483), logoPicture(), false);
    const QImage direct = composeRecordingPicture(s, QSize(643, 483), logoPicture());
    EXPECT_EQ(direct, viaWhite);
    QBuffer file;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writeWatermarkPng(direct, file));
    QImage back;
    ASSERT_TRUE(back.loadFromData(file.data(), "PNG"));
    EXPECT_TRUE(back.hasAlphaChannel());
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), direct);
}

TEST(WatermarkCompose, BuiltInPictures) {
    const QImage logo = logoPicture();
    EXPECT_EQ(logo.size(), QSize(330, 50));
    EXPECT_TRUE(logo.hasAlphaChannel());
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);     // round corner
    EXPECT_EQ(qAlpha(logo.pixel(25, 25)), 255); // the dot
    EXPECT_EQ(previewSamplePicture().size(), QSize(320, 240));
}

TEST(WatermarkCompose, NumbersFromAFileOrAPasteAreHeldToTheirLimits) {
    // A frame around a text with the largest, a negative and an endless border size: the frame
    // is as wide as with the size's limit; never an overflowing picture size.
    const QImage green = filled(QSize(6, 4), qRgba(0, 255, 0, 255));
    WatermarkSettings s = imageOnly(0, 0, 0);
    s.textOn = true;
    s.text = QStringLiteral("Wm");
    s.frameOn = true;
    s.frameOpacity = 100;
    const auto frameWith = [&](const QString &border) {
        WatermarkSettings t = s;
        t.borderSize = border;
        return alphaBox(composeRecordingPicture(t, QSize(800, 600), green)).size();
    };
    const QSize at100 = frameWith(QStringLiteral("100"));
    const QSize at0 = frameWith(QStringLiteral("0"));
    EXPECT_EQ(at100 - at0, QSize(200, 200));
    for (const char *border : {"2147483647", "99999999999999999999", "+2147483647"})
        EXPECT_EQ(frameWith(QString::fromLatin1(border)), at100) << border;
    for (const char *border : {"-1", "-2147483648", "-99999999999999999999"})
        EXPECT_EQ(frameWith(QString::fromLatin1(border)), at0) << border;
    // the font size likewise
    s.frameOn = false;
    s.fontSize = QStringLiteral("2147483647");
    const QSize huge =
        composeTextLayer(s, readWatermarkNumbers(s).fontSize, QSize(4000, 3000)).image.size();
    EXPECT_EQ(huge, composeTextLayer(s, 100, QSize(4000, 3000)).image.size());
    // and the steps: beyond any canvas, nothing is drawn
    s.xStep = QStringLiteral("-99999999999");
    EXPECT_EQ(alphaBox(composeRecordingPicture(s, QSize(300, 200), green)), QRect());
    // a picture millions of pixels wide at 300 % is a size, not an overflow
    EXPECT_EQ(scaledPictureSize(QSize(20000000, 2), 300), QSize(60000000, 6));
    // a text that is no number stays the conversion error
    s.borderSize = QStringLiteral("12a");
    s.frameOn = true;
    EXPECT_THROW(composeRecordingPicture(s, QSize(300, 200), green), ConfigError);
}

TEST(WatermarkCompose, TheAreaPreviewShowsWhatTheRecordingCarries) {
    // A text that the 320 pixels of the sample picture would wrap stays on one line on a
    // 1280 x 720 area, and its picture is the recording's, made a quarter as large.
    WatermarkSettings s;
    s.textOn = true;
    s.text = QStringLiteral("Orvanta Capturo recorded this video");
    s.fontSize = QStringLiteral("20");
    s.textColor = Qt::white;
    s.position = 4;
    const QImage black = filled(QSize(320, 240), qRgb(0, 0, 0));
    const WatermarkPreview p =
        composeAreaPreview(s, black, QImage(), QSize(1280, 720), QSize(320, 240));
    EXPECT_EQ(p.image.size(), QSize(320, 180));
    EXPECT_FALSE(p.cutOff());
    const QImage rec = composeRecordingPicture(s, QSize(1280, 720), QImage());
    const QRect recorded = alphaBox(rec);
    QRect shown;
    for (int y = 0; y < p.image.height(); ++y)
        for (int x = 0; x < p.image.width(); ++x)
            if (qRed(p.image.pixel(x, y)) > 40)
                shown |= QRect(x, y, 1, 1);
    const int oneLine = composeTextLayer(s, 20, QSize(1280, 720)).image.height();
    EXPECT_LT(recorded.height(), oneLine * 3 / 2); // one line in the recording
    EXPECT_NEAR(shown.height() * 4, recorded.height(), 8);
    EXPECT_NEAR(shown.width() * 4, recorded.width(), 8);
    EXPECT_NEAR(shown.center().x() * 4, recorded.center().x(), 8);

    // On a small area the same text is cut off, and the preview says so; tiles are cut by
    // design.
    s.text = QStringLiteral("Orvanta");
    s.fontSize = QStringLiteral("60");
    const WatermarkPreview small =
        composeAreaPreview(s, black, QImage(), QSize(120, 40), QSize(320, 240));
    EXPECT_TRUE(small.cutOff());
    EXPECT_EQ(small.image.size(), QSize(120, 40));
    s.fontSize = QStringLiteral("10");
    s.frameOn = true;
    s.borderSize = QStringLiteral("50");
    const WatermarkPreview framed =
        composeAreaPreview(s, black, QImage(), QSize(120, 40), QSize(320, 240));
    EXPECT_TRUE(framed.cutOff());
    EXPECT_GT(framed.placed.width(), 120);
    s.frameOn = false;
    s.fontSize = QStringLiteral("10");
    s.position = 8;
    s.xStep = QStringLiteral("-30"); // pushed past the right edge
    EXPECT_TRUE(composeAreaPreview(s, black, QImage(), QSize(400, 300), QSize(320, 240)).cutOff());
    s.xStep = QStringLiteral("5");
    EXPECT_FALSE(composeAreaPreview(s, black, QImage(), QSize(400, 300), QSize(320, 240)).cutOff());
    s.single = false;
    s.fontSize = QStringLiteral("60");
    EXPECT_FALSE(composeAreaPreview(s, black, QImage(), QSize(120, 40), QSize(320, 240)).cutOff());
}
