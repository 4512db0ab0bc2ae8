// Paged reads of 2000 rows at the start, middle and end of a table of 1,000,000 and 2,000,000
// rows (and of 1,000,000 rows with every tenth row deleted): what DVDBTable does, against plain
// SQLite's keyset read (WHERE rowid >= ? LIMIT 2000) in the same run. Also one value outside
// the page against WHERE rowid = ?, and the page count against max(rowid).
// BM_DVDBTablePageVsKeyset sets the last page against the keyset read in alternated rounds.
#include "core/data/DVDBTable.h"
#include "core/data/KTDatabase.h"
#include "KTBenchRounds.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kPageSize = 2000;

struct BigTable {
    QTemporaryDir dir;
    std::unique_ptr<KTDatabase> db;
    qint64 rows = 0;
};

// Sizes: 0 = 1M rows, 1 = 2M rows, 2 = 1M rows with gaps in the row ids.
BigTable& bigTable(int size)
{
    static std::map<int, std::unique_ptr<BigTable>> tables;
    auto& slot = tables[size];
    if (!slot) {
        slot = std::make_unique<BigTable>();
        const int rows = size == 1 ? 2000000 : 1000000;
        slot->db = std::make_unique<KTDatabase>(slot->dir.filePath(QStringLiteral("paging.sqlite")));
        KTDatabase& d = *slot->db;
        d.open();
        d.executeQuery(QStringLiteral("CREATE TABLE `Big` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, "
                                      "`Amount` REAL)"));
        d.beginTransaction();
        for (int i = 0; i < rows; ++i)
            d.executeQuery(QStringLiteral("INSERT INTO `Big` (`Name`, `Amount`) VALUES (?, ?)"),
                           {QStringLiteral("Name %1").arg(i), i * 0.5});
        d.commit();
        if (size == 2)
            d.executeQuery(QStringLiteral("DELETE FROM `Big` WHERE `id` % 10 = 0"));
        slot->rows = d.rowCountForTable(QStringLiteral("Big"));
    }
    return *slot;
}

int pageFor(const BigTable& t, int where)
{
    const int pages = int((t.rows + kPageSize - 1) / kPageSize);
    return where == 0 ? 0 : where == 1 ? pages / 2 : pages - 1;
}

std::string label(int size, int where)
{
    static const char* sizes[] = {"1M", "2M", "1M gaps"};
    static const char* places[] = {"start", "middle", "end"};
    return std::string(sizes[size]) + " " + places[where];
}

// DVDBTable: the page read by the table data view, repeated as a view does after each change.
void BM_DVDBTablePage(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    const int page = pageFor(t, int(state.range(1)));
    table.setPage(page);  // the first read after a change counts the table once
    for (auto _ : state) {
        table.setPage(page);
        benchmark::DoNotOptimize(table.cursor()->rowCount());
    }
    state.SetLabel(label(int(state.range(0)), int(state.range(1))));
}

// The reference through the same object layer (rows become a cursor of texts): a keyset read
// of the same page with executeQuery.
void BM_KeysetPageSameLayer(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    table.setPage(pageFor(t, int(state.range(1))));
    const qint64 firstId = table.cursor()->rowAtIndex(0).stringForColumn(QStringLiteral("Big.id")).toLongLong();
    for (auto _ : state) {
        auto cursor = t.db->executeQuery(QStringLiteral("SELECT * FROM `Big` WHERE rowid >= ? LIMIT ?"), {firstId, kPageSize});
        benchmark::DoNotOptimize(cursor->rowCount());
    }
    state.SetLabel(label(int(state.range(0)), int(state.range(1))));
}

// The row id that begins a page, as DVDBTable reads it.
qint64 firstIdOfPage(BigTable& t, int page)
{
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    table.setPage(page);
    return table.cursor()->rowAtIndex(0).stringForColumn(QStringLiteral("Big.id")).toLongLong();
}

sqlite3_stmt* plainKeysetStatement(BigTable& t)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(t.db->handle(), "SELECT * FROM `Big` WHERE rowid >= ? ORDER BY rowid LIMIT ?", -1, &stmt, nullptr);
    return stmt;
}

// One page from a row id on, every value read as text.
void plainKeysetRead(sqlite3_stmt* stmt, qint64 firstId)
{
    sqlite3_bind_int64(stmt, 1, firstId);
    sqlite3_bind_int(stmt, 2, kPageSize);
    int n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++n;
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(n);
}

