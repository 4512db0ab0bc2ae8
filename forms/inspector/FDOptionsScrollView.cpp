/*
 * Sets up a scroll area that scrolls only vertically and paints its own background.
 */
#include "forms/inspector/FDOptionsScrollView.h"

#include <QPainter>

FDOptionsScrollView::FDOptionsScrollView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void FDOptionsScrollView::paintEvent(QPaintEvent*)
{
    // A scroll area's paint events belong to its viewport, so the painter must open on that and
    // not on this widget.
    QPainter p(viewport());
    const QRect bounds = viewport()->rect();
    p.fillRect(bounds, QColor::fromRgbF(0.937f, 0.937f, 0.937f));
    p.fillRect(QRect(0, 0, 1, bounds.height()), QColor::fromRgbF(0.753f, 0.753f, 0.753f));
}
