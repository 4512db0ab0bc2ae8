/*
 * Lays the minus sign over the circle that WhiteCircleButton::paintEvent() draws.
 */
#include "toolkit/controls/WhiteRemoveButton.h"

void WhiteRemoveButton::drawOverlay(QPainter& painter)
{
    drawSign(painter, QStringLiteral("CircleButtonMinus"));
}
