/*
 * Supplies the picture a watermark shows and the scene behind its preview. currentWatermarkPicture
 * picks between a file on disk and the built-in resource, while the preview scene is painted
 * independently of both.
 */
#include "WatermarkPictures.h"

#include "ConfigError.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// Registers the resources explicitly, since a linker can drop their initialiser from a static
// library. The macro declares a function, so it has to be used outside any namespace.
static void initWatermarkResources() {
    Q_INIT_RESOURCE(watermark);
}

QImage logoPicture() {
    initWatermarkResources();
    return QImage(QStringLiteral(":/watermark/LOGO.png")).convertToFormat(QImage::Format_ARGB32);
}

QImage previewSamplePicture() {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(190, 220, 245));
    // This fill covers the whole uninitialised image; below y = 150 the gradient continues in its
    // last colour. The shapes follow from back to front.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120));
    p.drawEllipse(QPointF(250, 55), 24, 24);
    QPainterPath far;
    far.moveTo(0, 170);
    far.cubicTo(60, 110, 140, 150, 200, 125);
    far.cubicTo(250, 105, 290, 130, 320, 120);
    far.lineTo(320, 240);
    far.lineTo(0, 240);
    p.setBrush(QColor(95, 140, 95));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(0, 200);
    near.cubicTo(90, 165, 180, 215, 320, 180);
    near.lineTo(320, 240);
    near.lineTo(0, 240);
    p.setBrush(QColor(60, 105, 60));
    p.drawPath(near);
    return image;
}

QImage loadWatermarkPicture(const QString &path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw ConfigError(
            QStringLiteral("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage currentWatermarkPicture(const QString &imageFile) {
    const QFileInfo file(imageFile);
    // A relative path, a missing file or a directory falls through to the built-in picture.
    if (!imageFile.isEmpty() && file.isAbsolute() && file.isFile())
        return loadWatermarkPicture(imageFile);
    return logoPicture();
}
