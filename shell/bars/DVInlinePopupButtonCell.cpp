/*
 * Draws a combo box as nothing but two cap images, flush left and flush right, both resting on the
 * bottom edge. QComboBox keeps its own choosing and reporting; only its painting is replaced.
 */
#include "shell/bars/DVInlinePopupButtonCell.h"

#include "platform/KTNamedImage.h"

#include <QPainter>

DVInlinePopupButtonCell::DVInlinePopupButtonCell(QWidget* parent)
    : QComboBox(parent)
{
}

void DVInlinePopupButtonCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal h = height();
    const QSizeF left = KTNamedImage::size(QStringLiteral("InlineMenuLeftCap"));
    const QSizeF right = KTNamedImage::size(QStringLiteral("InlineMenuRightCap"));
    KTNamedImage::composite(painter, QStringLiteral("InlineMenuLeftCap"), QPointF(0, h - left.height()));
    KTNamedImage::composite(painter, QStringLiteral("InlineMenuRightCap"), QPointF(width() - right.width(), h - right.height()));
}
