/*
 * Paints the template window's backdrop and lets its title bar act as the handle for moving the
 * window. A press in the bar records the grip point, moves keep the window at that distance from
 * the cursor, and a release ends the drag.
 */
#include "exchange/DVTemplateBackgroundView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

DVTemplateBackgroundView::DVTemplateBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void DVTemplateBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The two fills meet at kColumnWidth without overlapping; both are translucent, so an overlap
    // would show as a darker strip.
    painter.fillRect(QRect(0, 0, kColumnWidth, h), QColor::fromRgbF(0.03f, 0.03f, 0.03f, 0.72f));
    painter.fillRect(QRect(kColumnWidth, 0, w - kColumnWidth, h), QColor::fromRgbF(0, 0, 0, 0.72f));
    // The title bar darkens towards its bottom edge.
    const QRect bar(0, 0, w, kTitleHeight);
    // Runs upwards: stop 0 is the bottom edge.
    QLinearGradient shade(bar.bottomLeft(), bar.topLeft());
    shade.setColorAt(0, QColor::fromRgbF(0.01f, 0.01f, 0.01f, 0.36f));
    shade.setColorAt(1, QColor::fromRgbF(0.01f, 0.01f, 0.01f, 0.18f));
    painter.fillRect(bar, shade);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(13);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(bar, Qt::AlignCenter, title());
    painter.fillRect(QRect(0, kTitleHeight, w, 1), QColor::fromRgbF(1, 1, 1, 0.23f));
}

void DVTemplateBackgroundView::mousePressEvent(QMouseEvent* event)
{
    dragging_ = event->button() == Qt::LeftButton && event->position().y() < kTitleHeight;
    // With the window at (200, 200) and a press at (250, 210) the offset is (50, 10); a cursor at
    // (300, 260) then puts the window at (250, 250).
    if (dragging_)
        dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void DVTemplateBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void DVTemplateBackgroundView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }
