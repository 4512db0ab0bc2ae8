#pragma once
// Drawing named application images (KTImage) the way custom-drawn views draw them: at their own
// size, stretched into a rectangle, from a part of the image, or upside down. Sizes and source
// parts are in points. A name may carry an extension ("OverflowButton.tif"); it is not part of the
// image's name here.
//
// A missing image has size 0 x 0 and drawing it does nothing, so a view whose image is missing
// still draws everything else.

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace KTNamedImage {

QImage image(const QString& name);  // keeps the device pixel ratio of the rendered image
QSizeF size(const QString& name);   // in points; 0 x 0 when missing
QSizeF size(const QImage& image);
bool exists(const QString& name);

// Draws the whole image (or its part `source`, in points from its top left) stretched into
// `target`, source-over. flippedVertically draws it upside down.
void draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source = QRectF(),
          bool flippedVertically = false);
void draw(QPainter& painter, const QString& name, const QRectF& target, const QRectF& source = QRectF(),
          bool flippedVertically = false);

// Composites the image at its own size with its top-left corner at `topLeft`.
void composite(QPainter& painter, const QString& name, const QPointF& topLeft, bool flippedVertically = false);

}  // namespace KTNamedImage
