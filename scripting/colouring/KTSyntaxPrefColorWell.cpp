/*
 * Paints a colour well in layers, from the two-tone backdrop up to the edge lines.
 */
#include "scripting/colouring/KTSyntaxPrefColorWell.h"

#include <QPainter>
#include <QPainterPath>

KTSyntaxPrefColorWell::KTSyntaxPrefColorWell(QWidget* parent) : KTColorWell(parent) {}

void KTSyntaxPrefColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    p.fillRect(r, QColor::fromRgbF(0.82f, 0.82f, 0.82f));
    QPainterPath triangle;
    triangle.moveTo(r.topLeft());
    triangle.lineTo(r.topRight());
    triangle.lineTo(r.bottomLeft());
    triangle.closeSubpath();
    p.fillPath(triangle, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
    // This must follow the backdrop: an opaque colour hides the triangle, a partly transparent one
    // lets it show through.
    p.fillRect(r, color());
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), QColor::fromRgbF(0, 0, 0, 0.57f));
    p.fillRect(QRectF(r.left(), r.top() + 1, r.width(), 1), QColor::fromRgbF(0, 0, 0, 0.19f));
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), QColor::fromRgbF(0, 0, 0, 0.19f));
    p.fillRect(QRectF(r.right(), r.top(), 1, r.height()), QColor::fromRgbF(0, 0, 0, 0.19f));
    if (isActive()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The pen is 2 wide and straddles its path, so insetting by 1 keeps the ring inside the
        // widget.
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
}
