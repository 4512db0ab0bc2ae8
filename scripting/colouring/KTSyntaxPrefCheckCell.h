#pragma once
// The Bold, Italic and Underline cells of the colour-category table: nothing when off, a grey
// check mark "✓" centred in the cell when on (the value of Qt::CheckStateRole).

#include <QStyledItemDelegate>

class KTSyntaxPrefCheckCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
