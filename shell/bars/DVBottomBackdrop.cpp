/*
 * Paints its whole area with the shared bar background, the same one the buttons use.
 */
#include "shell/bars/DVBottomBackdrop.h"

#include "shell/bars/DVGrayscaleGradient.h"

#include <QPainter>

DVBottomBackdrop::DVBottomBackdrop(QWidget* parent)
    : QWidget(parent)
{
}

void DVBottomBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DVPaintBottomBar(p, rect());
}
