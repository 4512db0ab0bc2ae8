/*
 * Paints the selection of a table as a framed band behind the cells. The constructor makes the
 * palette's own highlight transparent and starts from a white background. setBackgroundColour
 * keeps background_ and the palette's Base the same, so that the middle of the band matches the
 * rows around it.
 */
#include "scripting/colouring/KTSyntaxPrefTableView.h"

#include <QHeaderView>
#include <QPainter>

KTSyntaxPrefTableView::KTSyntaxPrefTableView(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // The band below stands for the selection: the usual highlight is not painted.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, Qt::transparent);
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    setPalette(pal);
    setBackgroundColour(Qt::white);
}

void KTSyntaxPrefTableView::setBackgroundColour(const QColor& colour)
{
    background_ = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    setPalette(pal);
    viewport()->update();
}

void KTSyntaxPrefTableView::paintEvent(QPaintEvent* event)
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!rows.isEmpty()) {
        QPainter p(viewport());
        const int row = rows.first().row();
        // Each fill covers the middle of the one before and leaves a line above and below: a
        // 22-point row is filled 22, 20, 18 and at last 16 points high.
        QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        p.fillRect(band, QColor::fromRgbF(0.22f, 0.459f, 0.843f));
        band.adjust(0, 1, 0, -1);
        p.fillRect(band, QColor::fromRgbF(0.765f, 0.835f, 0.953f));
        band.adjust(0, 1, 0, -1);
        p.fillRect(band, QColor::fromRgbF(0.929f, 0.949f, 0.984f));
        band.adjust(0, 1, 0, -1);
        p.fillRect(band, background_);
    }
    // The cells are painted last; called earlier, the band would cover their text.
    QTableWidget::paintEvent(event);
}
