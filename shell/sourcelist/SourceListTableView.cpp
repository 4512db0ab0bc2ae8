#include "shell/sourcelist/SourceListTableView.h"

#include "shell/sourcelist/SourceListImageCell.h"
#include "shell/sourcelist/SourceListTableViewDelegate.h"
#include "shell/sourcelist/SourceListTextCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <cmath>

SourceListTableView::SourceListTableView(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(32);
    awakeFromNib();
}

void SourceListTableView::awakeFromNib()
{
    // No grid: the cells leave a 1-point gap between rows and none between columns.
    setShowGrid(false);
    setItemDelegateForColumn(0, new SourceListImageCell(this));
    setItemDelegateForColumn(1, new SourceListTextCell(this));
}

QList<QRectF> SourceListTableView::tileRects(const QRectF& cell, qreal imageWidth)
{
    QList<QRectF> rects;
    if (imageWidth <= 0)
        return rects;
    qreal x = std::trunc(cell.x());
    while (x < cell.x() + cell.width()) {
        rects.append(QRectF(x, cell.y(), imageWidth, cell.height()));
        x = std::trunc(x + imageWidth);
    }
    return rects;
}

int SourceListTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A click is followed from press to release, as the table follows the mouse while it is down;
// the notice goes out once, after the release, with the selection the click left.
void SourceListTableView::mousePressEvent(QMouseEvent* event)
{
    rowAtPress_ = selectedRow();
    pressed_ = true;
    QTableView::mousePressEvent(event);
}

void SourceListTableView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (!pressed_)
        return;
    pressed_ = false;
    QWidget* top = window();
    if (top && top->isActiveWindow() && QApplication::focusWidget() != this)
        return;
    if (selectedRow() != rowAtPress_)
        return;
    if (auto* listener = dynamic_cast<SourceListTableViewDelegate*>(delegate_.data()))
        listener->tableViewDidMouseUp(this, event);
}
