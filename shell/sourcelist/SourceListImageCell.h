#pragma once
// The picture column of a SourceListTableView: the row background, then the row's picture
// (its decoration) at its own size, centred, its bottom 2 points above the cell's bottom edge.

#include <QStyledItemDelegate>

class SourceListImageCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SourceListImageCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture of a row, whatever form the model gives it in.
    static QImage imageOf(const QModelIndex& index);
    // Whether the picture is the application image "Overview".
    static bool isOverviewImage(const QImage& image);
};
