/*
 * Draws a table cell as a grey check mark when its check state is on and leaves it blank
 * otherwise, in place of the usual item painting.
 */
#include "scripting/colouring/KTSyntaxPrefCheckCell.h"

#include <QApplication>
#include <QPainter>

void KTSyntaxPrefCheckCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
        return;
    QFont font = QApplication::font();
    font.setPointSizeF(15.0);
    // The view's painter is shared with other cells, so its font and pen are put back afterwards.
    painter->save();
    painter->setFont(font);
    painter->setPen(QColor::fromRgbF(0.35f, 0.35f, 0.35f));
    // Raised by 2 points from the centre.
    painter->drawText(option.rect.translated(0, -2), Qt::AlignCenter, QStringLiteral("\u2713"));
    painter->restore();
}
