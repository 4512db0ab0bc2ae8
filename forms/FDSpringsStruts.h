#pragma once
// Springs and struts: how a view follows its parent's size, by the autoresizing bits stored
// in a form ("Springs Struts"): 1 flexible left margin, 2 flexible width, 4 flexible right
// margin, 8 flexible margin at the low-y edge, 16 flexible height, 32 flexible margin at the
// high-y edge. Where more than one part of an axis is flexible, the change of the parent's
// size is shared evenly between them; with none flexible the view stays as it is.
//
// The low-y edge is the top of a flipped parent (the form, the canvas: y grows downwards) and
// the bottom of a parent that is not (the control wrappers, drawn as the Mac drew them).
//
// Every view of the forms follows its parent through this one helper: a parent calls
// resizeSubviews() when its size changed. Frames are followed in fractions of a point, so
// that growing and shrinking back returns every view to where it was.

#include <QRectF>
#include <QSize>

class QWidget;

namespace FDSpringsStruts {

enum : int {
    MinXMargin = 1,
    WidthSizable = 2,
    MaxXMargin = 4,
    MinYMargin = 8,
    HeightSizable = 16,
    MaxYMargin = 32,
};

// The frame (in the parent's top-left coordinates) after the parent went from oldSize to
// newSize.
QRectF resized(const QRectF& frame, int mask, const QSizeF& oldSize, const QSizeF& newSize, bool flippedParent);

// The mask a view follows (0 until set).
int mask(const QWidget* view);
void setMask(QWidget* view, int mask);

// Moves and sizes every direct child of the parent that has a mask, from oldSize to newSize.
void resizeSubviews(QWidget* parent, const QSize& oldSize, const QSize& newSize, bool flippedParent);

// Sets a child's frame and remembers it as the exact frame its later resizing starts from.
void setFrame(QWidget* view, const QRectF& frame);
// The exact frame of a child (its geometry when it was moved by anything else since).
QRectF frame(const QWidget* view);

}  // namespace FDSpringsStruts
