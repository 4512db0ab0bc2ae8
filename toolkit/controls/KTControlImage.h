#pragma once
// Named images as the program's own controls draw them: the application's named images
// (KTImage), measured in points and drawn in part or whole. A name the application does not
// provide answers a null pixmap; every control draws without it.

#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace KTControlImage {

QPixmap named(const QString& name);
// The size in points (device-independent pixels); empty for a null pixmap.
QSizeF pointSize(const QPixmap& image);
// Draws the part `source` (in points of the image) of the image into `target`; a null image
// draws nothing.
void draw(QPainter& painter, const QRectF& target, const QPixmap& image, const QRectF& source);
// Draws the whole image at its own size with its top-left corner at `topLeft`.
void draw(QPainter& painter, const QPointF& topLeft, const QPixmap& image);

}  // namespace KTControlImage
