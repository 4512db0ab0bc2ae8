/*
 * Draws one dark line, saving and restoring the painter so that the caller's composition mode
 * survives the call.
 */
#include "services/DVAboutBoxThinButtonCell.h"

#include <QColor>
#include <QPainter>

void DVAboutBoxThinButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRectF(frame.x(), frame.y(), frame.width(), 1), QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.restore();
}
