#pragma once
// The header of the data grid, 20 points high: each column drawn by its DVTableDataHeaderCell,
// which its table data view keeps and changes as the rows are sorted.

#include <QHeaderView>
#include <functional>

class DVTableDataHeaderCell;

class DVTableDataHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit DVTableDataHeaderView(QWidget* parent = nullptr);

    // Where the header finds the cell of a column (none draws a plain header).
    using CellProvider = std::function<DVTableDataHeaderCell*(int logicalIndex)>;
    void setCellProvider(CellProvider provider) { provider_ = std::move(provider); }
    int pressedSection() const { return pressed_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    CellProvider provider_;
    int pressed_ = -1;
};
