#pragma once
// The SQLite connection of one database file, and the small object layer over it that the
// document database builds on: statements giving cursors, bound values, transactions and the
// last error.
//
// Values never go into SQL text: pass them as bound values (the QVariantList forms), which
// are bound in order to the statement's "?" parameters. Table and column names go into SQL
// only through quoteIdentifier(), after isValidIdentifier() accepted them.

#include "core/data/DBCursor.h"
#include "core/data/DBOpenReader.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using DBCursorRef = std::shared_ptr<DBCursor>;

class DBDatabase {
public:
    // The datatype names that createTable() accepts.
    static const QStringList& datatypes();

    explicit DBDatabase(const QString& path);  // "~" is expanded
    virtual ~DBDatabase();
    DBDatabase(const DBDatabase&) = delete;
    DBDatabase& operator=(const DBDatabase&) = delete;

    QString path() const { return path_; }

    // Opens (creating the file when needed). A database without any table gets the registry
    // table "DBL_SchemaTable" first.
    bool open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs SQL. A text that begins with "select" or "pragma" (any case) gives a cursor holding
    // every row of its first statement; any other text is run statement after statement and
    // gives nothing. On a closed database or an SQL error nothing is given and the error is
    // recorded: after a call, lastErrorCode() is 0 exactly when it succeeded, so an empty
    // result (a cursor without rows) is told from a failure.
    DBCursorRef executeQuery(const QString& sql);
    DBCursorRef executeQuery(const QString& sql, const QVariantList& bindings);
    // The first column of every row of one query, each read as a 64-bit integer (NULL as 0),
    // without building a cursor: for long lists of ids. Empty on failure (the error is recorded).
    std::vector<qint64> integersForQuery(const QString& sql, const QVariantList& bindings = {});
    // Whether the last statement run succeeded.
    bool lastSucceeded() const { return lastErrorCode_ == 0; }

    QString lastError() const { return lastError_; }  // empty after success
    int lastErrorCode() const { return lastErrorCode_; }  // 0 after success
    qint64 lastInsertRowId() const;
    int changes() const;  // rows changed by the last INSERT, UPDATE or DELETE

    // Transactions. A begin while a transaction is open does nothing.
    bool beginTransaction();
    bool beginExclusiveTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    // A transaction held open across the calls of one long run of writes (a script's), so that
    // they share one commit. Only the run's own writes go into it, each made while a HeldWrites
    // of the connection lives. Whatever else happens on the connection comes first: any other
    // statement that writes or opens a savepoint, a transaction anyone else begins, a copy of
    // the file and closing commit it before they start, and a commit or rollback of anyone ends
    // it with the rest. Beginning answers false when another transaction is open (the writes
    // then run in that one).
    bool beginHeldTransaction();
    // Commits the held transaction, when it is still open. It is never taken back: what the run
    // wrote stays, like everything written beside it.
    bool commitHeldTransaction();
    bool holdsTransaction() const { return held_ && inTransaction(); }
    // Marks the statements run while it lives as the held transaction's own.
    class HeldWrites {
    public:
        explicit HeldWrites(DBDatabase* db);
        ~HeldWrites();
        HeldWrites(const HeldWrites&) = delete;
        HeldWrites& operator=(const HeldWrites&) = delete;

    private:
        DBDatabase* db_;
    };

    // Commits edits made through cursors: there are none, so this changes nothing.
    bool save();

    // Writes a copy of the whole database to a new file (which must not exist). With no write
    // pending, the file's bytes are copied while a shared lock keeps writers out; otherwise
    // (or when that fails) the backup API copies every page in one step. Nothing is flushed to
    // disk here: the caller flushes what it keeps.
    bool copyTo(const QString& target, QString* error = nullptr);

    // A copy of the text with every "'" doubled; a null text stays null.
    static QString escapeQuotes(const QString& text);
    // Letters, digits, spaces, underscores and hyphens, not empty.
    static bool isValidIdentifier(const QString& name);
    // The name between backquotes, each backquote of it doubled.
    static QString quoteIdentifier(const QString& name);
    // A table or index of the document in a statement of the program: quoted and in the schema
    // "main", so that a temporary object of the same name never stands in for it.
    static QString qualifiedName(const QString& name);

    // Opens an SQLite connection (sqlite3_open_v2 with the flags) and closes what the program
    // never uses and a hostile database or statement could turn against it: the two-argument
    // fts3_tokenizer() (which installs a tokenizer from a pointer value) and extension loading.
    // Every connection the program opens goes through here. On failure *db is null.
    static int openConnection(const QString& path, int flags, sqlite3** db);
    static void harden(sqlite3* db);

