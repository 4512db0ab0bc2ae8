#include "toolkit/controls/KTControlImage.h"

#include "platform/KTImage.h"

#include <QPainter>

namespace KTControlImage {

QPixmap named(const QString& name)
{
    return KTImage::named(name);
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
