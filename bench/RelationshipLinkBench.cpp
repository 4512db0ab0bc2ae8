// Relationship links: adding a link, removing one and opening the linked rows of one row that
// holds 10, 1,000 and 10,000 links, through the link store and, in the same run, done by hand
// with plain SQLite (the same reads and writes with prepared statements, in one transaction).
// Run: kelto_bench --benchmark_filter='Link|NestedOpen' 
#include "core/data/DVRelationshipManager.h"
#include "core/data/KTDatabase.h"
#include "core/data/RelationshipDefinition.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// Parent row 1 of "Parents" is linked to the children 1..links of "Kids"; every child holds "1".
// Spare children past those take the added links.
struct LinkTables {
    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its file. Keep `dir` declared above `db`, whose initialiser also needs the path.
    QTemporaryDir dir;
    KTDatabase db{dir.filePath(QStringLiteral("links.sqlite"))};
    KTDict line = RelationshipDefinition::makeLine("Parents", "Kids", "Kids", "Parents", RelationshipDefinition::ManyToMany);
    int links = 0;
    // The ids "1,2,...,links" joined with commas, kept so that restore can write the whole list
    // back in one update.
    QString parentList;

    explicit LinkTables(int linkCount)
        : links(linkCount)
    {
        db.open();
        // Without waiting for the disk on each commit: the syncs cost the same on both sides and
        // would hide the work that grows with the list.
        db.executeQuery(QStringLiteral("PRAGMA synchronous = OFF"));
        db.executeQuery(QStringLiteral("CREATE TABLE `Parents` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, `Kids` TEXT);"
                                       "CREATE TABLE `Kids` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, `Parents` TEXT)"));
        QStringList ids;
        // One transaction around the inserts: the largest table has 10,010 children, and without
        // it each insert would commit on its own.
        db.beginTransaction();
        // The ids are not written but counted up by the new table, so child i gets id i. With 10
        // links there are 20 children: 1 to 10 hold "1", 11 to 20 hold an empty list.
        for (int i = 1; i <= links + 10; ++i) {
            db.executeQuery(QStringLiteral("INSERT INTO `Kids` (`Name`, `Parents`) VALUES (?, ?)"),
                            {QStringLiteral("Kid %1").arg(i), i <= links ? QStringLiteral("1") : QStringLiteral("")});
            if (i <= links)
                ids << QString::number(i);
        }
        parentList = ids.join(QLatin1Char(','));
        // The first row of a new table gets id 1, which restore and the benchmarks rely on.
        db.executeQuery(QStringLiteral("INSERT INTO `Parents` (`Name`, `Kids`) VALUES ('Parent', ?)"), {parentList});
        db.commit();
    }

    // Puts the lists of the parent and of one child back as they were made.
    void restore(int kid)
    {
        // Writing back the full list also returns a removed id to its old place, where adding it
        // again would put it at the end. With 10 links, child 5 gets "1" back and child 11 an
        // empty list.
        db.executeQuery(QStringLiteral("UPDATE `Parents` SET `Kids` = ? WHERE `id` = 1"), {parentList});
        db.executeQuery(QStringLiteral("UPDATE `Kids` SET `Parents` = ? WHERE `id` = ?"),
                        {kid <= links ? QStringLiteral("1") : QStringLiteral(""), kid});
    }
};

// Keeps one set of tables per link count for the whole run, built at the first call, which the
// benchmarks make before their timed loops. The sets are shared, so a benchmark that changes a
// list has to restore it or the next one starts from wrong data.
LinkTables& tables(int links)
{
    static std::map<int, std::unique_ptr<LinkTables>> made;
    auto& slot = made[links];
    if (!slot)
        slot = std::make_unique<LinkTables>(links);
    return *slot;
}

// ---- Plain SQLite: the same work by hand -------------------------------------------------------

struct Plain {
    // Borrowed from the KTDatabase: the destructor finalizes the statements but leaves the
    // connection open. A Plain must therefore be gone before its database closes.
    sqlite3* db;
    sqlite3_stmt* readParent = nullptr;
    sqlite3_stmt* readKid = nullptr;
    sqlite3_stmt* writeParent = nullptr;
    sqlite3_stmt* writeKid = nullptr;
    sqlite3_stmt* select = nullptr;

