// Paged reads of 2000 rows from a 1,000,000-row table at its start, middle and end: the
// LIMIT offset pages that DVDBTable runs, and a keyset alternative (WHERE id > last id).
#include "core/data/DVDBTable.h"
#include "core/data/KTDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kPageSize = 2000;

KTDatabase& bigDatabase()
{
    static QTemporaryDir dir;
    static KTDatabase* db = [] {
        auto* d = new KTDatabase(dir.filePath(QStringLiteral("paging.sqlite")));
        d->open();
        d->executeQuery(QStringLiteral("CREATE TABLE `Big` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, "
                                       "`Amount` REAL)"));
        d->beginTransaction();
        for (int i = 0; i < kRows; ++i)
            d->executeQuery(QStringLiteral("INSERT INTO `Big` (`Name`, `Amount`) VALUES (?, ?)"),
                            {QStringLiteral("Name %1").arg(i), i * 0.5});
        d->commit();
        return d;
    }();
    return *db;
}

int pageFor(int where)
{
    const int pages = kRows / kPageSize;
    return where == 0 ? 0 : where == 1 ? pages / 2 : pages - 1;
}

void BM_LimitOffsetPage(benchmark::State& state)
{
    DVDBTable table(&bigDatabase(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    const int page = pageFor(int(state.range(0)));
    for (auto _ : state) {
        table.setPage(page);
        benchmark::DoNotOptimize(table.cursor()->rowCount());
    }
    state.SetLabel(QStringLiteral("page %1").arg(page).toStdString());
}
BENCHMARK(BM_LimitOffsetPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_KeysetPage(benchmark::State& state)
{
    KTDatabase& db = bigDatabase();
    const qint64 afterId = qint64(pageFor(int(state.range(0)))) * kPageSize;
    for (auto _ : state) {
        auto cursor = db.executeQuery(QStringLiteral("SELECT * FROM `Big` WHERE `id` > ? ORDER BY `id` LIMIT ?"),
                                      {afterId, kPageSize});
        benchmark::DoNotOptimize(cursor->rowCount());
    }
}
BENCHMARK(BM_KeysetPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TableRowCount(benchmark::State& state)
{
    KTDatabase& db = bigDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(db.rowCountForTable(QStringLiteral("Big")));
}
BENCHMARK(BM_TableRowCount)->Unit(benchmark::kMillisecond);

void BM_SingleRowOutsidePage(benchmark::State& state)
{
    DVDBTable table(&bigDatabase(), QStringLiteral("Big"), QStringLiteral("SELECT * FROM `Big`"));
    table.setPage(0);
    const qint64 row = state.range(0) == 0 ? 5000 : kRows - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.dbValueForColumn(QStringLiteral("Name"), row));
}
BENCHMARK(BM_SingleRowOutsidePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
