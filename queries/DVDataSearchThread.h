#pragma once
// The data part of the quick search, run off the window's thread: which user tables hold a
// row with the text in one of their searchable columns. It reads through a read-only
// connection of its own to the document's database file, so it sees what is committed there.
//
// Only the latest search counts: starting one interrupts the one running (sqlite3_interrupt,
// and a check between tables), whose result is never reported. A result is delivered on the
// owner's thread through finished(). The connection lives while searches follow one another and
// is closed once none waits, so that no file of the database stays open between searches.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

class DVDataSearchThread : public QObject {
    Q_OBJECT
public:
    // One user table and the columns searched in it, in order.
    struct Table {
        QString name;
        QStringList columns;
        // "SELECT 1 FROM `T` WHERE ... LIMIT 1" for a search text: any column LIKE the bound
        // pattern ?1 ("%" around the text), an empty cell (the empty text or NULL) never taken;
        // empty when there is no column. One statement for every column, however many.
        QString holdingText(const QString& text) const;
    };

    // What a search of the rows found: the tables holding the text, and those it could not
    // search (a statement the database refused or broke off), never taken for tables without it.
    struct Outcome {
        QStringList tables;  // in the given order
        QStringList failed;  // in the given order
        QString error;       // the database's answer for the first failed table
        int code = 0;        // and SQLite's extended result code for it (DBDatabase::failureText)
    };

    explicit DVDataSearchThread(QObject* parent = nullptr);
    ~DVDataSearchThread() override;  // interrupts the search and waits for the thread

    // Searches the tables for the text; a search still running is abandoned.
    void start(const QString& databasePath, const QString& text, const QList<Table>& tables);
    // Abandons the running or waiting search: nothing is reported for it.
    void cancel();
    // Whether a search was started and its result has not been delivered (nor cancelled).
    bool isBusy() const { return busy_; }

    // The tables that hold the text, in the given order, read through the connection, and
    // those whose statement failed; stops early (no value) when shouldStop answers yes or the
    // connection is interrupted. The SQL of the quick search: LIKE with "%" around the bound
    // text, any column.
    static std::optional<Outcome> tablesHoldingText(sqlite3* db, const QString& text, const QList<Table>& tables,
                                                    const std::function<bool()>& shouldStop);

    // The same search on the window's own connection when it is small: it gives up (no value)
    // once SQLite has run about the given number of steps, so a large document never holds
    // the keystroke up for longer than that.
    static std::optional<Outcome> quickSearch(sqlite3* db, const QString& text, const QList<Table>& tables,
                                              int stepBudget);

signals:
    void finished(const QString& text, const DVDataSearchThread::Outcome& outcome);

private:
    struct Request {
        quint64 generation = 0;
        QString path;
        QString text;
        QList<Table> tables;
    };
    void run();
    int busyStale() const { return generation_.load() != currentGeneration_.load() ? 1 : 0; }
    void deliver(quint64 generation, const QString& text, const Outcome& outcome);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    bool stop_ = false;
    std::atomic<quint64> generation_{0};
    std::atomic<quint64> currentGeneration_{0};  // of the search the thread runs
    std::mutex connectionMutex_;  // guards connection_ against an interrupt while it closes
    sqlite3* connection_ = nullptr;
    bool busy_ = false;  // owner's thread only
};
