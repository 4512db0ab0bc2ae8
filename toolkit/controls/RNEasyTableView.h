#pragma once
// The table of the field list: Return on the last row (or with no selection) and a double click
// in the empty band right below the last row ask the data source for a new row; Delete and
// Forward Delete ask it, a tenth of a second later, to remove one. Return while a cell is being
// edited only ends that editing.
//
// The data source is any object that implements RNEasyTableViewDataSource; it is looked up
// before every call and may be absent.

#include <QPointer>
#include <QTableView>

class RNEasyTableView;

class RNEasyTableViewDataSource {
public:
    virtual ~RNEasyTableViewDataSource() = default;
    virtual void addRowButtonPressed(RNEasyTableView* sender) = 0;
    virtual void removeRowButtonPressed(RNEasyTableView* sender) = 0;
};

class RNEasyTableView : public QTableView {
    Q_OBJECT
public:
    explicit RNEasyTableView(QWidget* parent = nullptr);

    void setDataSource(QObject* dataSource) { dataSource_ = dataSource; }
    QObject* dataSource() const { return dataSource_; }

    // Set while a mouse click is being handled; the owner also sets it around its own adding.
    bool allowsSelectingOne() const { return allowsSelectingOne_; }
    void setAllowsSelectingOne(bool allows) { allowsSelectingOne_ = allows; }

    // The row of the selection (the current row when it is selected, else the last selected
    // one); -1 when nothing is selected.
    int selectedRow() const;
    // The row whose cell is being edited, -1 when none.
    int editedRow() const;
    bool isEditing() const { return editedRow() >= 0; }

    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void askToAdd();
    void askToRemove();
    static bool handlesKey(int key);

    QPointer<QObject> dataSource_;
    bool allowsSelectingOne_ = false;
    QPersistentModelIndex editing_;
};
