#pragma once
// The rows of one SELECT, read lazily by position for the data grid.
//
// A result can hold a million rows: nothing here reads it whole on one call, and nothing a call
// does grows with the number of rows. The values of recently read rows are kept in a bounded
// cache of pages.
//
// Rows in the order of their id (a table neither filtered nor sorted by another field) are read
// by keyset: every 64th id is noted while the rows are counted, and a page is read from the
// nearest noted id on, so a jump to any row reads about one page. Other results are stepped by
// one statement, prepared once per query; the ids of the rows passed are kept (eight bytes a
// row) so that a row behind the statement is read again by its id.
//
// The number of rows is not known when the query runs: the first rows are counted at once and
// the rest in short turns of the event loop (ids only, a few milliseconds a turn); after each
// turn the count listener hears how many rows came on, so the grid grows by a turn's rows at a
// time. countAll() finishes the count at once where a caller cannot wait.
//
// A query SQLite cannot answer in a few milliseconds (a sort on a field without an index, a
// filter that matches seldom) is not stepped on the window's thread beyond a fixed budget of
// SQLite's steps: past it, the ids of its rows are read on a thread of their own
// (DVTableRowLoader) and come in batches while the window goes on; the rows read before keep
// their places. The rows of a batch are read by id when shown. A document without a file, or
// a connection inside a transaction (whose rows another connection cannot see), steps on.
//
// An edit re-reads the one row it changed; an appended row is added at the end, and a deleted
// row taken out, without running the query again. A refresh of the same query keeps the rows
// counted (their number and positions) while nothing they were read from changed since the
// query ran, as the database's change stamps tell: only the values held are read again.
//
// A statement standing part-way holds the connection's read: the database asks the cache to let
// go before it drops or alters a table (DBOpenReader). The cache then resets the statement;
// when a row ahead of it is asked for later, the statement runs again and steps over the rows
// passed before (without reading their values) to go on from where it stood. Keyset reads never
// leave a statement standing.
//
// A read that fails (the disk refuses it, the memory runs out, another connection holds the
// file) is never taken for the rows' end or for rows deleted: the failure is kept (readFailure())
// and the listener told. A query that cannot be read at all keeps the rows the query before it
// had, as they were (kept rows: nothing more is read until the next query); a row or page that
// cannot be read shows blank, and a count that fails ends with the rows counted so far.

#include "core/data/DBOpenReader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DBDatabase;
class DVTableRowLoader;

class DVTableRowCache : public DBOpenReader {
public:
    using Value = std::optional<QString>;  // SQL NULL reads as no value
    using Row = std::vector<Value>;

    struct Query {
        QString select;  // the rows, in order; its column idColumn is the row id
        QVariantList bindings;
        QString byId;  // the same columns for the one row whose id is bound to "?"
        int idColumn = 0;
        // When the rows are in the order of their id, which is the table's rowid: the same
        // columns from the id bound to "?" on ("WHERE id >= ? ORDER BY id", or "<=" and DESC
        // when descending), and the ids alone the same way. Empty: the rows are stepped.
        QString keysetPage;
        QString keysetIds;
        bool descending = false;
        // The ids alone in the order of `select` (with its bindings), read off the window's
        // thread when `select` takes long; empty: `select` is always stepped.
        QString ids;
        // The table read. A keyset read reads nothing else: its count holds while that table
        // does not change. Any other read holds while nothing in the database changes.
        QString table;

        bool operator==(const Query& other) const = default;
    };

    explicit DVTableRowCache(DBDatabase* database = nullptr);
    ~DVTableRowCache() override;

    // The database whose connection the rows are read from (its connection as it is now).
    void setDatabase(DBDatabase* database);
    void releaseStatements() override;
    // The loader's read would hold the write up: it stops, and starts again (past the rows it
    // gave) once the event loop turns.
    void databaseWillWrite() override;
    // Runs a new query; false (and no rows) when SQLite refuses it. When its rows cannot be read
    // (a failed read: DBDatabase::isFailedRead), the rows of the query before stay as they were,
    // kept (showsKeptRows()), and the answer is true: the rows shown are still rows.
    bool setQuery(const Query& query);
    // Whether the rows are those of the query before, kept because the last query could not be
    // read: they answer what was read of them (a page not held shows blank), read nothing, and
    // go with the next query.
    bool showsKeptRows() const { return kept_; }
    // For a refresh: when the query is the one whose rows were all counted and nothing it
    // reads changed since it ran, drops the values held (they are read again when shown) and
    // answers true: the count and positions stay. Otherwise changes nothing (false).
    bool keepRowsFor(const Query& query);
    void clear();
    QString lastError() const { return lastError_; }
    // SQLite's extended result code of lastError() (0 without one).
    int lastErrorCode() const { return lastErrorCode_; }

