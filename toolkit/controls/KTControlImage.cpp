#include "toolkit/controls/KTControlImage.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr qreal kRenderScale = 2.0;

QPixmap load(const QString& name)
{
    const QString svg = QStringLiteral(":/images/%1.svg").arg(name);
    if (QFile::exists(svg)) {
        QSvgRenderer renderer(svg);
        if (renderer.isValid() && !renderer.defaultSize().isEmpty()) {
            QImage image(renderer.defaultSize() * kRenderScale, QImage::Format_ARGB32_Premultiplied);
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

namespace KTControlImage {

QPixmap named(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QPixmap image = load(name);
    cache.insert(name, image);
    return image;
}

QSizeF pointSize(const QPixmap& image)
{
    if (image.isNull())
        return QSizeF();
    return QSizeF(image.size()) / image.devicePixelRatio();
}

void draw(QPainter& painter, const QRectF& target, const QPixmap& image, const QRectF& source)
{
    if (image.isNull() || target.isEmpty() || source.isEmpty())
        return;
    const qreal dpr = image.devicePixelRatio();
    const QRectF pixels(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr);
    painter.drawPixmap(target, image, pixels);
}

void draw(QPainter& painter, const QPointF& topLeft, const QPixmap& image)
{
    const QSizeF size = pointSize(image);
    draw(painter, QRectF(topLeft, size), image, QRectF(QPointF(0, 0), size));
}

}  // namespace KTControlImage
