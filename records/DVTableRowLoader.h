#pragma once
// The ids of a sorted or filtered result, read off the window's thread.
//
// SQLite sorts a whole table before it gives the first row of "ORDER BY" on an unindexed field,
// and a filter that matches few rows scans far between two of them: on a large table either
// would hold the window up. The row cache hands such a query to a loader, which runs it on a
// thread of its own, through a read-only connection of its own to the document's database
// file (so it sees what is committed there), and collects the ids of the rows in order. The
// window's thread takes them in batches (take()) when told that some arrived (the notify
// callback, called on the window's thread), and reads the rows' values by id itself.
//
// Rows whose ids are in `skipIds` are left out (rows appended by the grid after the query ran);
// of the others, the first `skipRows` are not delivered (the rows the window's thread read
// already).
//
// cancel() (and the destructor) interrupts the query and waits for the thread: SQLite's sorter
// works in bounded runs, so an interrupt ends it within milliseconds.

#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class DVTableRowLoader : public QObject {
public:
    struct Request {
        QString databasePath;
        QString sql;  // its first column is the row id
        QVariantList bindings;
        std::vector<qint64> skipIds;  // sorted
        qint64 skipRows = 0;
    };

    explicit DVTableRowLoader(std::function<void()> notify);
    ~DVTableRowLoader() override;

    // Starts loading; a load still running is cancelled first.
    void start(Request request);
    void cancel();
    // Waits until every id was read (or the load failed).
    void wait();
    // The ids read since the last call; `done` tells whether the load ended with them.
    std::vector<qint64> take(bool* done);
    bool isRunning() const { return !finished_; }  // a load whose end was not taken yet
    // Why the load failed; empty while it runs or when it succeeded. With SQLite's extended
    // result code of the failure (0 without one).
    QString error() const;
    int errorCode() const;

    // Binds the values in order, as the grid's statements bind them.
    static void bindAll(sqlite3_stmt* stmt, const QVariantList& bindings);

private:
    void run(Request request);
    void post();

    std::function<void()> notify_;
    std::thread thread_;
    mutable std::mutex mutex_;  // guards ids_, done_, error_, connection_
    std::vector<qint64> ids_;
    bool done_ = false;
    QString error_;
    int errorCode_ = 0;
    sqlite3* connection_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> posted_{false};
    bool finished_ = true;  // window's thread: the last load delivered its end
};
