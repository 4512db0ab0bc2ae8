#pragma once
// A closed path of a rectangle with all four corners curved by a radius. The path starts at
// the middle of the edge at the rectangle's minimum y and runs through the corners (max x,
// min y), (max x, max y), (min x, max y) and (min x, min y). A radius of 0 gives a plain
// rectangle; a radius larger than half the shorter side is limited to it.

#include <QPainterPath>
#include <QRectF>

namespace NSBezierPath_RoundedRect {

QPainterPath roundedRectWithRadius(qreal radius, const QRectF& rect);

// Appends to `path` a line from its current point toward `corner` and an arc of the given
// radius that turns toward `toward`, ending where the arc meets the line from corner to toward.
void appendArcFromPoint(QPainterPath& path, const QPointF& corner, const QPointF& toward, qreal radius);

}  // namespace NSBezierPath_RoundedRect
