/*
 * Draws a rounded bezel over whatever the base image view has painted.
 */
#include "forms/controls/FDImageView.h"

#include <QPainter>

void FDImageView::paintEvent(QPaintEvent* event)
{
    RNNSImageView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inside, the one-wide line fills whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
