/*
 * Looks up application images by name, keeps them in a cache, and paints them with sizes and
 * source parts converted between points and pixels. The calls that take a name go through image()
 * first, and the drawing ones all end in the draw() that takes an image, which ignores a null
 * image.
 */
#include "platform/KTNamedImage.h"

#include "platform/KTImage.h"

#include <QHash>
#include <QPainter>

namespace {

QString baseName(const QString& name)
{
    // Only known image extensions are cut: "a.tif" becomes "a", while "v1.2" and ".png" stay
    // whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    static const QStringList extensions{"png", "tif", "tiff", "svg", "jpg", "jpeg", "icns", "gif"};
    if (dot > 0 && extensions.contains(name.mid(dot + 1).toLower()))
        return name.left(dot);
    return name;
}

}  // namespace

namespace KTNamedImage {

QImage image(const QString& name)
{
    // Keyed by the name as given, and missing images are stored too, so a name is looked up only
    // once.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QPixmap pixmap = KTImage::named(baseName(name));
    QImage img = pixmap.isNull() ? QImage() : pixmap.toImage();
    if (!img.isNull())
        img.setDevicePixelRatio(pixmap.devicePixelRatio());
    cache.insert(name, img);
    return img;
}

QSizeF size(const QImage& img)
{
    if (img.isNull())
        return {0, 0};
    // 40 x 20 pixels at ratio 2 are 20 x 10 points.
    return QSizeF(img.size()) / img.devicePixelRatio();
}

QSizeF size(const QString& name)
{
    return size(image(name));
}

bool exists(const QString& name)
{
    return !image(name).isNull();
}

void draw(QPainter& painter, const QImage& img, const QRectF& target, const QRectF& source, bool flippedVertically)
{
    if (img.isNull() || target.isEmpty())
        return;
    const qreal ratio = img.devicePixelRatio();
    // drawImage() takes the source in pixels: at ratio 2, a part 10 points wide covers 20 pixels.
    const QRectF from = source.isNull()
        ? QRectF(img.rect())
        : QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio, source.height() * ratio);
    if (from.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (flippedVertically) {
        // Maps y to top + bottom - y, so a target from 10 to 30 is mirrored in place.
        painter.translate(0, target.top() + target.bottom());
        painter.scale(1, -1);
    }
    painter.drawImage(target, img, from);
    painter.restore();
}

void draw(QPainter& painter, const QString& name, const QRectF& target, const QRectF& source, bool flippedVertically)
{
    draw(painter, image(name), target, source, flippedVertically);
}

void composite(QPainter& painter, const QString& name, const QPointF& topLeft, bool flippedVertically)
{
    const QImage img = image(name);
    draw(painter, img, QRectF(topLeft, size(img)), QRectF(), flippedVertically);
}

}  // namespace KTNamedImage
