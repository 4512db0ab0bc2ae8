#pragma once
// The rows of one SELECT, read lazily by position for the data grid.
//
// A result can hold a million rows: nothing here reads it whole. The statement is prepared
// once per query and stepped forward only as far as a position asked for; the ids of the rows
// passed are kept (eight bytes a row) so that a row behind the statement is read again by its
// id, and the values of recently read rows are kept in a bounded cache of pages. The number of
// rows is counted once per query, never per page turn or edit.
//
// An edit re-reads the one row it changed; an appended row is added at the end, and a deleted
// row taken out, without running the query again.
//
// The statement standing part-way holds the connection's read: the database asks the cache to
// let go before it drops or alters a table (DBOpenReader). The cache then resets the statement;
// when a row ahead of it is asked for later, the statement runs again and steps over the rows
// passed before (without reading their values) to go on from where it stood.

#include "core/data/DBOpenReader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DBDatabase;

class DVTableRowCache : public DBOpenReader {
public:
    using Value = std::optional<QString>;  // SQL NULL reads as no value
    using Row = std::vector<Value>;

    struct Query {
        QString select;        // the rows, in order; its column idColumn is the row id
        QVariantList bindings;
        QString count;         // the number of rows select gives (one value)
        QVariantList countBindings;
        QString byId;          // the same columns for the one row whose id is bound to "?"
        int idColumn = 0;
    };

    explicit DVTableRowCache(DBDatabase* database = nullptr);
    ~DVTableRowCache() override;

    // The database whose connection the rows are read from (its connection as it is now).
    void setDatabase(DBDatabase* database);
    void releaseStatements() override;
    // Runs a new query; false (and no rows) when SQLite refuses it.
    bool setQuery(const Query& query);
    void clear();
    QString lastError() const { return lastError_; }

    int rowCount() const { return count_; }
    int columnCount() const { return columns_; }
    // The row at a position (reading it when needed); null values past the end.
    const Row* rowAt(int position);
    Value value(int position, int column);
    // The id of the row at a position; -1 when it is unknown or out of range.
    qint64 idAt(int position);
    // Reads the row at a position again (after an edit of it).
    void refreshRow(int position);
    // A row appended after the query ran, shown last.
    void appendRow(qint64 id);
    // Takes the row at a position out (after it was deleted); the rows after it move up one.
    void removeRow(int position);
    // The positions of the rows whose values are held now.
    std::vector<int> heldPositions() const;

    // How far the statement has been stepped, and how many rows were read from SQLite
    // altogether (stepped or looked up by id) since the query ran.
    int rowsStepped() const { return stepped_; }
    qint64 rowsRead() const { return rowsRead_; }
    int cachedPages() const { return int(pages_.size()); }
    // Whether the statement was let go of and has to find its place again.
    bool isReleased() const { return released_; }

    static constexpr int kPageSize = 64;
    static constexpr int kMaxPages = 64;  // 4096 rows at most in memory

private:
    struct Page {
        std::vector<Row> rows;
        quint64 used = 0;
    };
    Page* pageFor(int page);
    void loadPage(int page, Page& into);
    bool stepTo(int position);  // steps the statement until `position` rows were passed
    bool stepOne(Row* full);    // one more row of the statement; its values when asked
    bool resume();              // runs a released statement again up to where it stood
    Row readCurrent() const;
    Row readById(qint64 id);
    void finalizeAll();
    bool prepare(const QString& sql, const QVariantList& bindings, sqlite3_stmt** stmt);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stream_ = nullptr;
    sqlite3_stmt* byId_ = nullptr;
    bool streamDone_ = true;
    bool released_ = false;
    int idColumn_ = 0;
    int columns_ = 0;
    int count_ = 0;        // rows shown
    int streamCount_ = 0;  // rows counted when the query ran; later rows were appended
    int stepped_ = 0;
    qint64 rowsRead_ = 0;
    std::vector<qint64> streamIds_;    // by position, for the rows stepped past
    std::vector<qint64> appendedIds_;  // positions streamCount_ on
    QHash<qint64, bool> appended_;
    QHash<int, Page> pages_;
    quint64 clock_ = 0;
    QString lastError_;
};
