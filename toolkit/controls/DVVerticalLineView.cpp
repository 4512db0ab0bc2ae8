/*
 * Paints a vertical grey line; the constructor without a frame fixes the width at one pixel, the
 * other takes any geometry.
 */
#include "toolkit/controls/DVVerticalLineView.h"

#include <QPainter>

DVVerticalLineView::DVVerticalLineView(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(1);
}

DVVerticalLineView::DVVerticalLineView(const QRect& frame, QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setGeometry(frame);
}

void DVVerticalLineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A width of 7 puts the line at x = 3.
    p.fillRect(QRect(width() / 2, 0, 1, height()), QColor::fromRgbF(0.549f, 0.549f, 0.549f));
}
