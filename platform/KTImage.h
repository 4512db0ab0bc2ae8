#pragma once
// Named images of the application: "Tables small", "SB2_Plus", "Bar3" ... are the files
// images/<name>.svg or images/<name>.png of the application's resources. An SVG image keeps
// the size its document gives (in points) and is rendered sharp for high-density screens.
// A name the application does not provide answers a null pixmap, which draws nothing.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace KTImage {

QPixmap named(const QString& name);
bool exists(const QString& name);
// The size in points (device-independent pixels); empty for a missing image.
QSize pointSize(const QPixmap& image);
QIcon icon(const QString& name);

}  // namespace KTImage
