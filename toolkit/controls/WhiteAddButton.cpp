/*
 * Lays the plus sign over the circle that WhiteCircleButton::paintEvent() draws.
 */
#include "toolkit/controls/WhiteAddButton.h"

void WhiteAddButton::drawOverlay(QPainter& painter)
{
    drawSign(painter, QStringLiteral("CircleButtonPlus"));
}
