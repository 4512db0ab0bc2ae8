#pragma once
// Frames in the desktop convention that the animation proxies, window effects and callers'
// layout rules are written in, and their conversion to Qt geometry.
//
// A "frame" (QRectF) here has its origin at the bottom-left corner and y growing upwards:
// - a window's frame is in screen coordinates, whose origin is the bottom-left corner of the
//   primary screen (the screen with Qt's global origin);
// - a view's frame is in its parent widget's coordinates, measured from the parent's bottom
//   edge, unless the parent is flipped (dynamic property "flipped" set to true), in which case
//   y is measured from the parent's top edge as in Qt.
// A window's frame is its client area (QWidget::geometry()); frameless windows, which every
// effect here uses, have no decoration anyway.
//
// "Geometry" (QRect) is Qt's: top-left origin, y downwards, parent or global coordinates.
// Each conversion happens on purpose here, at the boundary between the two conventions.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>

class QWidget;

namespace RNGeometry {

// Full geometry of the primary screen, Qt coordinates (overridable for tests).
QRect primaryScreen();
void setPrimaryScreenOverride(std::function<QRect()> provider);  // empty: the real screen

// Union of the geometries of all screens, Qt coordinates (the primary screen when overridden).
QRect allScreens();

// Whether y of the widget's child frames is measured from its top edge.
bool isFlipped(const QWidget* widget);

// Screen rectangles and points between the two conventions.
QRectF macScreenRect(const QRectF& qtGlobal);
QRectF qtScreenRect(const QRectF& macScreen);
QPointF macScreenPoint(const QPointF& qtGlobal);
QPointF qtScreenPoint(const QPointF& macScreen);

// The widget's frame: screen frame for a window, parent frame for a view.
QRectF frame(const QWidget* widget);
// The Qt geometry that puts the widget at the given frame (rounded to whole pixels).
QRect geometryForFrame(const QWidget* widget, const QRectF& frame);
// The frame the widget would have at the given Qt geometry.
QRectF frameForGeometry(const QWidget* widget, const QRect& geometry);

}  // namespace RNGeometry
