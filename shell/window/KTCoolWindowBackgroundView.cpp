/*
 * Paints the panel background in layers, each over the one before: face colour, two bar images, a
 * plain patch, then the shade. The order matters, because the patch must cover whatever of the top
 * bar reaches into it and the shade must darken everything.
 */
#include "shell/window/KTCoolWindowBackgroundView.h"

#include "platform/KTNamedImage.h"

#include <QLinearGradient>
#include <QPainter>

KTCoolWindowBackgroundView::KTCoolWindowBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

QColor KTCoolWindowBackgroundView::faceColor()
{
    return QColor::fromRgbF(0.78f, 0.80f, 0.82f, 1.0f);
}

void KTCoolWindowBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(rect(), faceColor());

    KTNamedImage::composite(painter, QStringLiteral("KTCool_TopBar"), QPointF(1, 1));
    const QSizeF buttonBar = KTNamedImage::size(QStringLiteral("KTCool_ButtonBar"));
    KTNamedImage::composite(painter, QStringLiteral("KTCool_ButtonBar"), QPointF(1, h - buttonBar.height()));

    // Centred across the width: at w = 300 it runs from 150 - 74 = 76 to 224.
    painter.fillRect(QRectF(int(w / 2) - 74, 20, 148, 26), faceColor());

    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.27f));
    painter.fillRect(rect(), shade);
}
