// CSV import: a file of 100,000 rows × 5 columns (and of 100,000 and 1,000,000 rows with typed
// columns) imported into a new table of a document (read
// in pieces, parsed, bound inserts in one transaction), against plain SQLite reading the same
// rows from memory with one prepared INSERT in one transaction, in the same run. Also the
// export of the imported table. BM_CsvImportDates imports 1,000,000 rows whose Date column
// holds each form a file may carry (ISO with and without a time, the display form), rounds
// alternating with sqlite3 .import of the same file. BM_ImportSheet drives the import sheet
// itself, as a person does, over the same 1,000,000 rows with ISO dates.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVImportController.h"
#include "platform/KTFormatter.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>
#include <sys/resource.h>

namespace {

constexpr int kRows = 100000;
const QStringList kNames{"Name", "City", "Amount", "Code", "Note"};

QByteArray& csvText()
{
    static QByteArray text = [] {
        QByteArray t = "Name,City,Amount,Code,Note\n";
        for (int i = 0; i < kRows; ++i)
            t += "Person " + QByteArray::number(i) + ",\"City, " + QByteArray::number(i % 97) + "\"," +
                 QByteArray::number(i * 1.25) + ",C" + QByteArray::number(i) + ",a note of some length\n";
        return t;
    }();
    return text;
}

// Each round imports the file into a new table of a new document (making and closing the
// document are not timed).
void importRounds(benchmark::State& state, const QString& path, const QStringList& names, const QStringList& types,
                  int rows = kRows)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        state.ResumeTiming();
        const auto result = DVCSVImporterExporter::importDevice(file, QLatin1Char(','), QStringLiteral("T%1").arg(++round),
                                                                names, types, QList<bool>(int(names.size()), true),
                                                                doc->database());
        if (!result.ok || result.rows != rows)
            state.SkipWithError("the import failed");
        state.PauseTiming();
        doc->close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_CsvImportIntoDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("import.csv");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(csvText());
    out.close();
    importRounds(state, path, kNames, QStringList(5, "Text"));
}
BENCHMARK(BM_CsvImportIntoDocument)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: the rows already cut in memory, one prepared INSERT, one transaction.
void BM_PlainSqliteInsert(benchmark::State& state)
{
    QList<QList<QByteArray>> rows;
    for (int i = 0; i < kRows; ++i)
        rows.append({"Person " + QByteArray::number(i), "City, " + QByteArray::number(i % 97),
                     QByteArray::number(i * 1.25), "C" + QByteArray::number(i), "a note of some length"});
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("plain%1.sqlite").arg(++round)).toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, City TEXT, Amount TEXT, "
                     "Code TEXT, Note TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T (Name, City, Amount, Code, Note) VALUES (?, ?, ?, ?, ?)", -1, &stmt, nullptr);
        for (const auto& row : rows) {
            for (int c = 0; c < 5; ++c)
                sqlite3_bind_text(stmt, c + 1, row[c].constData(), int(row[c].size()), SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainSqliteInsert)->Iterations(3)->Unit(benchmark::kMillisecond);

// Typed columns: a Number, a Date (local time, as a person types it) and a Yes/No beside two
// texts, imported into a document, against the sqlite3 program's .import of the same file into
// a table of the same columns, in the same run.
const QStringList kTypedNames{"Name", "City", "Amount", "Born", "Member"};
const QStringList kTypedTypes{"Text", "Text", "Number", "Date", "Yes/No"};

QString typedCsvFile(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath("typed.csv");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray t = "Name,City,Amount,Born,Member\n";
    // Written as UTC so that making the file does not go through the local zone for every row;
    // the import reads the texts as local times.
    const QDateTime first(QDate(1950, 1, 1), QTime(8, 30), Qt::UTC);
    for (int i = 0; i < rows; ++i)
        t += "Person " + QByteArray::number(i) + ",\"City, " + QByteArray::number(i % 97) + "\"," +
             QByteArray::number(i * 1.25) + "," + first.addSecs(qint64(i) * 7919).toString("yyyy-MM-dd HH:mm:ss").toUtf8() +
             "," + (i % 3 ? "Yes" : "No") + "\n";
    out.write(t);
    return path;
}

void BM_CsvImportTypedColumns(benchmark::State& state)
{
    QTemporaryDir dir;
    const int rows = int(state.range(0));
    const QString path = typedCsvFile(dir, rows);
    importRounds(state, path, kTypedNames, kTypedTypes, rows);
}
BENCHMARK(BM_CsvImportTypedColumns)->Arg(kRows)->Arg(10 * kRows)->Iterations(3)->Unit(benchmark::kMillisecond);

// The dates of a Date column in each form a file may carry them, 1,000,000 rows of Text, Text,
// Number, Date, Text with quoted texts holding commas: ISO with a time (form 0), ISO without a
// time (1) and the field's display form, as the imported column shows its dates (2). Each form
// against sqlite3 .import of the same file in the same run (BM_PlainSqlite3DotImportDates).
const QStringList kDatedNames{"Name", "City", "Amount", "Born", "Note"};
const QStringList kDatedTypes{"Text", "Text", "Number", "Date", "Text"};

const char* dateFormName(int form)
{
    return form == 0 ? "ISO date and time" : form == 1 ? "ISO date" : "display form";
}

QString datedCsvFile(int rows, int form)
{
    static auto* files = [] {
        auto* made = new std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>>;
        return made;
    }();
    auto& dir = (*files)[{rows, form}];
    if (dir)
        return dir->filePath("dated.csv");
    // The display form as the app's default date and time styles give it.
    KTSettings::standard().registerDefaults({{QStringLiteral("DVUIDateFormat"), 2}, {QStringLiteral("DVUITimeFormat"), 2}});
    const std::unique_ptr<KTFormatter> shown = DVCSVImportJob::formatterForColumn(QStringLiteral("Date"));
    dir = std::make_unique<QTemporaryDir>();
    QFile out(dir->filePath("dated.csv"));
    out.open(QIODevice::WriteOnly);
    QByteArray t = "Name,City,Amount,Born,Note\n";
    const QDateTime first(QDate(1950, 1, 1), QTime(8, 30), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        const QDateTime at = first.addSecs(qint64(i) * 7919);
        QByteArray date;
        if (form == 0)
            date = at.toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        else if (form == 1)
            date = at.date().toString(Qt::ISODate).toUtf8();
        else
            date = '"' + shown->stringForObjectValue(QDateTime(at.date(), at.time())).toUtf8() + '"';
        t += "Person " + QByteArray::number(i) + ",\"City, " + QByteArray::number(i % 97) + "\"," +
             QByteArray::number(i * 1.25) + "," + date + ",\"a note, of some length\"\n";
        if (t.size() > (1 << 24)) {
            out.write(t);
            t.clear();
        }
    }
    out.write(t);
    return out.fileName();
}

// Processor time (user and system) of the finished child processes so far.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The plain tool: sqlite3 .import of the same file (its first line skipped) into a new table
// of the same columns.
void BM_PlainSqlite3DotImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const int rows = int(state.range(0));
    const QString path = typedCsvFile(dir, rows);
    int round = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = dir.filePath(QStringLiteral("dot%1.sqlite").arg(++round));
        QProcess sqlite;
        state.ResumeTiming();
        sqlite.start(QStringLiteral("sqlite3"),
                     {db, QStringLiteral("CREATE TABLE T (Name TEXT, City TEXT, Amount REAL, Born TEXT, Member TEXT)"),
                      QStringLiteral(".mode csv"), QStringLiteral(".import --skip 1 \"%1\" T").arg(path)});
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    // The program's own processor time (the CPU column counts only this process's): on a busy
    // machine the fairer figure to set beside the import's CPU time.
    state.counters["sqlite3_cpu_ms"] = (childCpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainSqlite3DotImport)->Arg(kRows)->Arg(10 * kRows)->Iterations(3)->Unit(benchmark::kMillisecond);

// Rounds alternate between the import into a document and sqlite3 .import of the same file
// (into a table of the same columns), so that a busy spell of the machine meets both; the time
// reported is the import's, with the medians of both and their ratio as counters.
void BM_CsvImportDates(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int form = int(state.range(1));
    const QString path = datedCsvFile(rows, form);
    QTemporaryDir dir;
    std::vector<double> kelto, plain;
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QElapsedTimer clock;
        clock.start();
        const auto result = DVCSVImporterExporter::importDevice(file, QLatin1Char(','), QStringLiteral("T%1").arg(++round),
                                                                kDatedNames, kDatedTypes, QList<bool>(5, true), doc->database());
        kelto.push_back(clock.nsecsElapsed() / 1e6);
        if (!result.ok || result.rows != rows)
            state.SkipWithError("the import failed");
        doc->close();
        const QString db = dir.filePath(QStringLiteral("dot%1.sqlite").arg(round));
        QProcess sqlite;
        clock.restart();
        sqlite.start(QStringLiteral("sqlite3"),
                     {db, QStringLiteral("CREATE TABLE T (Name TEXT, City TEXT, Amount REAL, Born TEXT, Note TEXT)"),
                      QStringLiteral(".mode csv"), QStringLiteral(".import --skip 1 \"%1\" T").arg(path)});
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
        plain.push_back(clock.nsecsElapsed() / 1e6);
        state.SetIterationTime(kelto.back() / 1e3);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["kelto_ms"] = median(kelto);
    state.counters["sqlite3_ms"] = median(plain);
    state.counters["ratio"] = median(plain) > 0 ? median(kelto) / median(plain) : 0;
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetLabel(dateFormName(form));
}

void datedForms(benchmark::internal::Benchmark* b)
{
    for (int form : {0, 1, 2})
        b->Args({10 * kRows, form});
}
BENCHMARK(BM_CsvImportDates)->Apply(datedForms)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The import sheet as a person uses it: the file chosen (the sheet reads its first records), the
// types set to Text, Text, Number, Date, Text, then Import, timed until the sheet tells that the
// import ended (the table made, its rows stored and committed, the design adopted), with the
// event loop running as the window runs it. Rounds alternate with the sqlite3 program's
// `.import --csv` of the same file into a new table; max_turn_ms is the longest pass of the
// window's event loop during the import (what a keystroke could wait).
void BM_ImportSheet(benchmark::State& state)
{
    keltoBenchApp();
    const int rows = int(state.range(0));
    const QString path = datedCsvFile(rows, 1);
    QTemporaryDir dir;
    std::vector<double> sheetMs, plainMs, ratios;
    double longestTurn = 0;
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        // The sheet for the file, as the open panel or an opened file makes it.
        auto* sheet = new DVImportController(doc.get(), nullptr, path, false);
        while (sheet->isReadingFile())  // the sheet's first reading, on a thread of its own
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sheet->importWindow()->show();
        for (int c = 0; c < kDatedTypes.size(); ++c)
            sheet->setColumnType(c, kDatedTypes[c]);
        sheet->setTableName(QStringLiteral("T%1").arg(++round));
        bool ended = false, ok = false;
        QObject::connect(sheet, &DVImportController::importFinished, [&](bool good, const QString&) {
            ended = true;
            ok = good;
        });
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        sheet->import();
        longestTurn = std::max(longestTurn, longestTurnUntil([&] { return ended; }));
        sheetMs.push_back(clock.nsecsElapsed() / 1e6);
        if (!ok || doc->database()->rowCountForTable(QStringLiteral("T%1").arg(round)) != rows)
            state.SkipWithError("the import failed");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        doc->close();

        const QString db = dir.filePath(QStringLiteral("sheet%1.sqlite").arg(round));
        QProcess sqlite;
        clock.restart();
        sqlite.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".import --csv \"%1\" t").arg(path)});
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
        plainMs.push_back(clock.nsecsElapsed() / 1e6);
        ratios.push_back(sheetMs.back() / plainMs.back());
        QFile::remove(db);
        state.SetIterationTime(sheetMs.back() / 1e3);
    }
    state.counters["sheet_ms"] = KTBenchRounds::median(sheetMs);
    state.counters["sqlite3_ms"] = KTBenchRounds::median(plainMs);
    state.counters["ratio"] = KTBenchRounds::median(ratios);
    state.counters["max_turn_ms"] = longestTurn;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ImportSheet)->Arg(10 * kRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
