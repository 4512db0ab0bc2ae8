/*
 * Draws the text twice, etch first so that the text colour covers it. drawText wants a baseline,
 * hence the ascent: at y 20 with ascent 12, the etch sits on 33 and the text on 32.
 */
#include "toolkit/controls/NSString_Etching.h"

#include <QFontMetricsF>
#include <QPainter>

namespace NSString_Etching {

void drawAtPoint(QPainter& painter, const QString& text, const QPointF& point, const QColor& fColor,
                 const QColor& etchColor, const QFont& font)
{
    painter.save();
    painter.setFont(font);
    const qreal ascent = QFontMetricsF(font).ascent();
    painter.setPen(etchColor);
    painter.drawText(QPointF(point.x(), point.y() + 1 + ascent), text);
    painter.setPen(fColor);
    painter.drawText(QPointF(point.x(), point.y() + ascent), text);
    painter.restore();
}

}  // namespace NSString_Etching
