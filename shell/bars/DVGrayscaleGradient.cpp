/*
 * Paints the grey bar background. DVPaintBottomBar stacks two gradients from
 * drawGrayscaleGradientInRect and then lays the top line over them.
 */
#include "shell/bars/DVGrayscaleGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

void drawGrayscaleGradientInRect(QPainter& painter, const QRectF& rect, double firstGrey, double secondGrey)
{
    // A bar of height 1 has a lower half of height 0, which ends here.
    if (rect.isEmpty())
        return;
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor::fromRgbF(firstGrey, firstGrey, firstGrey, 1));
    g.setColorAt(1, QColor::fromRgbF(secondGrey, secondGrey, secondGrey, 1));
    painter.fillRect(rect, g);
}

void DVPaintBottomBar(QPainter& p, const QRectF& b)
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    // The lower half starts at ceil(h / 2) itself, not y + ceil(h / 2).
    drawGrayscaleGradientInRect(p, QRectF(x, std::ceil(h / 2), w, std::floor(h / 2)), 0.902, 0.912);
    // Ceil and floor share out an odd height without a gap: with y 0 and height 25, the upper half
    // takes rows 0 to 12 and the lower 13 to 24.
    drawGrayscaleGradientInRect(p, QRectF(x, y, w, std::ceil(h / 2)), 0.992, 0.945);
    p.fillRect(QRectF(x, y, w, 1), QColor::fromRgbF(0.75, 0.75, 0.75, 1));
}
