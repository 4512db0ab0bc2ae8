#pragma once
// Images by name: ":/images/<name>.svg" or ".png" from the application's resources, else the
// icon theme's image of that name. An unknown name answers a null image.

#include <QImage>
#include <QSize>
#include <QString>

namespace KTNamedImages {

// The image at its own size (SVGs at the size they declare), scaled by devicePixelRatio.
QImage image(const QString& name, qreal devicePixelRatio = 1.0);
// The image's size in points (independent of the pixel ratio); invalid for an unknown name.
QSize size(const QString& name);
bool exists(const QString& name);

}  // namespace KTNamedImages
