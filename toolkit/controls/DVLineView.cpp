/*
 * Paints a horizontal grey line; the constructor without a frame fixes the height at one pixel,
 * the other takes any geometry.
 */
#include "toolkit/controls/DVLineView.h"

#include <QPainter>

DVLineView::DVLineView(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(1);
}

DVLineView::DVLineView(const QRect& frame, QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setGeometry(frame);
}

void DVLineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A height of 5 puts the line at y = 2.
    p.fillRect(QRect(0, height() / 2, width(), 1), QColor::fromRgbF(0.549f, 0.549f, 0.549f));
}
