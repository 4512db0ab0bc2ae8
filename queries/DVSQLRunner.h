#pragma once
// Runs the SQL a person types into the SQL console against the document database, statement
// after statement, inside a fence:
// - an authorizer refuses ATTACH and DETACH, extension loading, creating triggers, and writes
//   to the program's internal tables (names beginning "DV_") and to SQLite's own ("sqlite_");
// - the connection is in SQLite's defensive mode while the text runs, so the schema cannot be
//   written directly.
// Whether the text shows rows is decided by its last statement as prepared: a statement with
// result columns shows them (a WITH ... SELECT, a statement after a comment, a PRAGMA), any
// other shows none. Those rows are read lazily, a batch at a time, as the grid asks for them.
// The statement left part-way is an open reader of the database: when the program drops or
// alters a table, the runner stops reading (the rows read so far stay), and a statement typed
// here that drops or alters a table first has every other open reader let go.

#include "core/data/DBOpenReader.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;
class DBDatabase;

class DVSQLRunner : public DBOpenReader {
public:
    explicit DVSQLRunner(DBDatabase* database = nullptr);
    ~DVSQLRunner() override;

    // The database whose connection runs the text (its connection as it is now).
    void setDatabase(DBDatabase* database);
    void releaseStatements() override { finish(); }

    // Runs the text; false when a statement failed (the statements before it have run).
    bool run(const QString& sql);
    // Forgets the result and stops reading it.
    void clear();
    // Stops reading (the rows read so far stay).
    void finish();

    bool hasResult() const { return hasResult_; }
    QStringList columnNames() const { return columns_; }
    int rowCount() const { return int(rows_.size()); }
    QString value(int row, int column) const;
    bool canFetchMore() const { return stmt_ != nullptr; }
    // Reads up to n more rows of the result; answers how many came.
    int fetchMore(int n = kBatch);

    // A statement that may have written ran to its end.
    bool changedData() const { return changedData_; }
    // The database's own message and code of the failure; empty and 0 after success.
    QString lastError() const { return lastError_; }
    int lastErrorCode() const { return lastErrorCode_; }

    // The fence itself (the callback SQLite asks while it prepares a statement).
    static int authorize(void* context, int action, const char* a, const char* b, const char* dbName,
                         const char* trigger);
    // Whether anything but blanks, comments and semicolons is left in the text from `at` on.
    static bool hasMoreStatements(const QByteArray& text, int at);

    static constexpr int kBatch = 256;

private:
    bool step(int n);
    void setError(int code, const QString& message);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool hasResult_ = false;
    bool changedData_ = false;
    QStringList columns_;
    QVector<QStringList> rows_;
    QString lastError_;
    int lastErrorCode_ = 0;
};
