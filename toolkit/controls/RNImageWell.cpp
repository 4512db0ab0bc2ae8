/*
 * Holds one image as the value of a drop well and paints it centred, either fitted to the well or
 * at its own size. A drop is turned into an image from raw bytes, an image object or a file, and
 * then goes through setImage. Painting keeps a scaled copy in scaled_ and rebuilds it only when
 * the needed pixel size changes.
 */
#include "toolkit/controls/RNImageWell.h"

#include <QMimeData>
#include <QPainter>
#include <cmath>

RNImageWell::RNImageWell(QWidget* parent) : RNFileWell(parent)
{
    setObjectName(QStringLiteral("imageWell"));
}

void RNImageWell::setImage(const QImage& image)
{
    image_ = image;
    // paintEvent compares only sizes, so without this reset a new image drawn at the same size
    // would still show the old pixels.
    scaled_ = QImage();
    update();
}

void RNImageWell::setActualSize(bool as)
{
    as_ = as;
    update();
}

QVariant RNImageWell::objectValue() const
{
    return image_.isNull() ? QVariant() : QVariant(image_);
}

void RNImageWell::setObjectValue(const QVariant& value)
{
    setImage(value.canConvert<QImage>() ? value.value<QImage>() : QImage());
}

QRectF RNImageWell::drawnRect(const QSizeF& image, const QSizeF& bounds, bool actualSize)
{
    if (image.isEmpty())
        return QRectF();
    QSizeF drawn = image;
    if (!actualSize) {
        // The tighter side decides: 400 x 200 in bounds of 100 x 100 has ratio 2 against 1, so the
        // width becomes 100, the height 200 / 4 = 50, and the rectangle starts at 0, 25.
        const qreal imageRatio = image.width() / image.height();
        const qreal boundsRatio = bounds.width() / bounds.height();
        if (imageRatio > boundsRatio)
            drawn = QSizeF(bounds.width(), std::round(image.height() / (image.width() / bounds.width())));
        else if (imageRatio < boundsRatio)
            drawn = QSizeF(std::round(image.width() / (image.height() / bounds.height())), bounds.height());
        else
            drawn = bounds;
    }
    return QRectF(bounds.width() / 2 - drawn.width() / 2, bounds.height() / 2 - drawn.height() / 2, drawn.width(),
                  drawn.height());
}

QByteArray RNImageWell::imageBytes(const QMimeData* data)
{
    if (!data)
        return QByteArray();
    // TIFF wins over other image formats; otherwise the first one listed is taken. A null result
    // means that no image format was found.
    if (data->hasFormat(QStringLiteral("image/tiff")))
        return data->data(QStringLiteral("image/tiff"));
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("image/")))
            return data->data(format);
    return QByteArray();
}

bool RNImageWell::hasUsableType(const QMimeData* data) const
{
    return data->hasImage() || !imageBytes(data).isNull() || !droppedPaths(data).isEmpty();
}

bool RNImageWell::takeValue(const QMimeData* data)
{
    QImage image;
    const QByteArray bytes = imageBytes(data);
    // The first source present decides: if these bytes do not decode, the image object and the
    // files are not tried and the old value stays.
    if (!bytes.isNull())
        image = imageFromData(bytes);
    else if (data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    else
        image = imageFromFile(droppedPaths(data).value(0));
    if (image.isNull())
        return false;
    setImage(image);
    return true;
}

void RNImageWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (image_.isNull()) {
        drawOutline(p, size(), phase());
        return;
    }
    const QRectF rect = drawnRect(image_.size(), size(), as_);
    // Scaling to device pixels keeps the image sharp on dense screens: a 100 x 50 rectangle at
    // ratio 2 needs 200 x 100 pixels.
    const QSize pixels = (rect.size() * devicePixelRatioF()).toSize();
    if (scaled_.size() != pixels && !pixels.isEmpty())
        scaled_ = pixels == image_.size() ? image_ : image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(rect, scaled_);
    if (isDragging())
        drawOutline(p, size(), phase());
}
