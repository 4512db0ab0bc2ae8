/*
 * Paints the dark surface around the canvas with the canvas's shadow, and keeps the resize handle
 * with the canvas. setCanvas() moves an event filter from the old canvas to the new one; through
 * it a move or resize of the canvas reaches the handle.
 */
#include "forms/design/FDBackground.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDCanvasResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

FDBackground::FDBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void FDBackground::setCanvas(FDCanvas* canvas)
{
    if (canvas_)
        canvas_->removeEventFilter(this);
    canvas_ = canvas;
    if (!resizeH_)
        resizeH_ = new FDCanvasResizeHandle(this);
    resizeH_->setCanvas(canvas);
    resizeH_->setVisible(canvas != nullptr);
    if (canvas) {
        canvas->installEventFilter(this);
        resizeH_->followCanvas();
    }
}

bool FDBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas_ && resizeH_
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        resizeH_->followCanvas();
    // The event is only watched, so the canvas still handles it.
    return QWidget::eventFilter(watched, event);
}

QColor FDBackground::backdropColor()
{
    return QColor::fromRgbF(0.27, 0.27, 0.28, 1.0);
}

void FDBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QColor backdrop = backdropColor();
    p.fillRect(event->rect(), backdrop);
    if (!canvas_)
        return;
    // The shadow of the canvas: black at 0.6 blurred over 6 points, 4 points right and down,
    // drawn as rings that fade outwards.
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shadow = QRectF(canvas_->geometry()).translated(4, 4);
    constexpr int kBlur = 6;
    for (int i = kBlur; i >= 1; --i) {
        // The widest ring comes first and is the faintest, about 0.04 at i = 6 against 0.26 at i =
        // 1; the rings overlap, so the shadow darkens towards the canvas.
        const double alpha = 0.6 * (1.0 - double(i) / (kBlur + 1)) / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, alpha));
        p.drawRoundedRect(shadow.adjusted(-i, -i, i, i), i, i);
    }
    // Covers the shadow under the canvas itself, leaving only the part that sticks out.
    p.fillRect(canvas_->geometry(), backdrop);
}

void FDBackground::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (canvas_)
        canvas_->selectControls({});
}
