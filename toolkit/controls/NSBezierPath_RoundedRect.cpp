/*
 * Builds a rounded rectangle by chaining four corner arcs, each a cubic curve fitted between two
 * tangent points. Each arc begins at the path's current point, so the calls must follow one
 * another round the rectangle.
 */
#include "toolkit/controls/NSBezierPath_RoundedRect.h"

#include <QLineF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace NSBezierPath_RoundedRect {

void appendArcFromPoint(QPainterPath& path, const QPointF& corner, const QPointF& toward, qreal radius)
{
    const QPointF from = path.currentPosition();
    const QLineF in(corner, from);
    const QLineF out(corner, toward);
    if (radius <= 0 || in.length() == 0 || out.length() == 0) {
        path.lineTo(corner);
        return;
    }
    const qreal angle = qDegreesToRadians(in.angleTo(out));
    // angleTo gives an angle from 0 up to 360 degrees; 270 folds to -90, and half of its size is
    // 45.
    const qreal half = std::abs(std::remainder(angle, 2 * M_PI)) / 2;
    if (half < 1e-6 || std::abs(half - M_PI / 2) < 1e-6) {  // straight line: no corner to round
        path.lineTo(corner);
        return;
    }
    // At a right angle, tangent equals radius: from (50, 0) round the corner (100, 0) with radius
    // 10, the arc runs from (90, 0) to (100, 10), and k is about 0.552.
    const qreal tangent = radius / std::tan(half);
    const QPointF start = corner + (from - corner) * (tangent / in.length());
    const QPointF end = corner + (toward - corner) * (tangent / out.length());
    // A cubic that follows the circular arc between the two tangent points.
    const qreal sweep = M_PI - 2 * half;
    const qreal k = 4.0 / 3.0 * std::tan(sweep / 4) * radius / tangent;
    path.lineTo(start);
    path.cubicTo(start + (corner - start) * k, end + (corner - end) * k, end);
}

QPainterPath roundedRectWithRadius(qreal radius, const QRectF& rect)
{
    // A rectangle of 100 by 40 asked for radius 30 gets 20; a negative radius becomes 0.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const qreal minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const qreal midX = rect.center().x(), midY = rect.center().y();
    QPainterPath path;
    path.moveTo(midX, minY);
    appendArcFromPoint(path, QPointF(maxX, minY), QPointF(maxX, midY), r);
    appendArcFromPoint(path, QPointF(maxX, maxY), QPointF(midX, maxY), r);
    appendArcFromPoint(path, QPointF(minX, maxY), QPointF(minX, midY), r);
    appendArcFromPoint(path, QPointF(minX, minY), QPointF(midX, minY), r);
    path.closeSubpath();
    return path;
}

}  // namespace NSBezierPath_RoundedRect
