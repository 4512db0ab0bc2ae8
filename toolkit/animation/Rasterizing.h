#pragma once
// Pictures of views, and finding views. Frames in the desktop convention of RNGeometry.h.

#include <QImage>
#include <QRectF>
#include <QString>

class QWidget;

namespace Rasterizing {

// A picture of the view (and its children) that keeps transparent areas transparent.
QImage alphaImage(QWidget* view);
// A picture of what the view's window shows inside the view's rectangle (what lies below a
// transparent view included).
QImage compositedImage(QWidget* view);
// The first direct child view, in child order, that is of the named class (or inherits it).
QWidget* viewForClassName(QWidget* view, const QString& className);
// The view's rectangle on screen, bottom-left screen coordinates.
QRectF screenRect(QWidget* view);

}  // namespace Rasterizing
