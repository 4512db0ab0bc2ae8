/*
 * Paints a flat panel with a line along its bottom edge and, during a flash, a red tint over both.
 * flash() notes the start time and runs the first step at once; each step derives alpha_ from the
 * time elapsed, so a late timer skips values instead of lengthening the flash.
 */
#include "shell/window/DVAttributesView.h"

#include "platform/KTEnvironment.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

DVAttributesView::DVAttributesView(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the background first, so paintEvent must fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor DVAttributesView::panelColor()
{
    return QColor::fromRgbF(0.812f, 0.867f, 0.973f, 1.0f);
}

QColor DVAttributesView::lineColor()
{
    return QColor::fromRgbF(0.482f, 0.637f, 0.973f, 1.0f);
}

void DVAttributesView::flash()
{
    flashDate_ = KTEnvironment::now();
    alpha_ = 0;
    flashStep();
}

void DVAttributesView::flashStep()
{
    if (!flashDate_.isValid())
        return;
    const qreal t = flashDate_.msecsTo(KTEnvironment::now()) / 1000.0;
    if (t > 1) {
        alpha_ = 0;
        repaint();
        return;
    }
    // Rises from 0 to about 1 at t = 0.5 and falls back, without going negative up to t = 1.
    alpha_ = std::sin(t * 3.1415);
    repaint();
    QTimer::singleShot(50, this, &DVAttributesView::flashStep);
}

void DVAttributesView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(QRectF(0, 0, w, h), panelColor());
    painter.fillRect(QRectF(0, h - 1, w, 1), lineColor());
    if (alpha_ > 0) {
        // {0, 1, W, H - 1} from the bottom, moved by half a point up and right.
        QColor tint = QColor::fromRgbF(0.965f, 0.682f, 0.682f);
        tint.setAlphaF(float(alpha_));
        painter.fillRect(QRectF(0.5, -0.5, w, h - 1), tint);
        QColor line = QColor::fromRgbF(1.0f, 0.322f, 0.29f);
        line.setAlphaF(float(alpha_));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(QRectF(0, h - 1, w, 1), line);
    }
}
