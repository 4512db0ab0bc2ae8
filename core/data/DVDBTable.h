#pragma once
// Paged access to the rows of one query over one user table: keeps one page of rows and fetches
// single rows outside it on demand. Pages are counted over the whole table's rows, whatever the
// query filters.
//
// A query that reads a whole table as it is ("SELECT <columns> FROM <table>", nothing after) is
// paged by row id ranges, so a page near the end costs what a page at the start costs; any other
// query is paged with LIMIT and OFFSET. The table's row count is kept by the database.

#include "core/data/DBDatabase.h"

#include <QString>
#include <map>
#include <optional>

class KTDatabase;

class DVDBTable {
public:
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
    };

    DVDBTable(KTDatabase* database, const QString& table, const QString& query);

    QString query() const { return query_; }
    void setQuery(const QString& query);
    int rowCacheSize() const { return rowCacheSize_; }
    void setRowCacheSize(int size);  // sizes below 1 are ignored
    int page() const { return page_; }
    QString table() const { return table_; }
    KTDatabase* database() const { return database_; }

    // Sets the page and fetches its rows; update() fetches the current page again.
    void setPage(int page);
    void update();
    void setPageWithRow(qint64 row);

    int pageOfRow(qint64 row) const;
    int numberOfPages() const;
    // First row index and row count of the current page, by the table's row count as it was
    // when the page was last fetched (counting a large table is not free).
    Range range() const;
    // The rows of the current page.
    DBCursorRef cursor() const { return cursor_; }

    // The stored text of one value (NULL as "<null>"); a null text for a row that does not exist.
    QString dbValueForColumn(const QString& column, qint64 row);

    // Whether pages are read by row id ranges (the query reads the whole table as it is).
    bool pagesByRowId() const { return byRowId_; }

private:
    qint64 tableRowCount() const;
    // The row id of the row at that position in row id order; no value past the end. `version`
    // and `n` are the database's row-set version and the table's row count, read just before.
    std::optional<qint64> rowIdAtPosition(qint64 position, quint64 version, qint64 n);

    KTDatabase* database_;
    QString table_;
    QString query_;
    int rowCacheSize_ = 2000;
    int page_ = 0;
    DBCursorRef cursor_;
    qint64 pageRowCount_ = -1;  // the table's row count at the last fetch; -1 before it
    bool byRowId_ = false;
    // Row ids found at positions, kept while the table's rows stay the same set.
    std::map<qint64, qint64> rowIds_;
    quint64 rowSetVersion_ = 0;
    bool dense_ = false;  // row ids run without gaps from firstRowId_
    qint64 firstRowId_ = 0;
};
