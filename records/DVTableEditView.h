#pragma once
// One table data view: the rows of one user table in a data grid, with a filter bar above it.
// The top data view of a container shows the whole table; a nested one shows only the rows
// linked to one row of its parent view through a Relationship field.
//
// The view is the grid's model and data source. Its SELECT text (standardQuery) names the
// non-media fields, the filter and the order; it runs as a bound statement whose rows are read
// lazily by position (DVTableRowCache), so a table of a million rows opens at once. Media
// values are never selected with the rows: they are read by id, one cell at a time.

#include "platform/KTDict.h"
#include "shell/bars/DVQueryFilterView.h"
#include "records/DVTableDataSource.h"
#include "records/DVTableEditContainer.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "records/DVTableRowCache.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class DVIdentifiedView;
class DVTableDataHeaderCell;
class DVTableDataTableView;
class DVTableEditContainer;
class KTDatabase;
class QFont;
class KTFormatter;

class DVTableEditView : public QAbstractTableModel, public DVTableDataSource, public DVQueryFilterOwner {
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
    QString datatypeForColumn(const QString& identifier) const override;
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

    // ---- Filter bar -----------------------------------------------------------------------------
    void superviewDidChange(QObject* sender, const KTDict& savedQuery, bool resizeAux = false);
    void toggleQueryView(QObject* sender = nullptr);
    void queryButton(QObject* sender = nullptr);
    void queryFilterDidChange(QObject* bar) override;

    // ---- Cells ----------------------------------------------------------------------------------
    QVariant objectValue(const QString& identifier, int row, bool forGrid) override;
    void setObjectValue(const QVariant& value, const QString& identifier, int row) override;
    void addButton(QObject* sender) override;
    bool moveColumnAtIndex(int from, int to) override;
    QObject* dataPanel() const override;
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
    QFont attribtuesForColumn(int column) const;
    // Rows sampled per column: ceil(800 / columns), at most 100.
    static int sampleSize(int columns);
    static unsigned C9RandomUIntegerBetween(unsigned a, unsigned b);

    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName);

    // ---- The item model -------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void rowsRequeried();

private:
    void buildView();
    bool tableIsKnown() const;
    QStringList selectedFields() const;  // the non-media fields the query names, id included
    QString displayText(int column, const QVariant& value) const;
    QString sampleText(int column, const QVariant& value, const QString& type, bool* isText) const;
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
    std::vector<std::shared_ptr<KTFormatter>> formatters_;
    QList<QStringList> options_;
    bool hasResult_ = false;
    int requeries_ = 0;          // queries run so far
    bool holdRequery_ = false;   // while the bar opens or closes
};
