#pragma once
// Runs the SQL a person types into the SQL console against the document database, statement
// after statement, on a connection of its own to the database file. That connection is opened
// on the first run, on the thread that runs it, and is fenced for as long as it lives:
// - an authorizer refuses ATTACH and DETACH, extension loading, fts3_tokenizer(), triggers,
//   writes to the program's internal tables (names beginning "DV_" or "DBL_") and to SQLite's
//   own ("sqlite_"), objects named like them or indexes on them, temporary tables and views that
//   take the name of a table or view of the document, and any ALTER TABLE but adding a column;
//   dropping a table of the person's (with the bookkeeping SQLite does for it) is allowed;
// - it is in SQLite's defensive mode, so the schema cannot be written directly;
// - no value may be longer than kMaxValueBytes, and a statement is stopped when SQLite's memory
//   grows by more than kMaxStatementMemory while it runs.
// Whatever the console runs stays on that connection: a temporary object it makes is never
// seen by the program's own statements.
//
// Whether the text shows rows is decided by its last statement as prepared: a statement with
// result columns shows them (a WITH ... SELECT, a statement after a comment, a PRAGMA), any
// other shows none. At most kMaxRows rows are kept (and at most kMaxKeptBytes of text), each
// value cut to kMaxCellBytes; the result says when more rows were left out.
//
// run() may take as long as the statements do: the console calls it on a worker thread and
// stop() from the window's thread. A run hands back a Result, plain values for the window.

#include <QString>
#include <QStringList>
#include <optional>
#include <QVector>
#include <atomic>

struct sqlite3;
struct sqlite3_stmt;

class KTTableGate;

class DVSQLRunner {
public:
    struct Result {
        // The run was not confirmed and one of its statements would change the database (it
        // is not read-only): nothing ran.
        bool needsConfirmation = false;
        bool hasResult = false;
        QStringList columns;
        QVector<QStringList> rows;
        bool moreRows = false;  // the statement had rows beyond those kept
        bool changedData = false;  // a write of the run to the document's database was committed
        bool stopped = false;      // stop() ended the run
        // Tables of the database that were there before the run and are gone after it.
        QStringList droppedTables;
        QString note;  // shown beside the result: rows left out, a transaction rolled back
        // The failure's words and SQLite's extended code; empty and 0 after success. What is
        // wrong with a statement is told in SQLite's words, what befell the file (a read the
        // disk refused, damage, a full disk) in the program's (DBDatabase::failureText).
        QString error;
        int errorCode = 0;

        QString value(int row, int column) const;
    };

    explicit DVSQLRunner(const QString& databasePath);
    ~DVSQLRunner();
    DVSQLRunner(const DVSQLRunner&) = delete;
    DVSQLRunner& operator=(const DVSQLRunner&) = delete;

    // Runs the text. Unless confirmed, the statements are first prepared one after the other
    // (none run) up to the first that is not read-only: when there is one, nothing runs and
    // the result asks for confirmation. A transaction the text leaves open is rolled back.
    Result run(const QString& sql, bool confirmed = true);
    QString path() const { return path_; }

    // From any thread: the run going on ends at its statement's next step (or lock wait), and
    // nothing after it runs. It holds until clearStop(), which the owner calls before it
    // starts the next run.
    void stop() { stop_.store(true); }
    void clearStop() { stop_.store(false); }

    // The fence itself (the callback SQLite asks while it prepares a statement); the context is
    // the runner, or null.
    static int authorize(void* context, int action, const char* a, const char* b, const char* dbName,
                         const char* trigger);
    // Whether an ALTER TABLE statement adds a column (the one change it may make in the console).
    static bool addsColumn(const QString& statement);
    // Whether anything but blanks, comments and semicolons is left in the text from `at` on.
    static bool hasMoreStatements(const QByteArray& text, int at);

    static constexpr int kMaxRows = 10000;
    static constexpr int kMaxCellBytes = 4096;
    static constexpr qint64 kMaxKeptBytes = 32 * 1024 * 1024;
    static constexpr int kMaxValueBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxStatementMemory = 256 * 1024 * 1024;
    // The stop and the memory are looked at every so many steps of SQLite's machine.
    static constexpr int kProgressOps = 16;

private:
    bool open(Result* result);
    bool writesData(const QByteArray& utf8);
    void runStatements(const QByteArray& utf8, Result* result);
    sqlite3_stmt* prepare(const char* from, int bytes, const char** tail, Result* result);
    void readRows(sqlite3_stmt* stmt, Result* result);
    void fail(Result* result);
    bool isDocumentName(const QString& name);
    // The tables of the schema main; nothing when they could not be read whole.
    std::optional<QStringList> tableNames();
    static int progress(void* self);
    static int busy(void* self, int tries);
    static int committing(void* self);

    QString path_;
    sqlite3* db_ = nullptr;
    std::atomic_bool stop_{false};
    qint64 memoryAtStart_ = 0;
    bool stoppedByUser_ = false;
    bool outOfMemory_ = false;
    // A commit that writes the document's database began in the statement being run (the commit hook).
    bool committing_ = false;
    // While the runner runs its own statements the fence stands aside.
    bool ownStatement_ = false;
    // What the fence saw while one statement was prepared.
    QString denial_;      // why it refused
    KTTableGate* gate_ = nullptr;  // the rights of the document's login
    QString dropping_;    // the table or view being dropped
    QString temporary_;   // the name of a temporary table or view being made
    QString altering_;    // the table an ALTER TABLE changes
};
