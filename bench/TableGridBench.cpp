// The table data view's grid over 10,000, 100,000 and 1,000,000 rows of 10 columns: time to the
// first screen (40 rows), to a screen in the middle and to the last screen, beside the same
// SELECT stepped in plain SQLite to the same rows. The counter rss_kb is the growth of the
// resident memory while the grid reached its last screen (the row cache keeps ids and at most
// 4096 rows); whole_kb is what reading the whole result into one cursor costs.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "records/DVTableEditView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kScreen = 40;

QApplication& app() { return keltoBenchApp(); }

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

struct Fixture {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};

Fixture& fixture(int rows)
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    auto& f = all[rows];
    if (f)
        return *f;
    app();
    f = std::make_unique<Fixture>();
    f->db = std::make_unique<KTDatabase>(f->dir.filePath(QStringLiteral("MainDatabase")));
    f->db->setDocument(&f->doc);
    f->doc.setDatabase(f->db.get());
    f->db->open();
    KTList fields = KTList::make();
    fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    QStringList columns, values;
    for (int c = 1; c < 10; ++c) {
        const bool number = c % 3 == 0;
        fields.append(KTDict{{"Name", QStringLiteral("F%1").arg(c)}, {"Type", number ? "Number" : "Text"}});
        columns << QStringLiteral("F%1").arg(c);
        values << (number ? QStringLiteral("x * %1").arg(c) : QStringLiteral("'Value ' || x || ' of %1'").arg(c));
    }
    const KTDict design{{"Name", "Big"}, {"Fields", fields}};
    f->db->createTableFromDesign(design);
    f->doc.tables().append(design);
    f->db->beginTransaction();
    f->db->executeQuery(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                       "INSERT INTO Big (%2) SELECT %3 FROM c")
                            .arg(rows)
                            .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    f->db->commit();
    return *f;
}

int startOf(int where, int rows)
{
    return where == 0 ? 0 : where == 1 ? rows / 2 : rows - kScreen;
}

const char* whereName(int where)
{
    return where == 0 ? "first screen" : where == 1 ? "middle" : "last screen";
}

// Opening the grid (query and count) and reading one screen of every column.
void BM_GridScreen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    Fixture& f = fixture(rows);
    long grown = 0;
    for (auto _ : state) {
        const long before = rssKb();
        DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
        view.resetColumns();
        view.requery();
        const int start = startOf(where, rows);
        for (int r = start; r < start + kScreen; ++r)
            for (int c = 0; c < view.columnCount(); ++c)
                benchmark::DoNotOptimize(view.rowCache().value(r, c));
        grown = qMax(grown, rssKb() - before);
    }
    state.counters["rss_kb"] = double(grown);
    state.SetLabel(whereName(where));
}

// The same SELECT prepared and stepped to the same screen in plain SQLite.
void BM_PlainSqliteScreen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int where = int(state.range(1));
    Fixture& f = fixture(rows);
    DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
    const QByteArray sql = view.boundQuery().select.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db->handle(), sql.constData(), -1, &stmt, nullptr);
        const int start = startOf(where, rows);
        for (int r = 0; r < start + kScreen && sqlite3_step(stmt) == SQLITE_ROW; ++r)
            if (r >= start)
                for (int c = 0; c < 10; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        sqlite3_finalize(stmt);
    }
    state.SetLabel(whereName(where));
}

// Reading the whole result into one cursor, as a grid without lazy reading would.
void BM_WholeResult(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    DVTableEditView view(QStringLiteral("Big"), f.db.get(), nullptr);
    const QString sql = view.boundQuery().select;
    long grown = 0;
    for (auto _ : state) {
        const long before = rssKb();
        DBCursorRef cursor = f.db->executeQuery(sql);
        benchmark::DoNotOptimize(cursor->rowCount());
        grown = qMax(grown, rssKb() - before);
    }
    state.counters["whole_kb"] = double(grown);
}

void screens(benchmark::internal::Benchmark* b)
{
    for (int rows : {10000, 100000, 1000000})
        for (int where : {0, 1, 2})
            b->Args({rows, where});
}

}  // namespace

BENCHMARK(BM_GridScreen)->Apply(screens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqliteScreen)->Apply(screens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeResult)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
