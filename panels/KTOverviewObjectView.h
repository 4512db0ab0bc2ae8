#pragma once
// The list of one kind of object on the Overview: the names, one row per pitch (row height plus
// one point), drawn over whatever lies behind. It keeps its own selection, moves it with the up
// and down arrows and reports double clicks to its delegate.
//
// A list lower than its rows scrolls (wheel and arrow keys) and marks the rows beyond its
// edges with a small arrow.
//
// Data source and delegate are any objects; before each call the list checks that they answer
// the interface below. Rows change only at reloadData().

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class KTOverviewObjectView;

class KTOverviewObjectViewDataSource {
public:
    virtual ~KTOverviewObjectViewDataSource() = default;
    virtual int numberOfRowsInTableView(KTOverviewObjectView* list) = 0;
    virtual QVariant tableViewObjectValue(KTOverviewObjectView* list, const QString& column, int row) = 0;
};

class KTOverviewObjectViewDelegate {
public:
    virtual ~KTOverviewObjectViewDelegate() = default;
    virtual void doubleAction(QObject* sender) = 0;
};

class KTOverviewObjectView : public QWidget {
    Q_OBJECT
public:
    explicit KTOverviewObjectView(QWidget* parent = nullptr);

    void reloadData();
    void awakeFromNib();

    int numberOfRows() const { return int(objects_.size()); }
    QVariant objectAt(int row) const { return objects_.value(row); }
    int selectedRow() const { return selectedRow_; }
    // The first index becomes the selected row; an empty set or an index outside the rows
    // selects none. Nothing is redrawn.
    void selectRowIndexes(const QList<int>& indexes, bool extend = false);
    void deselectAll(QObject* sender = nullptr);

    QObject* datasource() const { return datasource_; }
    void setDatasource(QObject* datasource) { datasource_ = datasource; }
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    // Kept for the caller; the list itself does not use them.
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray doubleActionName() const { return doubleAction_; }
    void setDoubleAction(const QByteArray& action) { doubleAction_ = action; }

    // The public row height; the pitch is one more (17 at creation).
    int rowHeight() const { return pitch_ - 1; }
    void setRowHeight(int height) { pitch_ = height + 1; }
    int pitch() const { return pitch_; }

    double heightToFit() const { return double(objects_.size()) * pitch_; }
    // What the rows need minus the list's present height.
    double differenceInHeightToFit() const { return heightToFit() - height(); }
    // The row's rectangle (top-down, as the list draws).
    QRectF rectOfRow(int row) const;
    // The rows that fit in the list's height from the first shown row, and so are drawn.
    int numberOfDrawnRows() const;
    // A list lower than its rows need scrolls with the wheel and follows the arrow keys: the
    // first row shown, and how many rows fit.
    int topRow() const { return topRow_; }
    void scrollToRow(int row);
    void scrollRowToVisible(int row);
    int visibleRowCount() const;
    void displayMe();

    static constexpr int initialPitch = 17;
    static constexpr int initialSelection = 2;

signals:
    // The user moved the selection with the mouse or the arrow keys.
    void selectionDidChange(KTOverviewObjectView* list);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void click(const QPointF& point, int clickCount);
    void userChangedSelection(int before);

    QList<QVariant> objects_;
    QPointer<QObject> datasource_;
    QPointer<QObject> delegate_;
    QPointer<QObject> target_;
    QByteArray doubleAction_;
    int pitch_ = initialPitch;
    int selectedRow_ = initialSelection;
    int topRow_ = 0;
};
