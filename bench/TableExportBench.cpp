// Exporting a table of 1,000,000 rows x 5 typed fields (Text, Text, Number, Date, Text) as an
// SQL script (SQLite dialect) and as CSV, the way the export window writes it (a save file,
// synced when committed), against the sqlite3 shell writing the same table to a file that is
// then synced: ".dump" and "-csv 'SELECT *'". Alternated rounds: see KTBenchRounds.
// A smaller table: --benchmark_filter and KELTO_BENCH_EXPORT_ROWS=100000.
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVSQLImporterExporter.h"
#include "platform/KTFileSystem.h"

#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Fills a People table once and times two exports of it, each paired with the sqlite3 shell
// producing the same kind of output. Both benchmarks fetch the shared fixture first, then hand
// KTBenchRounds two callables: one goes through exportWith, the other through shell. Both
// callables write to the same path, so each result replaces the one before. A failure on either
// side marks the benchmark as failed through the state passed along.
int exportRows()
{
    // An unset or non-numeric variable reads as 0, so it falls back to the million rows just as
    // zero or a negative number does.
    const int rows = qEnvironmentVariableIntValue("KELTO_BENCH_EXPORT_ROWS");
    return rows > 0 ? rows : 1000000;
}

struct ExportTable {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QString out;
    // The number of rows inserted, which exportWith compares with the exporter's count and the
    // labels print.
    int rows = 0;
};

ExportTable& exportTable()
{
    static std::unique_ptr<ExportTable> t;
    if (t)
        return *t;
    t = std::make_unique<ExportTable>();
    t->rows = exportRows();
    t->out = t->dir.filePath(QStringLiteral("export.out"));
    t->db = std::make_unique<KTDatabase>(t->dir.filePath(QStringLiteral("MainDatabase")));
    t->db->setDocument(&t->doc);
    t->doc.setDatabase(t->db.get());
    t->db->open();
    KTList fields = KTList::make();
    const QList<QPair<QString, QString>> names = {
        {"id", "Primary Key"}, {"Name", "Text"}, {"City", "Text"}, {"Amount", "Number"}, {"Born", "Date"}, {"Notes", "Text"}};
    for (const auto& n : names)
        fields.append(KTDict{{"Name", n.first}, {"Type", n.second}});
    // One design both creates the table and is listed in the document, so the two descriptions
    // cannot drift apart.
    const KTDict design{{"Name", "People"}, {"Fields", fields}};
    t->db->createTableFromDesign(design);
    t->doc.tables().append(design);
    sqlite3* h = t->db->handle();
    // The fill uses the raw handle and a single prepared statement inside one transaction, which
    // avoids parsing and committing a million times.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO People (Name, City, Amount, Born, Notes) VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    // Every seventh city contains a comma and every tenth note contains quotes, so both CSV and
    // SQL output have values to escape. Row i = 70 has both.
    for (int i = 0; i < t->rows; ++i) {
        const QByteArray name = "Person " + QByteArray::number(i);
        const QByteArray city = i % 7 ? QByteArray("Springfield") : QByteArray("Paris, Texas");
        const QByteArray notes = i % 10 ? "Plain note number " + QByteArray::number(i) + " for this row"
                                        : QByteArray("O'Neil said \"hi\" and left");
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on the
        // life of these byte arrays, which end with each pass.
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, city.constData(), int(city.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, i * 0.25);
        // Steps one day per row and repeats after 30,000 rows. The values run from negative to
        // positive, with i = 18263 giving exactly 0.
        sqlite3_bind_double(insert, 4, -1577923200.0 + 86400.0 * (i % 30000));
        sqlite3_bind_text(insert, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return *t;
}

// Ours: the export window's way, into a save file committed (and so synced) at the end.
void exportWith(const std::function<KTExportResult(QIODevice*)>& write, benchmark::State& state)
{
    ExportTable& t = exportTable();
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit().
    QSaveFile file(t.out);
    file.open(QIODevice::WriteOnly);
    const KTExportResult r = write(&file);
    // With a wrong row count the test stops before commit(), so the unfinished output is discarded
    // and the previous file stays.
    if (r.rows != t.rows || !file.commit())
        state.SkipWithError("export incomplete");
}

// The plain tool, its output synced as ours is.
void shell(const QStringList& arguments, benchmark::State& state)
{
    ExportTable& t = exportTable();
    QProcess sqlite;
    sqlite.setStandardOutputFile(t.out, QIODevice::Truncate);
    sqlite.start(QStringLiteral("sqlite3"), arguments);
    // Allows up to ten minutes; a shell that cannot start, runs over or exits with an error ends
    // up here.
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
        state.SkipWithError("sqlite3 shell failed (is the sqlite3 package installed?)");
    // The child's exit does not by itself force its output to disk. The sync sits inside the
    // measured callable, so its cost counts.
    KTFileSystem::syncPath(t.out);
}

void BM_ExportSQLiteDumpVsShell(benchmark::State& state)
{
    ExportTable& t = exportTable();
    const KTDict options{{"KT_SQL_Target", "SQLite"}};
    for (auto _ : state)
        KTBenchRounds::run(
            state, 5,
            [&] { exportWith([&](QIODevice* d) { return DVSQLImporterExporter::exportTable("People", t.db.get(), options, d); }, state); },
            [&] { shell({t.db->path(), QStringLiteral(".dump People")}, state); });
    state.SetLabel(QStringLiteral("%1 rows; plain: sqlite3 .dump").arg(t.rows).toStdString());
}

void BM_ExportCSVVsShell(benchmark::State& state)
{
    ExportTable& t = exportTable();
    // The exporter is given a comma, which is also the separator of the shell's -csv mode.
    for (auto _ : state)
        KTBenchRounds::run(
            state, 5,
            [&] { exportWith([&](QIODevice* d) { return DVCSVImporterExporter::exportTable("People", t.db.get(), QLatin1Char(','), d); }, state); },
            [&] { shell({QStringLiteral("-csv"), t.db->path(), QStringLiteral("SELECT * FROM People")}, state); });
    state.SetLabel(QStringLiteral("%1 rows; plain: sqlite3 -csv").arg(t.rows).toStdString());
}

}  // namespace

// A single iteration is enough because the repeated rounds take place inside KTBenchRounds::run.
BENCHMARK(BM_ExportSQLiteDumpVsShell)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCSVVsShell)->Iterations(1)->Unit(benchmark::kMillisecond);
