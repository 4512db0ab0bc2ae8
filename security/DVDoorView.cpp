/*
 * Paints one door as a vertical gradient with a dark line at its meeting edge, and reports clicks
 * through a callback.
 */
#include "security/DVDoorView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

DVDoorView::DVDoorView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // paintEvent() fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DVDoorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    const bool left = isLeftDoor();
    gradient.setColorAt(0, left ? QColor(0xb4, 0xb4, 0xb4) : QColor(0xdc, 0xdc, 0xdc));
    gradient.setColorAt(1, left ? QColor(0x8c, 0x8c, 0x8c) : QColor(0xa8, 0xa8, 0xa8));
    p.fillRect(rect(), gradient);
    // The meeting edge.
    p.setPen(QColor(0, 0, 0, 60));
    if (left)
        p.drawLine(width() - 1, 0, width() - 1, height());
    else
        p.drawLine(1, 0, 1, height());
}

void DVDoorView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the door and released outside does not count as a click.
    if (rect().contains(event->position().toPoint()) && clicked_)
        clicked_();
}
