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
#include <map>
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

    // Transactions. A begin while a transaction is open does nothing. A begin, a commit or a
    // rollback that would end or join a long transaction (below) of someone else is refused.
    bool beginTransaction();
    bool beginExclusiveTransaction();
    // Commits; false when the COMMIT failed. A COMMIT that fails because the database is busy
    // leaves the transaction open, as it was (a held one stays held): it is committed again later,
    // never forgotten.
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // A transaction held open across the calls of one long run of writes (a script's), so that
    // they share one commit. Only the run's own writes go into it, each made while an OwnWrites
    // of the connection lives. Whatever else happens on the connection comes first: any other
    // statement that writes or opens a savepoint, a transaction anyone else begins, a copy of
    // the file and closing commit it before they start (and fail, leaving it held, when that
    // commit fails: nothing of theirs ever lands in it). Beginning answers false when another
    // transaction is open: the run's writes then wait until it ends, they never join it.
    bool beginHeldTransaction();
    // Commits the held transaction, when it is still open. It is never taken back: what the run
    // wrote stays, like everything written beside it. False when the commit failed: the held
    // transaction then stays open and held, to be committed by the next try (heldWritesLost()
    // tells the rare failure that took it back).
    bool commitHeldTransaction();
    bool holdsTransaction() const { return held_ && inTransaction(); }
    // Whether the open transaction has written anything (holds the write lock).
    bool holdsWrites() const;
    // Whether the last failed commit of the held transaction took its writes back (an I/O error
    // or a full disk makes SQLite roll back); cleared by the next successful commit.
    bool heldWritesLost() const { return heldLost_; }
    // Each held transaction gets a number of its own when it begins (the last one begun; 0
    // before the first): whoever wrote in it asks by that number what became of its writes.
    quint64 heldTransactionNumber() const { return heldNumber_; }
    enum class HeldOutcome {
        Open,       // still open: its writes wait for their commit
        Committed,  // committed, by whichever path committed it
        Lost,       // taken back whole: a statement in it or its COMMIT failed (a full disk, an
                    // I/O error) and SQLite rolled it back, whoever ran that statement
    };
    // What became of the held transaction of that number, as SQLite tells it (a held transaction
    // that is no longer open and was not committed was taken back), with the failure that took
    // it back in a person's words. A loss is kept for good: a later commit does not hide it.
    HeldOutcome heldOutcome(quint64 number, QString* why = nullptr);

    // A transaction of one piece of work that stays open across turns of the event loop (an
    // import storing its rows a slice at a time), committed or taken back whole. Only its own
    // statements go into it: those run while an OwnWrites of the connection lives, and the
    // statements the work prepared itself. Any other statement that writes, or that begins,
    // ends or nests a transaction, is refused while it is open (it would be taken back with
    // it): see isBusyWithLongTransaction(); a script run's writes wait for it instead.
    bool beginLongTransaction();
    bool holdsLongTransaction() const { return long_ && inTransaction(); }
    // The error text of a statement refused because a long transaction is open (its code is
    // SQLITE_BUSY).
    static QString busyWithLongTransactionText();

    // Marks the statements run while it lives as those of the open held or long transaction.
    class OwnWrites {
    public:
        explicit OwnWrites(DBDatabase* db);
        ~OwnWrites();
        OwnWrites(const OwnWrites&) = delete;
        OwnWrites& operator=(const OwnWrites&) = delete;

    private:
        DBDatabase* db_;
    };

    // The working copy of a document reads and writes beside each other: with SQLite's
    // write-ahead log, no reader (a grid, the search, the SQL console, another program) ever
    // makes a commit wait or fail. Nothing written to it waits for the disk (a working copy is
    // not kept past a crash): neither the switch nor later commits and checkpoints flush it.
    // False when the file system cannot keep the log (the database then goes on as before).
    bool useWriteAheadLog();

    // Commits edits made through cursors: there are none, so this changes nothing.
    bool save();

    // Writes a copy of the whole database to a new file (which must not exist): every committed
    // write, the held transaction's too (it is committed first; the copy fails when it cannot
    // be). With no write pending, the file's bytes are copied while a read keeps them as they
    // are (a write-ahead log is moved into the file first, when no reader holds on to it),
    // read through SQLite's own handle of the file: the database file is never opened beside
    // SQLite, whose locks closing such a descriptor would drop. Otherwise (or when that fails)
    // the backup API copies every page in one step. The copy is always a plain single file (no
    // write-ahead log), which any tool opens. Nothing is flushed to disk here: the caller
    // flushes what it keeps.
    bool copyTo(const QString& target, QString* error = nullptr);

    // A copy of the text with every "'" doubled; a null text stays null.
    static QString escapeQuotes(const QString& text);
    // The conditions joined by the operator (" OR " or " AND ") into one condition, however many
    // they are: beyond a hundred they are joined in parenthesised groups, and the groups again
    // the same way, so that the expression stays far below SQLite's limit of depth (1,000), which
    // a plain chain over a wide table's fields passes. The conditions keep their order (so do
    // their "?" parameters), and up to a group's size the text is the plain chain.
    static QString joinConditions(const QStringList& conditions, const QString& op);
    // Whether quoteIdentifier() puts exactly this name into SQL: not empty, no NUL, no half of a
    // surrogate pair (which UTF-8 cannot carry). Any name SQLite stored passes: a table or column
    // a stored document or the SQL editor named "Prix €", "a/b", "x.y" or "q\"t" is read as it is.
    static bool isValidIdentifier(const QString& name);
    // The rule for a name the program gives a new column (an import, a template): letters, digits,
    // spaces, underscores and hyphens, not empty.
    static bool followsNameRule(const QString& name);
    // The name between backquotes, each backquote of it doubled.
    static QString quoteIdentifier(const QString& name);
    // A table or index of the document in a statement of the program: quoted and in the schema
    // "main", so that a temporary object of the same name never stands in for it.
    static QString qualifiedName(const QString& name);

    // How long a statement of a connection waits for another's lock before it fails (ms), unless
    // the connection was given a wait of its own (setLockWait).
    static constexpr int kBusyTimeoutMs = 2000;
    // How long a statement of this connection waits for another connection's write lock before
    // it fails as busy (ms). A connection used on the window's thread waits briefly: a write that
    // still meets a busy database is told to whoever asked, or offered again later (a script's),
    // never waited for on the window's thread.
    void setLockWait(int ms);
    int lockWait() const { return lockWait_; }
    // How many times a statement of this connection has waited for another connection's lock.
    quint64 lockWaits() const { return lockWaits_; }
    // Another wait for the statements run while it lives (0: none at all).
    class LockWait {
    public:
        LockWait(DBDatabase* db, int ms);
        ~LockWait();
        LockWait(const LockWait&) = delete;
        LockWait& operator=(const LockWait&) = delete;

    private:
        DBDatabase* db_;
        int before_;
    };

    // Why the last statement failed, as whoever asked for it is told: a person in an alert, a
    // script as its error. A busy database (another connection holds the write lock, or an
    // import is being stored) may take the write later; the other failures will not.
    enum class Failure {
        None,
        Busy,        // another connection (another program, the SQL editor) is writing
        Import,      // an import is being stored (a long transaction of this connection)
        DiskFull,    // no room left on the disk
        ReadOnly,    // the file or its folder cannot be written
        NotAllowed,  // the login may not do it (the table gate)
        Damaged,     // the database file is corrupt: SQLite found the bytes it read wrong
        ReadFailed,  // the disk refused a read (an I/O error while reading): nothing says the file is damaged
        DiskError,   // the disk answered with another error (a write, a flush, a lock)
        NoMemory,    // too little memory for the statement
        Other,       // any other refusal (a constraint, bad SQL)
    };
    // By SQLite's extended result code (the text only tells an import's long transaction from
    // another connection's lock).
    static Failure failureOf(int code, const QString& text);
    Failure lastFailure() const { return failureOf(lastErrorCode_, lastError_); }
    static bool mayTryAgain(Failure failure) { return failure == Failure::Busy || failure == Failure::Import; }
    // Whether a read that failed so says nothing of what was read before it: the disk, the
    // memory or another connection stood in the way, or the file is damaged. What a reader showed
    // from it may still be shown (said to be possibly out of date). Not so for a refusal of the
    // login's rights, nor for a statement SQLite cannot run (a table or column gone).
    static bool isFailedRead(Failure failure)
    {
        return failure == Failure::Busy || failure == Failure::Import || failure == Failure::ReadFailed
            || failure == Failure::DiskError || failure == Failure::NoMemory || failure == Failure::Damaged;
    }
    // Statements of the connection that failed for a reason that says nothing of what they asked
    // for (isFailedRead: the disk, the memory, another writer, a damaged file), however they were
    // run, counted since the connection opened, with the words of the last one. A reader that
    // answers what it read as a whole (a report) asks before and after, and says so when the
    // count grew, instead of passing off what it missed as no rows. A reader that steps a
    // statement of the connection by hand tells its failure here.
    quint64 readFailureCount() const { return readFailures_; }
    QString lastReadFailureText() const { return lastReadFailure_; }
    void noteReadFailure(int code, const QString& text);
    // The last failure in a person's words (one or two sentences); empty after success.
    QString lastFailureText() const { return failureText(lastErrorCode_, lastError_); }
    static QString failureText(int code, const QString& text);
    // The code of a statement the login's rights refused (SQLite's SQLITE_AUTH).
    static constexpr int kNotAllowedCode = 23;

    // Opens an SQLite connection (sqlite3_open_v2 with the flags) and closes what the program
    // never uses and a hostile database or statement could turn against it: the two-argument
    // fts3_tokenizer() (which installs a tokenizer from a pointer value) and extension loading.
    // Every connection the program opens goes through here. On failure *db is null, and the
    // answer is SQLite's extended result code.
    static int openConnection(const QString& path, int flags, sqlite3** db);
    static void harden(sqlite3* db);

    // Row count of a table; 0 when it fails, the failure recorded (lastSucceeded() is false
    // exactly then: a caller tells an empty table from a count that could not be read). Counts are kept until a statement that may add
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
    // Whether a statement of someone else may run now: a statement that writes or controls a
    // transaction never goes into a long transaction, and commits a held one first. False (the
    // error recorded) when it must not run.
    bool makeRoomFor(sqlite3_stmt* stmt);
    // After a write failed: whether it failed for a snapshot an open reader of this connection
    // keeps, which the readers then let go of (the write may be tried again).
    bool mustLetReadersGo();
    bool mayControlTransaction();
    // SQLite's rollback hook, for every transaction taken back on the connection, whoever stepped
    // the statement that ended it: a held transaction taken back loses every write of it (kept in
    // lostHeld_ with the failure), and nothing later is taken for it.
    void noteHeldTakenBack();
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
    bool heldLost_ = false;  // a failed commit took the held transaction back
    quint64 heldNumber_ = 0;  // of the last held transaction begun
    std::map<quint64, QString> lostHeld_;  // held transactions taken back, with their failure
    bool long_ = false;  // the open transaction is a long one
    int ownWriters_ = 0;  // OwnWrites alive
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
    int lockWait_ = kBusyTimeoutMs;
    quint64 lockWaits_ = 0;
    // SQLite's busy handler: waits in growing steps until lockWait_ has passed.
    static int waitForLock(void* self, int tries);
    qint64 waitedMs_ = 0;  // in the current wait
    QString lastError_;
    int lastErrorCode_ = 0;
    quint64 readFailures_ = 0;
    QString lastReadFailure_;
};
