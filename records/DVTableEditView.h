#pragma once
// One table data view: the rows of one user table in a data grid, with a filter bar above it.
// The top data view of a container shows the whole table; a nested one shows only the rows
// linked to one row of its parent view through a Relationship field.
//
// The view is the grid's model and data source. Its SELECT text (standardQuery) names the
// non-media fields, the filter and the order; it runs as a bound statement whose rows are read
// lazily by position (DVTableRowCache), so a table of a million rows opens at once. Media
// values are never selected with the rows: they are read by id, one cell at a time.

#include "core/data/KTFieldFormatting.h"
#include "core/data/DVRelationshipManager.h"
#include "platform/KTDict.h"
#include "records/DVInsertRecord.h"
#include "shell/bars/DVQueryFilterView.h"
#include "records/DVTableDataSource.h"
#include "records/DVTableEditContainer.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "records/DVTableRowCache.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVIdentifiedView;
class DVTableDataHeaderCell;
class DVTableDataTableView;
class DVTableEditContainer;
class KTDatabase;
class QFont;
class QFontMetricsF;
class QLabel;
class QTimer;
class KTFormatter;
class KTRecordSwitcherController;

class DVTableEditView : public QAbstractTableModel,
                        public DVTableDataSource,
                        public DVQueryFilterOwner,
                        public DVInsertRecordDelegate {
    Q_OBJECT
public:
    // commaIndexes: for a nested view, the parent row's linked ids ("3,7,12").
    DVTableEditView(const QString& name, KTDatabase* database, QWidget* window, const QString& commaIndexes = QString(),
                    QObject* document = nullptr, DVTableEditView* parent = nullptr, int parentRowid = -1,
                    const KTDict& relationship = KTDict(), bool isBackwards = false);
    ~DVTableEditView() override;

    DVIdentifiedView* view() const;
    DVTableDataTableView* tableView() const { return tableView_; }
    DVQueryFilterView* queryView() const { return queryView_; }
    DVTableEditContainer* container() const { return container_; }
    void setContainer(DVTableEditContainer* container) { container_ = container; }
    QObject* document() const { return document_; }
    DVTableEditView* parentView() const { return parent_; }
    int parentRowid() const { return parentRowid_; }
    KTDict relationship() const { return relationship_; }
    bool isBackwards() const { return isBackwards_; }

    QString name() const { return QString(); }  // the container labels the tab
    QString tableName() const override { return pureName_; }
    QString pureName() const override { return pureName_; }
    bool isForm() const override { return false; }
    QString indices() const { return inString_; }
    KTDatabase* database() const override { return database_; }
    QWidget* cellView() const override;
    QString datatypeForColumn(const QString& identifier) const override;
    // A Date cell takes a date, a Number cell a number its field's formatter reads whole; both
    // take the empty text.
    bool acceptsTypedText(const QString& identifier, const QString& text) const override;
    void sayWhatColumnTakes(const QString& identifier, QWidget* cell) override;
    // The line shown when typed text is refused: what the field takes.
    QString whatColumnTakes(const QString& identifier) const override;
    bool rowIsStored(int row) override;
    bool recordIsStored(qint64 id) override;
    void sayRecordIsGone(qint64 id) override;
    void sendOffCaches() override;
    // Runs the query again when what it read may have changed since it ran (rows added or
    // deleted behind the grid's back), keeping the selected record and the record at the top of
    // the grid where they are still among the rows; while a cell is edited, once the editing
    // ends.
    void showStoredRows();
    bool showStoredRowsIfChanged() override;
    // The last such line said (tests read it after the line's own time is over).
    QString lastRefusalLine() const { return lastRefusalLine_; }
    void cleanUp() {}

    // ---- The row query ------------------------------------------------------------------------
    QString buildAllColumns() const;
    QString buildNonMediaColumns() const;
    // The SELECT text (operands as quoted literals); the bound form below is what runs.
    QString standardQuery(bool allColumns) const;
    QString queriedStdSelect() const { return standardQuery(false); }
    DVTableRowCache::Query boundQuery() const;
    // Runs the query again and reloads the grid.
    void requery();
    void refresh();
    void resetColumns();
    void clearResultsTableView();
    DVTableRowCache& rowCache() { return cache_; }
    bool hasResult() const { return hasResult_; }
    // How many times the rows were queried (each filter change queries once).
    int requeryCount() const { return requeries_; }
    // While the rows of a query still come in (past a moment), the bottom bar tells how many
    // came so far and offers Stop, which keeps those rows as the result.
    Q_INVOKABLE void stopLoading(QObject* sender = nullptr);
    QWidget* loadingIndicator() const { return loadingBox_; }
    QString loadingText() const;
    // A read of the rows that failed (the disk, the memory or another writer stood in the way):
    // the grid keeps the rows it showed, and the bottom bar says that the rows could not be
    // read and why, until they are read again (the next time the grid is shown or queried).
    // Empty while every read succeeded.
    QString readFailureText() const;
    QLabel* readFailureLabel() const { return readFailureLabel_; }

    // ---- Filter bar -----------------------------------------------------------------------------
    void superviewDidChange(QObject* sender, const KTDict& savedQuery, bool resizeAux = false);
    void toggleQueryView(QObject* sender = nullptr);
    void queryButton(QObject* sender = nullptr);
    void queryFilterDidChange(QObject* bar) override;

    // ---- Cells ----------------------------------------------------------------------------------
    QVariant objectValue(const QString& identifier, int row, bool forGrid) override;
    QString valueReadFailure() const override { return valueReadFailure_; }
    // Writes into the record the row shows now (the grid's editors, its check boxes and
    // Relationship buttons map a person's input to a row at the moment it comes).
    void setObjectValue(const QVariant& value, const QString& identifier, int row) override;
    // Every write of a value into a cell ends here: the record is told by its id. A record no
    // longer stored takes nothing, and the person is told.
    void setObjectValueOfRecord(const QVariant& value, const QString& identifier, qint64 id) override;
    void setObjectValueOfRecordFromPanel(const QVariant& value, const QString& identifier, qint64 id) override;
    QVariant objectValueOfRecord(const QString& identifier, qint64 id, bool forGrid) override;
    qint64 recordIdAt(int row) override { return rowidAt(row); }
    // The row of a record among the rows (looked for from `near` on); -1 when it is not one of
    // them, or not counted yet.
    int rowOfRecord(qint64 id, int near = 0) override;
    void addButton(QObject* sender) override;
    bool moveColumnAtIndex(int from, int to) override;
    void columnDidMove(int from, int to) override;
    QObject* dataPanel() const override;
    // Ctrl+End in the grid: while the rows are still counted, the selection follows to the
    // last row as they come in.
    void gridWentToLastRow() override;
    // The record id of a row; -1 when there is none.
    qint64 rowidAt(int row);
    // The field names and types of the grid's columns, in order.
    QStringList columnNames() const { return fields_; }
    QStringList columnTypes() const { return types_; }

    // ---- Sorting --------------------------------------------------------------------------------
    void tableViewDidClickTableColumn(int column);
    QString sortColumn() const { return sortField_; }
    bool sortIsAscending() const { return sortIsAscending_; }
    DVTableDataHeaderCell* headerCell(int column) const;

    // ---- Column widths --------------------------------------------------------------------------
    void redisplayTable();
    void buildAutosizingInformation();
    bool needsRedisplay() const { return redisplay_; }
    qreal widthOfValue(const QVariant& value, const QString& datatype, int column) const;
    // The widest a column is made to show its values' text: a third of the grid's width, at
    // least 100 and at most kWidestText (a long value is cut in its cell, so that the other
    // columns stay in sight); a person may drag a column wider.
    static constexpr qreal kWidestText = 320;
    qreal widestText() const;
    QFont attribtuesForColumn(int column) const;
    // Rows sampled per column: ceil(800 / columns), at most 100.
    static int sampleSize(int columns);
    static unsigned C9RandomUIntegerBetween(unsigned a, unsigned b);

    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName);

    // ---- Records --------------------------------------------------------------------------------
    // Deletes the selected record: in a top view after the delete question (when the setting
    // asks for it), in a nested view after the question whether to unlink or delete.
    Q_INVOKABLE void removeButton(QObject* sender = nullptr);
    // Nested views: links an existing row chosen in the insert-record sheet; unlinks the
    // selected row (it stays in its table).
    Q_INVOKABLE void insertButton(QObject* sender = nullptr);
    Q_INVOKABLE void uninsertButton(QObject* sender = nullptr);
    void insertButtonSheetEnded(const QString& rowid) override;
    QStringList insertRecordIndices() const override { return parentIds_; }
    // Answers of the delete questions.
    enum { DeleteAnswer = 1, DontDeleteAnswer = 0 };
    enum { RemoveFromRelationship = 1, DeleteFromDatabase = 2, CancelRemove = 3 };
    // The answers act on the record that was selected when the question was asked (without one:
    // the record selected now).
    void d1(int returnCode);
    void d1(int returnCode, qint64 id);
    void removeButtonDidEnd(int returnCode);
    void removeButtonDidEnd(int returnCode, qint64 id);
    // The question or refusal sheet shown last, while it is open.
    QMessageBox* currentSheet() const { return sheet_; }
    // The insert-record sheet while it is open.
    QWidget* insertSheet() const { return insertSheet_; }

    // ---- Links (this view is the parent of the nested view that asks) ----------------------
    // The link store makes or removes the link between this view's row parentRowid and the
    // child's row; backwards when this view's table holds the line's end field.
    // A change that failed puts why into *error (given).
    DVRelationshipManager::Result childUpdatedAdded(DVTableEditView* child, const KTDict& line, int parentRowid,
                                                    const QString& addedIndex, bool backwards, QString* error = nullptr);
    DVRelationshipManager::Result childUpdatedRemoved(DVTableEditView* child, const KTDict& line, int parentRowid,
                                                      const QString& removedIndex, bool backwards, QString* error = nullptr);
    // A new row of the child's table linked to the parent row, or none at all.
    DVRelationshipManager::Result childAddedNewRow(DVTableEditView* child, const KTDict& line, int parentRowid,
                                                   bool backwards, QString* newId, QString* error = nullptr);
    // The child's row deleted from its table and from every list that names it.
    DVRelationshipManager::Result childDeletedRow(DVTableEditView* child, const KTDict& line, int parentRowid,
                                                  const QString& deletedIndex, bool backwards, QString* error = nullptr);
    // The ids of a nested view's own list, in order.
    QStringList linkedIds() const { return parentIds_; }

    // ---- Row moves --------------------------------------------------------------------------
    Q_INVOKABLE void gotoFirstRow(QObject* sender = nullptr);
    Q_INVOKABLE void gotoPreviousRow(QObject* sender = nullptr);
    Q_INVOKABLE void gotoNextRow(QObject* sender = nullptr);
    Q_INVOKABLE void gotoLastRow(QObject* sender = nullptr);
    Q_INVOKABLE void refreshValueOfTextField(QObject* sender = nullptr);
    void controlTextDidChange();
    void gotoRowTextField();
    Q_INVOKABLE void gotoStartButton(QObject* sender = nullptr);
    Q_INVOKABLE void backButton(QObject* sender = nullptr);
    Q_INVOKABLE void forwardButton(QObject* sender = nullptr);
    Q_INVOKABLE void gotoEndButton(QObject* sender = nullptr);
    Q_INVOKABLE void gotoSheetButton(QObject* sender = nullptr);
    void gotoSheetFinished(int row);
    // The selected row, or -1.
    int selectedRow() const;
    QLineEdit* rowTextField() const { return rowTextField_; }
    KTRecordSwitcherController* recordSwitcher() const { return switcher_; }
    QWidget* rowButton() const { return rowButton_; }
    Q_INVOKABLE void openTextEditor(QObject*) {}
    Q_INVOKABLE void relEnd(QObject*) {}

    // ---- The item model -------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void rowsRequeried();
    // The rows counted after the first screen came in.
    void rowsCounted();

