#pragma once
// A two-column list in the source-list style: column 0 shows pictures, column 1 text. A selected
// row is painted by tiling "SelectedRowBackground" across it (the "Overview" row: its own images)
// and shows its text in white. When a click leaves the selection as it was, the delegate hears
// tableViewDidMouseUp, so that clicking the selected row again can repeat its selection handling.

#include <QPointer>
#include <QTableView>

class SourceListTableView : public QTableView {
    Q_OBJECT
public:
    explicit SourceListTableView(QWidget* parent = nullptr);

    // The delegate: told of clicks that left the selection unchanged when it implements
    // SourceListTableViewDelegate.
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Gives columns 0 and 1 their picture and text drawing; the gap between rows is 1 point.
    void awakeFromNib();

    // Where a row background image of that width is drawn across a cell, left to right.
    static QList<QRectF> tileRects(const QRectF& cell, qreal imageWidth);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int selectedRow() const;

    QPointer<QObject> delegate_;
    int rowAtPress_ = -1;
    bool pressed_ = false;
};