// The reference: plain SQLite reading the same page by row id through a prepared statement.
void BM_PlainKeysetPage(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    const qint64 firstId = firstIdOfPage(t, pageFor(t, int(state.range(1))));
    sqlite3_stmt* stmt = plainKeysetStatement(t);
    for (auto _ : state)
        plainKeysetRead(stmt, firstId);
    sqlite3_finalize(stmt);
    state.SetLabel(label(int(state.range(0)), int(state.range(1))));
}

// The page set by DVDBTable against plain SQLite's keyset read of the same rows (prepared once,
// every value read as text), in alternated rounds of 20 reads each: the counters give the
// median time of one read of each and the median of the rounds' ratios.
void BM_DVDBTablePageVsKeyset(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    const int page = pageFor(t, int(state.range(1)));
    const qint64 firstId = firstIdOfPage(t, page);
    sqlite3_stmt* stmt = plainKeysetStatement(t);
    constexpr int kReads = 20;
    for (auto _ : state) {
        const KTBenchRounds r = KTBenchRounds::run(
            state, 15,
            [&] {
                for (int i = 0; i < kReads; ++i) {
                    table.setPage(page);
                    benchmark::DoNotOptimize(table.cursor()->rowCount());
                }
            },
            [&] {
                for (int i = 0; i < kReads; ++i)
                    plainKeysetRead(stmt, firstId);
            });
        state.counters["ours_ms"] = r.oursMs / kReads;
        state.counters["plain_ms"] = r.plainMs / kReads;
        state.SetIterationTime(r.oursMs / kReads / 1e3);
    }
    sqlite3_finalize(stmt);
    state.SetLabel(label(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_DVDBTablePageVsKeyset)->Args({0, 2})->Args({1, 2})->Args({2, 2})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The page that the view used to read (LIMIT offset), kept to show the difference.
void BM_OffsetPage(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big` ORDER BY `id`"));
    const int page = pageFor(t, int(state.range(1)));
    for (auto _ : state) {
        table.setPage(page);
        benchmark::DoNotOptimize(table.cursor()->rowCount());
    }
    state.SetLabel(label(int(state.range(0)), int(state.range(1))));
}

void pageArgs(benchmark::internal::Benchmark* b)
{
    for (int size : {0, 1, 2})
        for (int where : {0, 1, 2})
            b->Args({size, where});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DVDBTablePage)->Apply(pageArgs);
BENCHMARK(BM_KeysetPageSameLayer)->Apply(pageArgs);
BENCHMARK(BM_PlainKeysetPage)->Apply(pageArgs);
BENCHMARK(BM_OffsetPage)->Apply(pageArgs);

void BM_DVDBTableNumberOfPages(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    for (auto _ : state)
        benchmark::DoNotOptimize(table.numberOfPages());
}
BENCHMARK(BM_DVDBTableNumberOfPages)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference for the count: the cheapest plain question of a table's size.
void BM_PlainMaxRowId(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(t.db->handle(), "SELECT max(rowid) FROM `Big`", -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_PlainMaxRowId)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The count as it was: COUNT(*) each time.
void BM_CountEachTime(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(t.db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM `Big`")));
}
BENCHMARK(BM_CountEachTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DVDBTableValueOutsidePage(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    table.setPage(0);
    const qint64 row = t.rows - 1 - state.range(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.dbValueForColumn(QStringLiteral("Name"), row));
}
BENCHMARK(BM_DVDBTableValueOutsidePage)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Unit(benchmark::kMicrosecond);

void BM_PlainValueByRowId(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(t.db->handle(), "SELECT * FROM `Big` WHERE rowid = ?", -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, t.rows - 1);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_PlainValueByRowId)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page read right after a row was added (the kept count and positions are made again).
void BM_DVDBTablePageAfterInsert(benchmark::State& state)
{
    BigTable& t = bigTable(int(state.range(0)));
    DVDBTable table(t.db.get(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    const int page = pageFor(t, 2);
    for (auto _ : state) {
        state.PauseTiming();
        t.db->executeQuery(QStringLiteral("INSERT INTO `Big` (`Name`) VALUES ('x')"));
        t.db->executeQuery(QStringLiteral("DELETE FROM `Big` WHERE `id` = ?"), {t.db->lastInsertRowId()});
        state.ResumeTiming();
        table.setPage(page);
        benchmark::DoNotOptimize(table.cursor()->rowCount());
    }
    state.SetLabel(label(int(state.range(0)), 2));
}
BENCHMARK(BM_DVDBTablePageAfterInsert)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
