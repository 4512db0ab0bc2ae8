/*
 * Draws a table in three layers on each paint: the remembered base colour, the shading of the
 * selected row, then the ordinary cells. The constructor prepares this by taking the base and
 * highlight colours out of the palette, so that QTableView's own painting leaves the lower layers
 * visible. highlightRow gets its colours by sampling gradientInterpolate.
 */
#include "panels/KTOverviewTableView.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

void gradientInterpolate(void*, const double* in, float* out)
{
    using namespace KTOverviewShading;
    // Red runs from 152/255 + 0.125 = 0.721 at t = 0 to 173/255 + 0.125 = 0.803 at t = 1; alpha is
    // 1.125 throughout.
    const double t = in[0];
    for (int k = 0; k < 4; ++k)
        out[k] = float((1.0 - t) * dark[k] + t * light[k] + delta);
}

KTOverviewTableView::KTOverviewTableView(QWidget* parent)
    : QTableView(parent)
{
    // No standard highlight: the selected row is shaded by highlightRow() underneath its cells.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, Qt::transparent);
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    // The cells draw over the shading: the base is painted here, under them.
    base_ = pal.color(QPalette::Base);
    // Must follow the reading of base_, which would otherwise be transparent too.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

void KTOverviewTableView::setFrame(const QRect& geometry)
{
    setGeometry(geometry.x(), geometry.y(), geometry.width(), fixedHeight);
}

void KTOverviewTableView::highlightRow(QPainter& painter, int row)
{
    const int y = rowViewportPosition(row);
    const QRectF rect(0, y, viewport()->width(), rowHeight(row));
    // t = 0 at the bottom edge, t = 1 at the top edge; stops sampled from the shading.
    QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
    // Nine stops, at t = 0, 0.125 and so on to 1; Qt blends between them.
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        float c[4];
        gradientInterpolate(nullptr, &t, c);
        auto clamp = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
        gradient.setColorAt(t, QColor::fromRgbF(clamp(c[0]), clamp(c[1]), clamp(c[2]), clamp(c[3])));
    }
    painter.fillRect(rect, gradient);
}

void KTOverviewTableView::paintEvent(QPaintEvent* event)
{
    {
        // The enclosing block ends this painter before QTableView opens its own on the same
        // viewport.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), base_);
        if (selectionModel())
            for (const QModelIndex& index : selectionModel()->selectedRows())
                highlightRow(painter, index.row());
    }
    QTableView::paintEvent(event);
}
