/*
 * Paints column headers through cells supplied by a provider and tracks which section the mouse
 * holds down. Press and release change pressed_ and request a repaint, and paintSection compares
 * it with each section's logical index to choose the pressed look.
 */
#include "records/DVTableDataHeaderView.h"

#include "records/DVTableDataHeaderCell.h"

#include <QMouseEvent>
#include <QPainter>

DVTableDataHeaderView::DVTableDataHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("DVTableDataHeaderView"));
    setSectionsClickable(true);
    setHighlightSections(false);
    // The cell paints its own triangle, so Qt's indicator stays off.
    setSortIndicatorShown(false);
    setFixedHeight(20);
    setMinimumSectionSize(10);
}

QSize DVTableDataHeaderView::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), 20};
}

void DVTableDataHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    DVTableDataHeaderCell* cell = provider_ ? provider_(logicalIndex) : nullptr;
    if (cell) {
        cell->drawWithFrame(painter, rect, logicalIndex == pressed_);
        return;
    }
    // Without a provider or a cell, a temporary unsorted cell takes its title from the model.
    DVTableDataHeaderCell plain(model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    plain.drawWithFrame(painter, rect, logicalIndex == pressed_);
}

void DVTableDataHeaderView::mousePressEvent(QMouseEvent* event)
{
    // A press beyond the last section gives -1, which matches no column.
    pressed_ = logicalIndexAt(event->position().toPoint());
    viewport()->update();
    QHeaderView::mousePressEvent(event);
}

void DVTableDataHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(event);
}
