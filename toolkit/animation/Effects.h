#pragma once
// Picture operations: blur, image views and cropping. Images use Qt's top-left coordinates.

#include <QImage>
#include <QRectF>

class QLabel;

namespace Effects {

// A Gaussian-blurred copy of the image; radius is the standard deviation in pixels. Pixels
// beyond the edges count as transparent, so the edges soften. The flag has no effect.
QImage blurAmount(const QImage& image, float radius, bool force);

// A new image view of the image's size at (0, 0): no frame, no scaling. Owned by the caller.
QLabel* imageViewValue(const QImage& image);

// The part of the image inside the rectangle, as an image of the rectangle's size.
QImage croppedWithFrame(const QImage& image, const QRectF& rect);

}  // namespace Effects