private:
    // Every laying out anew of the rows or the columns closes the grid's editors: what is being
    // typed into a cell goes to its record first (a column moved, the columns of a changed design
    // shown, the rows read again).
    void beginReset();
    // The date typed into a Date column (its own form or any form a date is typed in); an
    // invalid date when the text is none.
    QDateTime typedDate(int column, const QString& text) const;
    std::optional<double> typedNumber(int column, const QString& text) const;
    // Typed text was refused: a beep, the line of what the field takes beside the cell, and the
    // cell shows its stored value again.
    void refuseTypedText(qint64 id, int column);
    // A value as the grid answers it, from the text the table stores (Options: the choice's
    // position; Number: a double).
    QVariant valueOfStoredText(const QString& identifier, const QString& text) const;
    void sayWhatColumnTakes(const QString& identifier, QWidget* widget, const QRect& cell);
    // The ORDER BY key of the sorted column.
    QString sortKey() const;
    void buildView();
    void updateLoadingIndicator();
    QWidget* sheetWindow() const;
    // Opens a question or refusal as a sheet; the answer (1 for the first button, 2, 3 ...; 0
    // when dismissed) goes to done.
    QMessageBox* beginSheet(const QString& message, const QString& informative, const QStringList& buttons,
                            std::function<void(int)> done = {});
    void tooManyRecords();
    void setIds(const QStringList& ids);
    void openNested(const QString& field, qint64 id);
    bool isNested() const { return !relationship_.isNull(); }
    void selectRowAlone(int row);
    // A row past the rows counted so far: selected when the count reaches it, a beep when the
    // count ends before it. False when every row is counted (the row is not there).
    bool selectRowOnceCounted(int row);
    // After a turn of the count: the moves that wait for it follow.
    void followCount(bool followLast);
    void updateHurry();
    void unlinkRecord(qint64 id);
    // The id of a record of a nested view as stored in link lists; empty, after a beep, when
    // there is none or the parent's list is empty.
    QString linkedIdOf(qint64 id);
    void deleteRecord(qint64 id);
    void deleteLinkedRecord(qint64 id);
    void addNested();
    // A link change the store did not make: refused by the relationship's kind, or failed.
    void linkNotMade(DVRelationshipManager::Result result, const QString& error);
    bool tableIsKnown() const;
    QStringList selectedFields() const;  // the non-media fields the query names, id included
    QString displayText(int column, const QVariant& value) const;
    QString sampleText(int column, const QVariant& value, const QString& type, bool* isText) const;
    // The width of a sampled text as its cell shows it, no more than a column takes from a value.
    qreal shownTextWidth(const QFontMetricsF& metrics, const QString& text) const;
    int cacheColumn(const QString& field) const;

    QString name_;
    QString pureName_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    QString inString_;
    QStringList parentIds_;
    QPointer<QObject> document_;
    QPointer<DVTableEditView> parent_;
    int parentRowid_ = -1;
    KTDict relationship_;
    bool isBackwards_ = false;
    bool redisplay_ = true;
    bool refreshing_ = false;  // within refresh()
    QString sortField_;
    bool sortIsAscending_ = false;
    int sortColumnIndex_ = -1;
    int sortGeneration_ = -1;
    int generation_ = 0;

    QPointer<DVIdentifiedView> mainView_;
    DVTableDataTableView* tableView_ = nullptr;
    DVQueryFilterView* queryView_ = nullptr;
    QPointer<DVTableEditContainer> container_;

    QStringList fields_;  // grid columns
    QStringList types_;
    std::vector<std::unique_ptr<DVTableDataHeaderCell>> headerCells_;
    QStringList queryFields_;  // the columns of the running query, in order
    mutable DVTableRowCache cache_;
    std::vector<KTFieldFormatting> formattings_;  // display text of each column's values
    QString lastRefusalLine_;
    bool showStoredQueued_ = false;
    bool showStoredAfterEdit_ = false;
    bool keepWidths_ = false;  // a write from the Data window: the columns keep their widths
    QList<QStringList> options_;
    bool hasResult_ = false;
    int requeries_ = 0;          // queries run so far
    bool holdRequery_ = false;   // while the bar opens or closes
    bool followLast_ = false;    // "last row" asked for before every row was counted
    bool followBottom_ = false;  // the scroll bar taken to its end before every row was counted
    int pendingRow_ = -1;        // a row typed past the rows counted so far, selected once counted
    int pendingFrom_ = -1;       // the row selected when it was typed (another move drops it)
    qint64 pendingRecord_ = -1;  // a record selected before the rows were read again, not counted yet
    QPointer<QMessageBox> sheet_;
    QPointer<QWidget> insertSheet_;
    QPointer<QLineEdit> rowTextField_;
    QPointer<QWidget> rowButton_;
    KTRecordSwitcherController* switcher_ = nullptr;
    QPointer<QWidget> loadingBox_;
    QPointer<QLabel> loadingLabel_;
    QPointer<QWidget> stopButton_;
    QPointer<QLabel> readFailureLabel_;
    QString valueReadFailure_;  // why the last media value asked for could not be read
    bool readFailureQueued_ = false;
    void updateReadFailure();
    QTimer* loadingTimer_ = nullptr;
    QElapsedTimer loadingClock_;  // since the query that is still reading ran
    static constexpr qint64 kLoadingShownAfter = 500;  // milliseconds
};
