/*
 * Keeps a copy of the data source's row texts and draws, hit-tests and selects from that copy, so
 * a change in the source shows only after reloadData(). Clicks, keys and calls change the
 * selection through selectRow(), which sends selectionDidChange() only on a real change;
 * reloadData() drops a lost row itself. Row geometry comes from the pitch, the row height plus one
 * for the gap.
 */
#include "exchange/DVTemplateObjectView.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

DVTemplateObjectView::DVTemplateObjectView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    // Strong focus lets a click or Tab give the list the keyboard; without it the arrow keys would
    // not arrive.
    setFocusPolicy(Qt::StrongFocus);
}

void DVTemplateObjectView::setDatasource(DataSource* source)
{
    datasource_ = source;
}

void DVTemplateObjectView::reloadData()
{
    if (!datasource_)
        return;
    objects_.clear();
    const int rows = datasource_->numberOfRowsInList(this);
    for (int row = 0; row < rows; ++row)
        objects_ << datasource_->valueForRow(this, row);
    // With rows 0 and 1 left, a selection of 2 is gone; -1 never is. A row still in range stays
    // selected by number, without a signal, even if its text changed.
    const bool gone = selectedRow_ >= rows;
    if (gone)
        selectedRow_ = -1;  // the row it named is gone
    if (!sourceView_)
        resize(width(), pitch_ * rows);
    update();
    if (gone)
        emit selectionDidChange();
}

void DVTemplateObjectView::selectRow(int row)
{
    const int before = selectedRow_;
    selectedRow_ = row >= 0 && row < numberOfRows() ? row : -1;
    update();
    if (selectedRow_ != before)
        emit selectionDidChange();
}

void DVTemplateObjectView::setRowHeight(int height)
{
    // The pitch stays at least 1. The list's height does not follow until the next reloadData().
    pitch_ = qMax(1, height + 1);
    update();
}

QRect DVTemplateObjectView::rowRect(int row) const { return QRect(0, pitch_ * row, width(), pitch_ - 1); }

void DVTemplateObjectView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    for (int row = 0; row < numberOfRows(); ++row) {
        const QRect rect(0, pitch_ * row, area.right() + 1, pitch_ - 1);
        if (rect.top() + pitch_ - 1 > height())
            return;  // a row cut off ends the drawing, the edge line included
        QColor text(Qt::white);
        if (row == selectedRow_) {
            QLinearGradient band(rect.topLeft(), rect.bottomLeft());
            band.setColorAt(0, QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.7f));
            band.setColorAt(1, QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.7f));
            painter.fillRect(rect, band);
            text = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
        }
        painter.setPen(text);
        const QFontMetrics metrics(font());
        // Centres the text line: at pitch 17, row 2 starts at 34, so a 14 high font gives 34 + 8 -
        // 7 = 35.
        const int y = rect.top() + (pitch_ - 1) / 2 - metrics.height() / 2;
        painter.drawText(QRect(8, y, qMax(0, width() - 12), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(objects_.at(row), Qt::ElideRight, qMax(0, width() - 12)));
    }
    if (sourceView_)
        painter.fillRect(QRect(area.right(), 0, 1, area.bottom() + 1), QColor::fromRgbF(1, 1, 1, 0.23f));
}

void DVTemplateObjectView::mousePressEvent(QMouseEvent* event)
{
    int hit = -1;
    for (int row = 0; row < numberOfRows() && hit < 0; ++row)
        if (rowRect(row).contains(event->position().toPoint()))
            hit = row;
    // Selecting first means that receivers of clicked() already read the new row.
    selectRow(hit);
    emit clicked(this);
}

void DVTemplateObjectView::keyPressEvent(QKeyEvent* event)
{
    const int before = selectedRow_;
    // An arrow key that cannot move, at either end or with nothing selected, is still consumed
    // here and not passed to the parent.
    if (event->key() == Qt::Key_Up && selectedRow_ > 0)
        selectRow(selectedRow_ - 1);
    else if (event->key() == Qt::Key_Down && selectedRow_ >= 0 && selectedRow_ + 1 < numberOfRows())
        selectRow(selectedRow_ + 1);
    else if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    update();
    if (selectedRow_ != before)
        emit clicked(this);
}