    // The first read that failed since the query ran, SQLite's extended code and text (code 0:
    // none): the query's own, a page, a row by id, the count, the read off the window's thread.
    struct ReadFailure {
        int code = 0;
        QString text;
    };
    ReadFailure readFailure() const { return readFailure_; }
    // Told (once per query) when a read fails, from whatever call met it (a row asked for while
    // the grid draws): the listener only takes note, and acts from the event loop.
    void setFailureListener(std::function<void()> listener) { failureListener_ = std::move(listener); }

    // Told when the count of the rows grew: the rows first..last (positions as they will be)
    // are about to come in; apply() makes them part of the result, between the two calls of a
    // model's row insertion.
    using CountListener = std::function<void(int first, int last, const std::function<void()>& apply)>;
    void setCountListener(CountListener listener) { listener_ = std::move(listener); }
    // Whether every row of the query was counted.
    bool isCounted() const { return counted_; }
    // Counts the rest at once (the listener hears of the new rows).
    void countAll();
    // Stops counting (and a load off the window's thread): the rows counted so far are the
    // result, the listener hears of those not shown yet. The next query counts afresh.
    void stopCounting();
    // Whether the count of this result was stopped before its end.
    bool wasStopped() const { return stopped_; }

    int rowCount() const { return count_; }
    int columnCount() const { return columns_; }
    // The row at a position (reading it when needed); null values past the end.
    const Row* rowAt(int position);
    Value value(int position, int column);
    // The id of the row at a position; -1 when it is unknown or out of range.
    qint64 idAt(int position);
    // The position of the row with an id among the rows counted so far, looked for from
    // `near` on (where it stood before the rows were read again); -1 when no counted row has
    // it. The rows held are looked at first (as they were read); then a table read by keyset is
    // looked up among the pages read before, then from its nearest counted id (one page at
    // most), and the ids of stepped rows,
    // which are in memory, from those nearest `near` on.
    int positionOfId(qint64 id, int near = 0);
    // Reads the row at a position again (after an edit of it).
    void refreshRow(int position);
    // A row appended after the query ran, shown last.
    void appendRow(qint64 id);
    // Takes the row at a position out (after it was deleted); the rows after it move up one.
    void removeRow(int position);
    // The positions of the rows whose values are held now.
    std::vector<int> heldPositions() const;
    // How many rows of the result were looked for and not found since the query ran (deleted
    // behind the result's back: they show blank), or read by keyset after another program's
    // commit (they may stand shifted); a reader then runs its query again.
    int missedRows() const { return missed_; }
    // Whether anything the query reads may have changed since it ran (see keepRowsFor()).
    bool mayHaveChanged() const { return changeStamp(query_) != stamp_; }
    // Whether another connection committed since the rows were counted (rows read from the
    // counted positions may then stand shifted).
    bool changedByOthers();

    // How far the statement has been stepped (not used when reading by keyset), how many rows'
    // values were read from SQLite altogether (stepped or looked up) since the query ran.
    int rowsStepped() const { return stepped_; }
    qint64 rowsRead() const { return rowsRead_; }
    int cachedPages() const { return int(pages_.size()); }
    bool readsByKeyset() const { return keyed_; }
    // Whether the ids of the rows are being read off the window's thread.
    bool isLoading() const { return loading_; }
    // How many of SQLite's steps a query may take on the window's thread before its rows are
    // read off it (at the query, and again in each counting turn); 0: no limit. Returns the
    // old value.
    static int setStepBudget(int steps);
    // Tests hold the count between turns (the rows counted so far stay the rows shown) to act
    // while it runs; answers the old value.
    static bool setCountHeld(bool held);
    // A person waits for the end of the count (a jump to the last row): the turns are longer,
    // so that fewer of them (each ending in a redrawn grid) share the count.
    void setHurried(bool hurried) { hurried_ = hurried; }
    bool isHurried() const { return hurried_; }
    // Whether the statement was let go of and has to find its place again.
    bool isReleased() const { return released_; }

    static constexpr int kPageSize = 64;
    static constexpr int kMaxPages = 64;        // 4096 rows at most in memory
    static constexpr int kCountedAtOnce = 4096;  // rows counted before the query returns
    static constexpr int kDefaultStepBudget = 200000;
    static constexpr int kTurnMilliseconds = 4;
    static constexpr int kHurriedTurnMilliseconds = 32;

private:
    struct Page {
        std::vector<Row> rows;
        std::vector<qint64> ids;
        quint64 used = 0;
    };
    struct Anchor {
        int position;
        qint64 id;
    };
    Page* pageFor(int page);
    // Lets go of the pages from one on (their positions moved), with what is known of their ids.
    void dropPagesFrom(int page);
    void loadPage(int page, Page& into);
    void loadKeyedPage(int start, int end, Page& into);
    bool stepTo(int position);  // steps the statement until `position` rows were passed
    bool stepOne(Row* full);    // one more row of the statement; its values when asked
    quint64 changeStamp(const Query& query) const;
    // SQLite's "data_version" of the connection: it changes when another connection commits.
    qint64 otherConnectionsVersion();
    bool resume();              // runs a released statement again up to where it stood
    Row readCurrent(sqlite3_stmt* stmt) const;
    Row readById(qint64 id);
    // A read of the connection failed (SQLite's last error there), or of the loader.
    void noteReadFailure();
    void noteReadFailure(int code, const QString& text);

