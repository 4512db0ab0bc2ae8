#pragma once
// Named images for the program's own controls: the files images/<name>.svg or images/<name>.png
// of the application's resources, falling back to the desktop theme. An SVG keeps the size its
// document gives (in points) and is rendered at twice that for sharp drawing. A name the
// application does not provide answers a null pixmap; every control draws without it.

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
