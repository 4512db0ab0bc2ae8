#pragma once
// The text column of a SourceListTableView: the row background, then the text in white when
// selected and black otherwise, 3 points in and 8 points down.

#include <QStyledItemDelegate>

class SourceListTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SourceListTextCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The background of a cell: selected cells tile "SelectedRowBackground" (the "Overview" row:
    // "SelectedRowBackgroundTop"); of the unselected cells only the "Overview" row gets
    // "UnselectedTop". Answers the image name drawn, or "" for none.
    static QString drawRowBackground(QPainter& painter, const QRectF& cell, bool highlighted, bool overviewRow);
};