    // Row count of a table; 0 when it fails. Counts are kept until a statement that may add
    // or remove rows runs here (anything that writes but a plain UPDATE), a rollback, or
    // another connection changes the file: paging a large table does not count it each time.
    // With `version`, also the row-set version (rowSetVersion()) from the same look at the
    // other connections.
    qint64 rowCountForTable(const QString& table, quint64* version = nullptr);
    // Grows whenever the kept counts are dropped: a reader that keeps row positions (page
    // boundaries) keeps them while this stays the same.
    quint64 rowSetVersion();
    // Changes whenever a row of the table may have been added, removed or changed: by any
    // statement of this connection (rows are stamped as they change), a rollback, a change of
    // the schema, or a commit of another connection; stays the same otherwise. A reader that
    // keeps what it found in a table (a grid's count of its rows) keeps it while this does.
    quint64 changeStampOfTable(const QString& table);
    // The same for every table at once: changes whenever anything may have changed.
    quint64 changeStampOfDatabase();
    // Column names of a table in column order (from the table's own schema); empty when the
    // table does not exist.
    QStringList columnsForTable(const QString& table);
    // Creates a table from column names and datatypes (each one of datatypes()); any other
    // datatype, a bad name or a count mismatch refuses the whole table.
    bool createTable(const QString& table, const QStringList& columns, const QStringList& types);

    sqlite3* handle() const { return db_; }

    // Readers that keep a statement of this connection stepped part-way between calls (see
    // DBOpenReader). Before a statement that drops, alters or vacuums, and before a rollback,
    // every one of them is told to let go, so that the program's own open grids never lock
    // out its schema changes. A reader joins through DBOpenReader::setOpenReaderDatabase().
    void addOpenReader(DBOpenReader* reader);
    void removeOpenReader(DBOpenReader* reader);
    void releaseOpenReaders();
    // Tells the open readers that a statement is about to write (DBOpenReader::databaseWillWrite).
    void tellOpenReadersOfWrite();
    // Whether a statement (its text) must run with no reader's statement open: DROP, ALTER,
    // VACUUM and ROLLBACK, after any blanks and comments.
    static bool needsReadersReleased(const char* sql);

protected:
    void setError(int code, const QString& text);
    void clearError();
    // After each commit the change is announced with the database path.
    virtual void announceCommit();

private:
    // Receives the rows of the first statement of a query as it is stepped.
    struct RowSink {
        virtual ~RowSink() = default;
        virtual void begin(sqlite3_stmt* stmt, int columns) = 0;
        virtual void row(sqlite3_stmt* stmt) = 0;
    };
    // Runs the statements of a text one after another; with a sink, only the first one, whose
    // rows go to the sink. False on an error, which is recorded.
    bool runStatements(const QString& sql, const QVariantList& bindings, RowSink* rows);
    bool runTransactionStatement(const char* sql);
    // Prepared statements are kept for texts of one statement, most recently used last.
    sqlite3_stmt* takeCachedStatement(const QByteArray& sql);
    void keepStatement(const QByteArray& sql, sqlite3_stmt* stmt);
    void finalizeCachedStatements();
    // Drops the kept row counts after a statement that may have added or removed rows.
    void noteStatementRun(sqlite3_stmt* stmt);
    void forgetRowCounts();
    // Also takes every table's stamp forward (a change no table's rows told of).
    void forgetEverything();
    void noteRowChange(const char* table);
    void checkOtherConnections();

    struct CachedStatement {
        QByteArray sql;
        sqlite3_stmt* stmt = nullptr;
    };
    std::vector<CachedStatement> statements_;
    std::vector<DBOpenReader*> readers_;
    QHash<QString, qint64> rowCounts_;
    quint64 rowSetVersion_ = 0;
    bool held_ = false;  // the open transaction is a held one
    int heldWriters_ = 0;  // HeldWrites alive
    qint64 dataVersion_ = -1;
    sqlite3_stmt* dataVersionStmt_ = nullptr;
    // Change stamps: one clock for all; the last table stamped is kept apart (a statement
    // changing many rows of one table stamps it without a look-up each row).
    quint64 clock_ = 0;
    quint64 epoch_ = 0;  // a change that may have touched any table
    QHash<QByteArray, quint64> stamps_;
    QByteArray lastTable_;
    quint64 lastStamp_ = 0;
    qint64 rowsSeen_ = 0;  // rows the running statement changed (stamped)

    QString path_;
    sqlite3* db_ = nullptr;
    QString lastError_;
    int lastErrorCode_ = 0;
};