    explicit Plain(sqlite3* handle)
        : db(handle)
    {
        sqlite3_prepare_v2(db, "SELECT `Kids` FROM `Parents` WHERE `id` = ?", -1, &readParent, nullptr);
        sqlite3_prepare_v2(db, "SELECT `Parents` FROM `Kids` WHERE `id` = ?", -1, &readKid, nullptr);
        sqlite3_prepare_v2(db, "UPDATE `Parents` SET `Kids` = ? WHERE `id` = ?", -1, &writeParent, nullptr);
        sqlite3_prepare_v2(db, "UPDATE `Kids` SET `Parents` = ? WHERE `id` = ?", -1, &writeKid, nullptr);
        // The id list is bound as one JSON array, so the same statement serves a list of any
        // length. The array holds strings, which the integer affinity of `id` turns into numbers
        // for the comparison.
        sqlite3_prepare_v2(db, "SELECT `id`, `Name`, `Parents` FROM `Kids` WHERE `id` IN (SELECT value FROM json_each(?))",
                           -1, &select, nullptr);
    }
    ~Plain()
    {
        for (sqlite3_stmt* s : {readParent, readKid, writeParent, writeKid, select})
            sqlite3_finalize(s);
    }

    // Gives an empty string for a missing row as well as for a NULL or empty column. The text is
    // copied before the reset, because SQLite's pointer is not valid after it.
    static std::string read(sqlite3_stmt* stmt, int id)
    {
        sqlite3_bind_int(stmt, 1, id);
        std::string text;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_reset(stmt);
        return text;
    }
    static void write(sqlite3_stmt* stmt, const std::string& text, int id)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy: the binding outlasts this call, while
        // `text` is often a temporary of the caller.
        sqlite3_bind_text(stmt, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, id);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    // Compares whole items, so "1" is not found in "10,2": the items tested are "10" and "2", then
    // start is 5, past the size of 4, and the loop ends.
    static bool holds(const std::string& list, const std::string& id)
    {
        size_t start = 0;
        while (start <= list.size()) {
            // After the last comma find gives npos, the largest size_t, and min turns that into
            // the end of the list.
            const size_t end = std::min(list.find(',', start), list.size());
            if (list.compare(start, end - start, id) == 0)
                return true;
            start = end + 1;
        }
        return false;
    }
    // Copies the items that differ from `id`, with a comma before each one but the first: "1,2,3"
    // without "2" gives "1,3". Repeated ids all go, and a list of only that id becomes empty.
    static std::string without(const std::string& list, const std::string& id)
    {
        std::string out;
        size_t start = 0;
        while (start < list.size()) {
            const size_t end = std::min(list.find(',', start), list.size());
            if (list.compare(start, end - start, id) != 0) {
                if (!out.empty())
                    out += ',';
                out.append(list, start, end - start);
            }
            start = end + 1;
        }
        return out;
    }

    // Both lists change in one transaction, since a link is stored on both rows. An id already in
    // a list is not added twice, and the first id of an empty list gets no comma.
    void add(int kid, int parent)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::string own = read(readParent, parent);
        std::string theirs = read(readKid, kid);
        const std::string kidId = std::to_string(kid), parentId = std::to_string(parent);
        if (!holds(own, kidId))
            write(writeParent, own.empty() ? kidId : own + "," + kidId, parent);
        if (!holds(theirs, parentId))
            write(writeKid, theirs.empty() ? parentId : theirs + "," + parentId, kid);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Writes both rows even when the id was not in the list; the text is then written back as it
    // was.
    void remove(int kid, int parent)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        write(writeParent, without(read(readParent, parent), std::to_string(kid)), parent);
        write(writeKid, without(read(readKid, kid), std::to_string(parent)), kid);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Returns the number of linked rows found. The list "1,2" becomes ["1","2"]; an empty list
    // becomes [], which matches no row.
    int open(int parent)
    {
        std::string list = read(readParent, parent);
        std::string json = "[";
        size_t start = 0;
        while (start < list.size()) {
            const size_t end = std::min(list.find(',', start), list.size());
            // A size above 1 means that an item already follows the opening bracket, so a comma is
            // due.
            json += (json.size() > 1 ? ",\"" : "\"") + list.substr(start, end - start) + "\"";
            start = end + 1;
        }
        json += "]";
        sqlite3_bind_text(select, 1, json.c_str(), int(json.size()), SQLITE_TRANSIENT);
        int rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            ++rows;
            // Asking for the size of each column makes SQLite produce the values as text, so the
            // loop does more than count rows.
            for (int c = 0; c < 3; ++c)
                bytes += size_t(sqlite3_column_bytes(select, c));
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }
};

