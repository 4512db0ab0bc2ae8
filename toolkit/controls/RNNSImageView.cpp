/*
 * Turns a value into one stored image and paints it centred. Both setters pass through
 * setObjectValue(), and painting and both getters read through image(), so the test for an empty
 * image stands in one place.
 */
#include "toolkit/controls/RNNSImageView.h"

#include <QPainter>
#include <QPixmap>

RNNSImageView::RNNSImageView(QWidget* parent) : QWidget(parent) {}

void RNNSImageView::setImage(const QImage& image)
{
    setObjectValue(QVariant(image));
}

void RNNSImageView::setObjectValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QImage>())
        image_ = value.value<QImage>();
    else if (value.metaType() == QMetaType::fromType<QPixmap>())
        image_ = value.value<QPixmap>().toImage();
    else
        image_ = QImage();  // the empty image: 0 x 0
    update();
}

QImage RNNSImageView::image() const
{
    if (image_.width() < 1 || image_.height() < 1)
        return QImage();
    return image_;
}

QVariant RNNSImageView::objectValue() const
{
    const QImage stored = image();
    return stored.isNull() ? QVariant() : QVariant(stored);
}

void RNNSImageView::paintEvent(QPaintEvent*)
{
    const QImage stored = image();
    if (stored.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The size is in points: 200 by 100 pixels at ratio 2 is 100 by 50, which a 50 by 50 view
    // shows at 50 by 25, starting at y 12.5.
    QSizeF size = QSizeF(stored.size()) / stored.devicePixelRatio();
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawImage(target, stored);
}
