/*
 * Resolves an image name to a pixmap and keeps the result for the life of the process. load()
 * tries the SVG resource, then the PNG, then the icon theme; an SVG that cannot be parsed falls
 * through to the next. exists() and icon() go through named() and so share its cache.
 */
#include "platform/KTImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr qreal kRenderScale = 2.0;

QPixmap load(const QString& name)
{
    const QString svg = QStringLiteral(":/images/%1.svg").arg(name);
    if (QFile::exists(svg)) {
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            const QSize size = renderer.defaultSize();
            // Twice the pixels at a ratio of 2 keep the size in points: a 16 x 16 drawing gives 32
            // x 32 pixels, and pointSize() still answers 16 x 16.
            QImage image(size * kRenderScale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            renderer.render(&p);
            p.end();
            image.setDevicePixelRatio(kRenderScale);
            return QPixmap::fromImage(image);
        }
    }
    const QString png = QStringLiteral(":/images/%1.png").arg(name);
    if (QFile::exists(png))
        return QPixmap(png);
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed.pixmap(16, 16);
    return QPixmap();
}

}  // namespace

namespace KTImage {

QPixmap named(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QPixmap image = load(name);
    // A null result is kept too, so a missing name is searched for once.
    cache.insert(name, image);
    return image;
}

bool exists(const QString& name)
{
    return !named(name).isNull();
}

QSize pointSize(const QPixmap& image)
{
    if (image.isNull())
        return QSize();
    return (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
}

QIcon icon(const QString& name)
{
    const QPixmap image = named(name);
    return image.isNull() ? QIcon() : QIcon(image);
}

}  // namespace KTImage