// ---- Add ---------------------------------------------------------------------------------------

void BM_LinkAdd(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    // The first spare child, id 11 for 10 links, so the link is new in each pass.
    const int kid = t.links + 1;
    for (auto _ : state) {
        // Made anew in each pass, so setting up the store is part of the measured time.
        DVRelationshipManager store(&t.db, t.line);
        if (store.addRowIndexToRowAtParentIndex(QString::number(kid), QStringLiteral("1")) != DVRelationshipManager::Linked)
            state.SkipWithError("the add failed");
        // Undone with the clock stopped. Without it the second pass would find the link already
        // there.
        state.PauseTiming();
        t.restore(kid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkAdd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainLinkAdd(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    // Uses the store's own connection, so the synchronous setting holds for both sides. The
    // statements are prepared here, outside the timed loop.
    Plain plain(t.db.handle());
    const int kid = t.links + 1;
    for (auto _ : state) {
        plain.add(kid, 1);
        state.PauseTiming();
        t.restore(kid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainLinkAdd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- Remove (a link in the middle of the list) --------------------------------------------------

void BM_LinkRemove(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    // Rounds down to the middle id: 5 for 10 links, 500 for 1,000 and 5,000 for 10,000.
    const int kid = (t.links + 1) / 2;
    for (auto _ : state) {
        DVRelationshipManager store(&t.db, t.line);
        // Linked is the expected answer for a removal too, not only for an add.
        if (store.removeRowIndexFromRowAtParentIndex(QString::number(kid), QStringLiteral("1")) != DVRelationshipManager::Linked)
            state.SkipWithError("the removal failed");
        state.PauseTiming();
        t.restore(kid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkRemove)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainLinkRemove(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    Plain plain(t.db.handle());
    const int kid = (t.links + 1) / 2;
    for (auto _ : state) {
        plain.remove(kid, 1);
        state.PauseTiming();
        t.restore(kid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainLinkRemove)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- Nested open: the parent's list, then every linked row --------------------------------------

void BM_NestedOpen(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    // The condition and idListBinding belong together: the one value bound below fills the
    // condition's placeholder. The columns are those of Plain's select.
    const QString sql = QStringLiteral("SELECT `id`, `Name`, `Parents` FROM `Kids` WHERE ") + DVRelationshipManager::idListCondition();
    for (auto _ : state) {
        DVRelationshipManager store(&t.db, t.line);
        const QStringList ids = store.rowIndexesOfRowAtParentIndex(QStringLiteral("1"));
        DBCursorRef rows = t.db.executeQuery(sql, {DVRelationshipManager::idListBinding(ids)});
        // The count matches only if the earlier benchmarks put the parent's list back. Nothing is
        // written here, so no restore follows.
        if (!rows || rows->rowCount() != t.links)
            state.SkipWithError("wrong rows");
    }
}
BENCHMARK(BM_NestedOpen)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainNestedOpen(benchmark::State& state)
{
    LinkTables& t = tables(int(state.range(0)));
    Plain plain(t.db.handle());
    for (auto _ : state) {
        if (plain.open(1) != t.links)
            state.SkipWithError("wrong rows");
    }
}
BENCHMARK(BM_PlainNestedOpen)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
