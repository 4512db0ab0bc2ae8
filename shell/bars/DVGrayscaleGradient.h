#pragma once
// The bar look shared by the bottom bar and other small bars: a vertical gradient between two
// grey levels (0 black .. 1 white), the first at the rectangle's top edge (smaller y), the
// second at its bottom edge; nothing is drawn outside the rectangle.

#include <QRectF>

class QPainter;

void drawGrayscaleGradientInRect(QPainter& painter, const QRectF& rect, double firstGrey, double secondGrey);

// The bar background of the bottom bar and its buttons: the two gradient halves and the grey
// top edge line.
void DVPaintBottomBar(QPainter& painter, const QRectF& bounds);