    // Counts on for about `milliseconds` (or `rows` rows); true once every row is counted.
    bool countOn(int rows, int milliseconds);
    bool indexOn(int rows, int milliseconds);
    void scheduleCount();
    void countTurn();
    void finishCount();
    void showCounted();  // the rows counted but not shown yet come in (the listener hears)
    void finalizeAll();
    bool prepare(const QString& sql, const QVariantList& bindings, sqlite3_stmt** stmt);
    // Limits the steps on the window's thread (a progress handler) while counting; a query
    // stopped by it goes on in the loader.
    bool canLoadAside() const;
    void limitSteps(int steps);
    void unlimitSteps();
    void startLoader();
    void takeLoaded();

    static int stepBudget_;
    static bool countHeld_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stream_ = nullptr;
    sqlite3_stmt* byId_ = nullptr;
    sqlite3_stmt* keyPage_ = nullptr;
    sqlite3_stmt* keyIds_ = nullptr;
    bool keyed_ = false;
    bool descending_ = false;
    bool streamDone_ = true;
    bool released_ = false;
    bool counted_ = true;
    int idColumn_ = 0;
    int columns_ = 0;
    int count_ = 0;        // rows shown
    int streamCount_ = 0;  // rows of the query shown; later rows were appended
    int stepped_ = 0;
    int found_ = 0;  // rows of the query counted so far
    qint64 rowsRead_ = 0;
    // The ids of the rows passed, by position, in blocks: a batch from the loader is kept as it
    // came (no copy, no growing one long array on the window's thread), a row stepped here goes
    // into a block of bounded size, and taking a row out moves the ids of its block only.
    class IdBlocks {
    public:
        void push_back(qint64 id);
        void append(std::vector<qint64>&& block);
        void erase(size_t position);
        void clear();
        qint64 operator[](size_t position) const;
        // The first position below `limit` holding the id; -1 when none does.
        int find(qint64 id, size_t limit) const;

    private:
        static constexpr size_t kBlock = 16384;
        std::vector<std::vector<qint64>> blocks_;
        std::vector<size_t> starts_;  // position of each block's first id
        size_t size_ = 0;
    };
    IdBlocks streamIds_;
    // What a result shows, taken out of the cache before a new query runs, and put back when
    // that query cannot be read.
    struct Shown {
        int columns = 0;
        int idColumn = 0;
        int count = 0;
        int streamCount = 0;
        int stepped = 0;
        int found = 0;
        QHash<int, Page> pages;
        IdBlocks ids;  // by position, as far as stepped
        std::vector<qint64> appendedIds;
        QHash<qint64, bool> appended;
    };
    Shown takeShown();
    void keepShown(Shown&& shown);
    std::vector<Anchor> anchors_;    // keyset: the id at every 64th position counted
    qint64 nextId_ = 0;              // keyset: where counting goes on
    std::vector<qint64> appendedIds_;  // positions streamCount_ on
    QHash<qint64, bool> appended_;
    QHash<int, Page> pages_;
    QHash<int, Page> stalePages_;  // held before a refresh kept the rows: shown again if their read fails
    // Keyset: the ids of every page read since the query ran, by page. A page read again (let go
    // of to make room, or at a refresh) reads the same records by id: another program's delete
    // or insert before it does not shift its records onto other positions, so that whatever was
    // chosen on a row (a cell being edited, the cursor) stays on its record.
    QHash<int, std::vector<qint64>> keyedIds_;
    quint64 failedReads_ = 0;
    quint64 clock_ = 0;
    QString lastError_;
    int lastErrorCode_ = 0;
    ReadFailure readFailure_;
    std::function<void()> failureListener_;
    bool kept_ = false;  // the rows are those of the query before (showsKeptRows)
    CountListener listener_;
    QTimer counter_;
    QString databasePath_;
    QString idsSql_;
    QVariantList bindings_;
    Query query_;          // the query run
    quint64 stamp_ = 0;    // the database's change stamp for it when it ran
    int missed_ = 0;       // rows looked for and not found since it ran
    // Keyset: the other connections' version when the rows were counted. A page read from the
    // counted ids after another program's commit may be shifted (rows went or came before it):
    // it counts as missed, so that the reader runs its query again.
    qint64 countedVersion_ = -1;
    sqlite3_stmt* dataVersion_ = nullptr;
    std::unique_ptr<DVTableRowLoader> loader_;
    bool loading_ = false;
    bool stopped_ = false;
    bool hurried_ = false;
    bool handOff_ = false;  // the step limit stopped the statement: the loader takes over
    bool restartLoader_ = false;  // the loader stopped for a write and starts again
    int stepsLeft_ = 0;     // in thousands of SQLite's steps, while limited
};
