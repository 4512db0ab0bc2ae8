#pragma once
// The data grid of a table data view: one row per record, one column per field, column 0 the
// record id. On top of a plain table it keeps a cell cursor (moved by clicks, Tab and the
// arrows, drawn as a box, followed by the data panel), starts in-place editing only itself
// (Return, or a double click on Text, Number and Date cells), moves on after editing with Return and
// Tab (appending a record past the last row), offers a menu of cell commands per field type,
// and draws a dark area with a shadow below the last row.
//
// The model is the table data view, which also answers DVTableDataSource.

#include "records/DVCellTransfer.h"

#include <QAbstractItemDelegate>
#include <functional>
#include <optional>
#include <QPointer>
#include <QTableView>

class DVTableDataHeaderView;
class DVTableDataSource;
class QMenu;
class QLineEdit;

class DVTableDataTableView : public QTableView {
    Q_OBJECT
public:
    explicit DVTableDataTableView(QWidget* parent = nullptr);
    ~DVTableDataTableView() override;

    using QTableView::edit;

    DVTableDataHeaderView* dataHeader() const { return header_; }
    // Whether a cell is being edited in place.
    bool isEditingCell() const { return state() == EditingState; }
    DVTableDataSource* dataSource() const;

    // Whether a value is being typed into a cell: in place, or in a List cell's token editor.
    bool isTypingIntoCell() const { return isEditingCell() || tokenEditor_; }

    // The cell cursor. It stands on a record: when the rows are read again (another program
    // changed them) it stays on that record wherever it is shown, and on no row when the record
    // went (the cell commands then tell the person, and change nothing).
    bool isEditing() const { return editing_; }
    int editingRow() const { return editingrow_; }
    int editingColumn() const { return editingcolumn_; }
    qint64 editingRecord() const { return editingId_; }
    // The cell a List cell's token editor is open on (record -1: none open).
    qint64 listEditRecord() const { return tokenEditor_ ? customEditId_ : -1; }
    int listEditColumn() const { return customEditColumn_; }
    bool cursorIsValid() const;
    void setCursor(int row, int column);  // on at that cell; the data panel follows
    // Hands the text of a cell being edited (in place, or in a List cell's token editor) to the
    // data source and closes its editor (before the tab is left, saved or closed, or the rows are
    // read anew).
    void commitEditing();
    // The edit under way that the document brings in before Save, Close, Quit (KTEditsUnderWay):
    // a cell typed into in place, or in the List editor, is written. Text its field cannot read
    // is not: its editor stays open with it, and the answer is what the field takes.
    QString commitTyping();

    // The data panel follows the cursor; the whole grid is redrawn.
    void updateEditBox();
    void refreshDataPane();
    // Leaves the cursor and shows the panel's not-applicable pane.
    void setToNA();
    // Starts in-place editing of one cell (the only way editing starts). The cell is the one of
    // the record the row shows as the call comes: when the rows are read again first, the same
    // record's cell, wherever it is shown now. Answers its row (-1: none, the record went).
    int newEditColumn(int column, int row);
    // The identifier (field name) and field type of a column.
    QString columnIdentifier(int column) const;
    QString fieldType(int column) const;

    // The menu of cell commands for the cell at a point (none for a type without one); moves
    // the cursor there first.
    QMenu* menuForPoint(const QPoint& viewportPoint);
    static QStringList menuTitles(const QString& fieldType);  // "-" for a separator

    // Drop target state (the drop itself is the cell transfer's).
    bool isAnimating() const { return animating_; }
    float phase() const { return phase_; }
    void startAnimation();
    void stopAnimation();
    void animateFrame();

    static QColor gridColour();

