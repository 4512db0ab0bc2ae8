/*
 * Resizes the design canvas as the user drags a grip in its corner. A press stores the pointer
 * position and the canvas's state, each move with the left button down adds the pointer's travel
 * to the canvas's size, and the release hands the stored state to the canvas as the start of the
 * change. Each step ends with the handle put back on the canvas's new corner.
 */
#include "forms/design/FDCanvasResizeHandle.h"

#include "forms/design/FDCanvas.h"
#include "platform/KTImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

FDCanvasResizeHandle::FDCanvasResizeHandle(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FDCanvasResizeHandle"));
    setCursor(Qt::SizeFDiagCursor);
    resize(kSide, kSide);
}

void FDCanvasResizeHandle::followCanvas()
{
    if (!canvas_)
        return;
    // The canvas's geometry is used unmapped, so canvas and handle must share a parent. A 200 x
    // 100 canvas at (10, 10) puts the 15-pixel handle at (195, 95).
    const QRect f = canvas_->geometry();
    setGeometry(f.x() + f.width() - width(), f.y() + f.height() - height(), width(), height());
    raise();
}

void FDCanvasResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(QPointF(0, 0), KTImage::named(QStringLiteral("ResizeHandle")));
}

void FDCanvasResizeHandle::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    mousePoint_ = event->globalPosition().toPoint();
    if (canvas_)
        before_ = canvas_->state();
}

void FDCanvasResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (canvas_ && before_)
        canvas_->registerChange(*before_);
    // Emptied so that a release with no press before it registers nothing.
    before_.reset();
}

void FDCanvasResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->globalPosition().toPoint());
}

void FDCanvasResizeHandle::dragTo(const QPoint& global)
{
    QWidget* backdrop = parentWidget();
    if (!canvas_ || !backdrop || canvas_->isDraggingControl())
        return;
    const QRect f = canvas_->geometry();
    // Screen and canvas coordinates both grow downwards here: dragging down makes it taller.
    int width = f.width() + (global.x() - mousePoint_.x());
    int height = f.height() + (global.y() - mousePoint_.y());
    mousePoint_ = global;

    // The pointer on the backdrop, and its height above the handle's bottom edge: a pointer too
    // near the backdrop's left or top edge pins that side at its smallest.
    const QPoint b = backdrop->mapFromGlobal(global);
    // A pointer 5 pixels below the handle's top is 10 above its bottom, so the height stays 72
    // while the pointer is less than 82 down the backdrop.
    const int aboveBottom = this->height() - mapFromGlobal(global).y();
    if (b.x() < kSmallestSide || width < kSmallestSide)
        width = kSmallestSide;
    if (b.y() < kSmallestSide + aboveBottom || height < kSmallestSide)
        height = kSmallestSide;

    canvas_->setFrame(QRect(f.x(), f.y(), width, height));
    canvas_->alertSizePane();
    followCanvas();
    canvas_->alertCanvasPane();
    backdrop->update();
    for (QWidget* w = backdrop->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureVisible(backdrop->width(), backdrop->height(), 0, 0);
            break;
        }
}
