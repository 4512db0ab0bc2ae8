#pragma once
// Etched text: the text is drawn once in the etch colour one point lower (y + 1 in the
// painter's coordinates), then in the text colour at the point, so the etch shows as a thin
// edge under the text.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace NSString_Etching {

// `point` is the top-left corner of the text's line.
void drawAtPoint(QPainter& painter, const QString& text, const QPointF& point, const QColor& fColor,
                 const QColor& etchColor, const QFont& font);

}  // namespace NSString_Etching