    // Cell transfer without the panels: the import and export of the cursor cell for a chosen
    // path, and a drop of data on a cell (false: refused, nothing written).
    bool importFileIntoCellFromPath(const QString& path);
    bool exportCellToPath(const QString& path, QString* error = nullptr);
    // The same for the cell of a record in a column (the cell chosen when a panel opened).
    bool importFileIntoRecord(const QString& path, qint64 id, int column);
    bool exportRecordToPath(const QString& path, qint64 id, int column, QString* error = nullptr);
    bool dropMimeData(const QMimeData* data, int row, int column);
    // Opens a URL on the desktop (tests put a recorder in its place).
    static std::function<bool(const QUrl&)>& urlOpener();

public slots:
    void cut();
    bool copy();  // true when the value went to the clipboard
    void paste();
    bool clear();
    void setToZero();
    void setToToday();
    void toggleBoolean();
    void editInTable();
    void editInDataPanel();
    void revealFilePathInFinder();
    void openFilePath();
    void importFileIntoCell();
    void exportCellToFile();
    void tokenFieldDone();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A printable key on the cursor cell of a field typed in place (text, number, date, path).
    bool startsTyping(const QKeyEvent* event) const;
    // The same on the cursor's column, whether or not its record is shown.
    bool startsTypingOnRecord(const QKeyEvent* event) const;
    // A click acts on the record shown under the mouse as it is pressed; when the rows are read
    // again first, the whole click (press, release, double click) goes to that record's cell
    // wherever it is shown now, and to none when it went. So it does when the cell moved from
    // under the mouse (a column before it widened to a value the press had written: what the
    // Data window held for the cell it showed), and when the grid moved in its window (a bar
    // above it opened). A press that is the second click of a double click goes on with the
    // click before it: to the cell it began on. The person's own scrolling while the button is
    // down is not followed: the click goes to what the mouse is over.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The person's own scrolling, which a click under way does not follow.
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The rows were read again: the cursor and a List cell's token editor stay on their records.
    void reset() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Another cell made current ends the editor of the cell left (see closeEditor).
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void sectionMoved(int logical, int oldVisual, int newVisual);

private:
    void abandonEditing();
    void panelComplete();
    void pointPanel(const QString& column, int row);
    void showPanel();
    bool cursorInside() const;
    void writeValue(const QVariant& value);
    QVariant cursorValue(bool forGrid) const;
    // The record a row shows (-1: none).
    qint64 recordAt(int row) const;
    void setCursorRow(int row);
    // The cursor stands on a record: one shown, or one that went since it was chosen.
    bool cursorOnRecord() const;
    // The cursor's record went: the person is told (true), and the command does nothing.
    bool cursorRecordWent() const;
    // The cursor stands on a cell of the grid; when its record went, the person is told (false).
    bool cursorCell() const;
    // Where an event of the click begun by the last press acts now (see mousePressEvent); none
    // when that click's record went.
    std::optional<QPoint> gesturePoint(const QPoint& at, bool bringIntoView = false);
    QPoint scrollOffsets() const;
    // Hands a mouse event on to the table, moved to another point.
    template <typename Handler>
    void sendMoved(QMouseEvent* event, const QPoint& at, Handler handler);
    void missingFileSheet();
    DVCellTransfer::Cell transferCell(int column) const;
    void openTokenEditor(int row, int column);
    // Opens the cell's editor of an Options field with its pop-up of choices shown.
    void openOptionsPopup(int row, int column);

    DVTableDataHeaderView* header_ = nullptr;
    bool editing_ = false;
    int editingrow_ = -1;
    int editingcolumn_ = -1;
    qint64 editingId_ = -1;   // the record of the cursor's row
    int customEditRow_ = -1;
    int customEditColumn_ = -1;
    qint64 customEditId_ = -1;  // the record the token editor edits
    // The click under way: the record pressed, where in its cell, and how far the rows moved it.
    qint64 pressedId_ = -1;
    int pressedRow_ = -1;
    int pressedColumn_ = -1;
    QPoint pressedVisual_;  // where the cell pressed showed as it was pressed
    QPoint pressedOrigin_;  // ... and where the grid showed on the screen then
    QPoint personScroll_;   // how far the person scrolled the grid since (the wheel, a drag past its edge)
    QPoint gestureShift_;
    bool gestureGone_ = false;
    quint64 releasedAt_ = 0;   // the release of the last click, when and where on the screen
    QPointF releasedGlobal_;
    int resets_ = 0;        // how many times the rows were read again
    int pressResets_ = 0;   // ... when the click's place was last settled
    QPointer<QLineEdit> tokenEditor_;
    bool startEditing_ = false;
    bool currentChanging_ = false;  // the table is ending the editor of the cell it leaves
    bool movingBack_ = false;
    int dragrow_ = -1;
    int dragcolumn_ = -1;
    float phase_ = 2;
    bool animating_ = false;
};
