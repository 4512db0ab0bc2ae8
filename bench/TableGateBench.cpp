// What the rights gate under the database costs: the same statements on two connections to one
// file of 1,000,000 rows, one with the gate of a restricted login installed (it may read "Big",
// not "Secret"), one plain. The gate is asked when a statement is prepared, never per row, so
// a scan costs what it costs without it; the cost shows in statements prepared one by one.
#include "core/data/KTTableGate.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kLookups = 100000;

struct GateFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("gate.sqlite"));
    sqlite3* gated = nullptr;
    sqlite3* plain = nullptr;

    GateFixture()
    {
        sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(plain,
                     "CREATE TABLE Big (id INTEGER PRIMARY KEY, name TEXT, amount REAL);"
                     "CREATE TABLE Secret (id INTEGER PRIMARY KEY, name TEXT);"
                     "BEGIN;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                     " INSERT INTO Big (name, amount) SELECT 'Name ' || i, i * 0.5 FROM n;"
                     "COMMIT;",
                     nullptr, nullptr, nullptr);
        KTTableGate* gate = KTTableGate::forPath(path);
        gate->setRules(KTLoginRules::user({{QStringLiteral("Tables"), false}},
                                          {{QStringLiteral("Table/Big/data/Read"), true}}));
        sqlite3_open_v2(path.toUtf8().constData(), &gated, SQLITE_OPEN_READWRITE, nullptr);
        KTTableGate::install(gated, path);
    }
    ~GateFixture()
    {
        sqlite3_close(gated);
        sqlite3_close(plain);
    }
};

GateFixture& fixture()
{
    static auto* f = new GateFixture;  // kept to the end: the gate registry outlives it
    return *f;
}

// Point lookups, each statement prepared, stepped and finalized: the gate is asked every time.
void lookups(benchmark::State& state, sqlite3* db)
{
    for (auto _ : state) {
        sqlite3_int64 sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT amount FROM Big WHERE id = ?", -1, &st, nullptr) != SQLITE_OK) {
                state.SkipWithError("refused");
                return;
            }
            sqlite3_bind_int(st, 1, 1 + (i * 7919) % kRows);
            if (sqlite3_step(st) == SQLITE_ROW)
                sum += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void scan(benchmark::State& state, sqlite3* db)
{
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, name, amount FROM Big", -1, &st, nullptr);
        sqlite3_int64 bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(st, 1);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_GatedPreparedLookups(benchmark::State& state) { lookups(state, fixture().gated); }
void BM_PlainPreparedLookups(benchmark::State& state) { lookups(state, fixture().plain); }
void BM_GatedScan(benchmark::State& state) { scan(state, fixture().gated); }
void BM_PlainScan(benchmark::State& state) { scan(state, fixture().plain); }

// A refused statement fails at prepare: what a restricted login's refused read costs.
void BM_GatedRefusedRead(benchmark::State& state)
{
    sqlite3* db = fixture().gated;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM Secret", -1, &st, nullptr) == SQLITE_OK)
            state.SkipWithError("a refused table was read");
        sqlite3_finalize(st);
    }
}

BENCHMARK(BM_GatedPreparedLookups)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPreparedLookups)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedScan)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedRefusedRead)->Unit(benchmark::kMicrosecond);

}  // namespace
