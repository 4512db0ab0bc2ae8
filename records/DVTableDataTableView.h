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

    // The cell cursor.
    bool isEditing() const { return editing_; }
    int editingRow() const { return editingrow_; }
    int editingColumn() const { return editingcolumn_; }
    bool cursorIsValid() const;
    void setCursor(int row, int column);  // on at that cell; the data panel follows
    // Hands the text of a cell being edited in place to the data source and closes its editor
    // (before the tab is left, saved or closed).
    void commitEditing();

    // The data panel follows the cursor; the whole grid is redrawn.
    void updateEditBox();
    void refreshDataPane();
    // Leaves the cursor and shows the panel's not-applicable pane.
    void setToNA();
    // Starts in-place editing of one cell (the only way editing starts).
    void newEditColumn(int column, int row);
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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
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
    void missingFileSheet();
    DVCellTransfer::Cell transferCell(int column) const;
    void openTokenEditor(int row, int column);
    // Opens the cell's editor of an Options field with its pop-up of choices shown.
    void openOptionsPopup(int row, int column);

    DVTableDataHeaderView* header_ = nullptr;
    bool editing_ = false;
    int editingrow_ = -1;
    int editingcolumn_ = -1;
    int customEditRow_ = -1;
    int customEditColumn_ = -1;
    QPointer<QLineEdit> tokenEditor_;
    bool startEditing_ = false;
    bool movingBack_ = false;
    int dragrow_ = -1;
    int dragcolumn_ = -1;
    float phase_ = 2;
    bool animating_ = false;
};
