/*
 * Turns a press or drag position into a segment index and reports it to the delegate, then draws
 * the highlight under one picture of all the segments.
 */
#include "forms/inspector/FDOptionsToolbarSegControl.h"

#include "platform/KTImage.h"

#include <QMouseEvent>
#include <QPainter>

FDOptionsToolbarSegControl::FDOptionsToolbarSegControl(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(segmentSize);
    // Eight segments take 208 points; the 6 more leave 3 on either side.
    setMinimumWidth(segmentCount * segmentSize + 6);
}

QRect FDOptionsToolbarSegControl::segmentRect(int index)
{
    return QRect(index * segmentSize + 3, 0, segmentSize, segmentSize);
}

void FDOptionsToolbarSegControl::selectAt(const QPoint& point)
{
    // Nine rectangles are tried, the last hit winning; the ninth selects the last segment.
    for (int i = 0; i <= segmentCount; ++i)
        if (segmentRect(i).contains(point))
            selected_ = i;
    // Brings the ninth rectangle's 8 back to 7. A point outside all rectangles leaves the earlier
    // selection, which is reported again.
    selected_ = std::clamp(selected_, 0, segmentCount - 1);
    update();
    if (delegate_)
        delegate_->switchToViewAtIndex(selected_);
}

void FDOptionsToolbarSegControl::mousePressEvent(QMouseEvent* event)
{
    selectAt(event->position().toPoint());
}

void FDOptionsToolbarSegControl::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        selectAt(event->position().toPoint());
}

void FDOptionsToolbarSegControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted before the picture, which would otherwise be covered by it.
    p.fillRect(segmentRect(selected_), QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    p.drawPixmap(QPointF(6, 0), KTImage::named(QStringLiteral("FDControlsBar")));
}
