#pragma once
// The gate under every statement run on a document's database: an SQLite authorizer, installed
// on each connection the program opens on the file (DBDatabase::openConnection), that holds the
// document's current login to its rights over the tables. Whatever window, thread or feature a
// statement comes from (a grid, a query, a form, a report, an export, a search, a script, the SQL
// console), SQLite itself refuses it when the login may not:
//   reading a table            needs the table's Open right ("data/Read")
//   adding, changing, deleting rows    its Write right ("data/Write")
//   creating a table           the Create right of tables
//   dropping a table           its Delete right
//   altering a table, making or dropping its indexes   its Design right
//   views, triggers, virtual tables, attached databases   an administrator
// The document's own bookkeeping (the sqlite_ tables, DV_Tables, DV_SearchIndex, DBL_SchemaTable,
// the link index's tables, and dropping its triggers, which go with their table) and temporary
// objects stay open to all. A refused statement fails with SQLITE_AUTH ("not
// authorized") before it runs: nothing is read or written.
//
// A gate starts allowing everything (a database no document guards); the document hands it the
// rules of its login (KTLoginRules) whenever they change.

#include "core/data/KTDocumentRights.h"
#include "core/data/KTLoginRules.h"

#include <QMutex>
#include <atomic>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

class KTTableGate {
public:
    using Right = KTDocumentRights::Right;

    // The gate of a database file, made on first use and kept while the program runs (every
    // connection on the file points at it). The document makes it before it opens its database.
    static KTTableGate* forPath(const QString& path);
    // The gate of a file, when one was made; nothing otherwise.
    static KTTableGate* find(const QString& path);
    // Installs the gate of the file, when it has one, on a connection opened on it.
    static void install(sqlite3* db, const QString& path);
    // The decision for one action (an SQLite authorizer). A connection that needs an authorizer
    // of its own asks this first with the gate of its file (forPath) and refuses what it refuses.
    static int authorize(void* gate, int action, const char* a, const char* b, const char* database, const char* trigger);

    // Answers whether the rules changed. SQLite asks the gate when it prepares a statement: a
    // connection that keeps prepared statements must have them prepared again (install() once
    // more) when the rules change.
    bool setRules(const KTLoginRules& rules);
    KTLoginRules rules() const;
    bool allows(Right right, const QString& table = QString()) const;

    // Told of every refused statement, on the thread that prepared it (which may not be the
    // window's): the right that was missing and the table.
    using RefusalListener = std::function<void(Right right, const QString& table)>;
    void setRefusalListener(RefusalListener listener);

    struct Refusal {
        Right right;
        QString table;
    };
    // The last refusal on this thread since clearLastRefusal(), for a caller that says why.
    static std::optional<Refusal> lastRefusal();
    static void clearLastRefusal();

    // The program's own work, on this thread, while the object lives: the maintenance of an
    // opened document (indexes of unique fields), or a change to one table whose right the
    // caller has just checked (a design rebuilt through a temporary table, a rename). With
    // tables, only statements on those tables pass; without, every statement does.
    class Trusted {
    public:
        Trusted();
        explicit Trusted(const QStringList& tables);
        ~Trusted();
        Trusted(const Trusted&) = delete;
        Trusted& operator=(const Trusted&) = delete;
    };

    // "read", "change the data of", "create", "delete", "change the design of": what a right
    // does to a table, for messages.
    static QString verb(Right right);

    // The document's own tables, which every login may read and write.
    static bool isBookkeeping(const QString& table);

private:
    KTTableGate() = default;
    int decide(int action, const char* a, const char* b, const char* database);
    int refuse(Right right, const QString& table);

    mutable QMutex mutex_;
    KTLoginRules rules_;
    std::atomic<bool> everything_{true};
    std::atomic<quint64> generation_{0};
    RefusalListener listener_;
};
