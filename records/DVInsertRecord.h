#pragma once
// The sheet from which a person picks an existing row of a related table to link to the parent
// row of a nested data view. It lists the related table's rows that are not linked yet (every
// field but relationship and media fields, id first as the design has it); a search field
// filters the whole table; OK hands the chosen row's id to the delegate, which makes the link.
//
// The rows are read lazily, so a related table of a million rows opens at once. The linked ids
// and the search text are bound to the statements, never placed in their text. Rows the disk
// would not give are not passed off as none: a line under the list says why.

#include "records/DVTableRowCache.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class KTDatabase;
class QAbstractTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// What the sheet asks of the view that opens it.
class DVInsertRecordDelegate {
public:
    virtual ~DVInsertRecordDelegate() = default;
    // The ids linked already (asked once, when the sheet opens).
    virtual QStringList insertRecordIndices() const = 0;
    // The id text of the row chosen with OK.
    virtual void insertButtonSheetEnded(const QString& rowid) = 0;
};

class DVInsertRecord : public QDialog {
    Q_OBJECT
public:
    // Opens at once as a sheet on the window.
    DVInsertRecord(DVInsertRecordDelegate* delegate, QWidget* window, KTDatabase* database, const QString& table);
    ~DVInsertRecord() override;

    // The listed fields: the table's fields without relationship and media fields.
    QStringList listedColumns() const { return columns_; }
    // The statement of the first list (rows not linked yet) and of a search.
    DVTableRowCache::Query listQuery() const;
    DVTableRowCache::Query searchQuery(const QString& text) const;

    QTableView* table() const { return table_; }
    QLineEdit* searchControl() const { return searchField_; }
    QPushButton* okControl() const { return okButton_; }
    QPushButton* cancelControl() const { return cancelButton_; }
    // Says why rows could not be read (hidden while every read succeeded).
    QLabel* readFailureLabel() const { return readFailureLabel_; }
    int numberOfRows() const;
    // The stored text of a listed cell ("<null>" and NULL read as the empty text).
    QString textAt(int row, const QString& column);

    // The actions of the search field and the buttons.
    void searchField(const QString& text);
    void okButton();
    void cancelButton();

private:
    DVTableRowCache::Query queryWithWhere(const QString& where, const QVariantList& bindings) const;
    void run(const DVTableRowCache::Query& query);
    void resetColumns();
    void updateReadFailure();

    DVInsertRecordDelegate* delegate_;
    KTDatabase* database_;
    QString tableName_;
    QStringList columns_;
    QStringList linked_;
    DVTableRowCache cursor_;
    bool hasCursor_ = false;
    QAbstractTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* readFailureLabel_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
