#pragma once
// The row list of the designer's Actions and Outlets panels: one title per row, white on the
// dark panel, the highlighted row washed lighter, the connected row marked with a dot. A click
// highlights a row; a double click marks it and tells the target, with the method name that
// the row's title stands for.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class FDActionOutletObjectView;

// Gives the list its rows when set (reloadData).
class FDActionOutletDataSource {
public:
    virtual ~FDActionOutletDataSource() = default;
    virtual int numberOfRows(FDActionOutletObjectView* list) = 0;
    virtual QString objectValue(FDActionOutletObjectView* list, int row) = 0;
};

// Hears the double click: the list, its highlighted row (-1 for none) and the method name of
// that row's title (none without a row).
class FDActionOutletTarget {
public:
    virtual ~FDActionOutletTarget() = default;
    virtual void doubleAction(FDActionOutletObjectView* list, int row, const std::optional<QString>& name) = 0;
};

class FDActionOutletObjectView : public QWidget {
    Q_OBJECT
public:
    explicit FDActionOutletObjectView(QWidget* parent = nullptr);

    // "Next Key View" gives nextKeyView: words joined, the first lower-cased at its start, the
    // others upper-cased; empty words (repeated or leading spaces) add nothing.
    static QString makeIntoMethod(const QString& title);

    QStringList objects() const { return objects_; }
    // Replaces the titles and clears the highlight.
    void setObjects(const QStringList& titles);
    void reloadData();
    int numberOfRows() const { return objects_.size(); }

    int selectedRow() const { return selectedRow_; }
    // The first index when it is a row, else none.
    void selectRowIndexes(const QList<int>& indexes, bool extend = false);
    void deselectAll() { selectedRow_ = -1; update(); }
    int circledRow() const { return circledRow_; }
    void setCircledRow(int row) { circledRow_ = row; update(); }
    // Marks the highlighted row.
    void doubleAction();

    void setTarget(FDActionOutletTarget* target) { target_ = target; }
    FDActionOutletDataSource* datasource() const { return datasource_; }
    void setDatasource(FDActionOutletDataSource* source) { datasource_ = source; }

    // The pitch is one point more than the row's height.
    int rowHeight() const { return pitch_ - 1; }
    void setRowHeight(int height) { pitch_ = height + 1; }
    int heightToFit() const { return numberOfRows() * pitch_; }
    int differenceInHeightToFit() const { return heightToFit() - height(); }
    // The row (full width, one point short of the pitch) holding the point; -1 for none.
    int rowAt(const QPointF& point) const;
    QRectF rowRect(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList objects_;
    FDActionOutletDataSource* datasource_ = nullptr;
    FDActionOutletTarget* target_ = nullptr;
    int pitch_ = 17;
    int selectedRow_ = 2;
    int circledRow_ = 100000;
};
