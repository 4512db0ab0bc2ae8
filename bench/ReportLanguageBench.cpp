// The report language on large tables, each beside the same work done by one plain SQL query
// (or one bc run) in the same run: a mail merge of 10,000 rows x 5 fields, total and median
// over 100,000 rows, a text table of 1,000 rows x 20 fields, and 1,000 calculations.
// BM_MailMergeTyped/N: the merge of N rows of five typed fields (Text, Text, Number, Date,
// Text) as the report editor's preview runs it (off the window's thread, DVReportEvaluationJob,
// the window's thread waiting in its event loop), against stepping the plain rows query of the
// same fields as the project's other plain queries read it (one cursor of every row; alternated
// rounds, KTBenchRounds); longest_turn_ms: the longest the window's
// thread was kept from its events meanwhile.
// Peak memory: run one benchmark per process (--benchmark_filter) and read "peak_MB".
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "reports/language/DVCalculator.h"
#include "reports/language/DVReportEvaluationJob.h"
#include "reports/language/DVReportParser.h"
#include "KTBenchRounds.h"

#include <sqlite3.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

void ensureApp()
{
    keltoBenchApp();
}

// Dividing by 1024 takes ru_maxrss as kilobytes, as Linux gives it: 204800 becomes 200. The peak
// belongs to the whole process and never falls, so it includes filling the tables and whatever ran
// earlier.
double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Library {
    // The database is destroyed first, then the document it points to, then the folder with its
    // file; keep this order of members.
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;

    Library()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
    }

    void addTypedTable(const QString& name, int rows);

    // Makes the table in the database, adds its design to the document's list and fills it with
    // repeatable values. The columns are F0, F1 and so on; the inserts leave `id` out.
    void addTable(const QString& name, int fields, int rows, bool numbers)
    {
        KTList list = KTList::make();
        list.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        QStringList columns;
        for (int f = 0; f < fields; ++f) {
            const QString field = QStringLiteral("F%1").arg(f);
            columns << DBDatabase::quoteIdentifier(field);
            list.append(KTDict{{"Name", field}, {"Type", numbers ? "Number" : "Text"}, {"Format", ""}});
        }
        KTDict design{{"Name", name}, {"Fields", list}};
        db->createTableFromDesign(design);
        doc.tables().append(design);
        // For five fields this gives five quoted column names and ?,?,?,?,?, in the order in which
        // the values are added below.
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(DBDatabase::quoteIdentifier(name), columns.join(','),
                                        QStringList(fields, QStringLiteral("?")).join(','));
        db->beginTransaction();
        for (int r = 0; r < rows; ++r) {
            QVariantList values;
            // Numbers are scattered but the same in each run: row 0 gets 0, row 1 gets 3959.5, row
            // 13 gets 1472, and all fields of a row share the value. The product r * 7919 must fit
            // an int, which holds up to row 271,181.
            for (int f = 0; f < fields; ++f)
                values << (numbers ? QVariant((r * 7919 % 100003) * 0.5) : QVariant(QStringLiteral("r%1f%2").arg(r).arg(f)));
            db->executeQuery(insert, values);
        }
        db->commit();
    }
};

// Fills the table through SQLite's own calls on the database's handle, with one prepared
// statement. The column names in the insert must stay the same as those in the design.
void Library::addTypedTable(const QString& name, int rows)
{
    KTList list = KTList::make();
    list.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    for (const auto& [field, type] : QList<QPair<QString, QString>>{
             {"Name", "Text"}, {"City", "Text"}, {"Amount", "Number"}, {"Born", "Date"}, {"Notes", "Text"}})
        list.append(KTDict{{"Name", field}, {"Type", type}});
    KTDict design{{"Name", name}, {"Fields", list}};
    db->createTableFromDesign(design);
    doc.tables().append(design);
    sqlite3* h = db->handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = "INSERT INTO " + DBDatabase::quoteIdentifier(name).toUtf8()
        + " (Name, City, Amount, Born, Notes) VALUES (?, ?, ?, ?, ?)";
    sqlite3_prepare_v2(h, sql.constData(), -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray person = "Person " + QByteArray::number(i);
        const QByteArray notes = "Plain note number " + QByteArray::number(i) + " for this row";
        // `person` and `notes` end with each pass while the bindings stay, so SQLite copies them.
        // The city is a literal that lives as long as the program, so SQLITE_STATIC is enough.
        sqlite3_bind_text(insert, 1, person.constData(), int(person.size()), SQLITE_TRANSIENT);
        // Rows 0, 7, 14 and so on get "Paris, Texas", the others "Springfield".
        sqlite3_bind_text(insert, 2, i % 7 ? "Springfield" : "Paris, Texas", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, i * 0.25);
        // Neighbouring rows lie 86400 apart, and the values repeat after 30,000 rows: row 30000
        // gets the same one as row 0.
        sqlite3_bind_double(insert, 4, 86400.0 * (i % 30000) - 1577923200.0);
        sqlite3_bind_text(insert, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A statement has to be reset before it can be bound and run again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// Builds all five tables at the first call, whichever benchmark is chosen, and shares them
// afterwards. The table benchmarks call it before their loops to keep the filling out of the
// measured time.
Library& library()
{
    static Library* lib = [] {
        // Comes before the rest because QTextDocument, used by the reports, needs a running
        // application for its fonts.
        ensureApp();
        auto* l = new Library;
        l->addTable(QStringLiteral("Merge"), 5, 10000, false);
        l->addTable(QStringLiteral("Numbers"), 1, 100000, true);
        l->addTable(QStringLiteral("Wide"), 20, 1000, false);
        l->addTypedTable(QStringLiteral("Typed10k"), 10000);
        l->addTypedTable(QStringLiteral("Typed100k"), 100000);
        return l;
    }();
    return *lib;
}

// Takes a report text through the parser and returns the result as plain text, so making the input
// document and converting the output are timed too. The content table stays empty for texts whose
// tags name their own table or need none.
QString evaluate(const QString& text, const QString& contentTable = QString())
{
    QTextDocument input;
    input.setPlainText(text);
    DVReportParser parser(input, contentTable, library().db.get());
    parser.parse();
    return parser.output()->toPlainText();
}

// Runs the query through the same KTDatabase as the reports; passing on the row count keeps the
// result in use.
void stepAll(const QString& sql)
{
    const DBCursorRef cursor = library().db->executeQuery(sql);
    benchmark::DoNotOptimize(cursor->rowCount());
}

void BM_MailMerge10kx5(benchmark::State& state)
{
    library();
    // "Merge" is the content table, whose fields the tags name.
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate("<<F0>> <<F1>> <<F2>> <<F3>> <<F4>> page $CUR$", "Merge").size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_MailMerge10kx5)->Unit(benchmark::kMillisecond);

void BM_MailMerge10kx5_PlainSQL(benchmark::State& state)
{
    library();
    for (auto _ : state)
        stepAll("SELECT `id`,`F0`,`F1`,`F2`,`F3`,`F4` FROM `Merge`");
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_MailMerge10kx5_PlainSQL)->Unit(benchmark::kMillisecond);

void BM_MailMergeTyped(benchmark::State& state)
{
    Library& lib = library();
    // Arguments below 100000 take the table of 10,000 rows, so another size needs its own table
    // and its own case here.
    const QString table = state.range(0) >= 100000 ? QStringLiteral("Typed100k") : QStringLiteral("Typed10k");
    QTextDocument input;
    input.setPlainText(QStringLiteral("Dear <<Name>> of <<City>>, you owe <<Amount>> since <<Born>>. <<Notes>> page $CUR$"));
    // Kept outside the rounds, so the counter shows the worst turn of all of them and not that of
    // the last.
    double longest = 0;
    for (auto _ : state)
        KTBenchRounds::run(
            state, 3,
            [&] {
                // The order matters: start the job, wait until it is finished, then take its
                // output. A null or empty output counts as a failure, so a merge that made nothing
                // is not reported as a fast one.
                DVReportEvaluationJob job(input, table, lib.db.get());
                job.start();
                longest = std::max(longest, longestTurnUntil([&] { return job.isFinished(); }));
                const auto output = job.takeOutput();
                if (!output || output->isEmpty())
                    state.SkipWithError("the merge gave no pages");
            },
            [&] { stepAll("SELECT `id`, `Name`, `City`, `Amount`, `Born`, `Notes` FROM " + table); });
    state.counters["longest_turn_ms"] = longest;
    state.counters["peak_MB"] = peakMB();
}
// One iteration is enough because KTBenchRounds repeats the two sides itself.
BENCHMARK(BM_MailMergeTyped)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Total100k(benchmark::State& state)
{
    library();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate("@@Numbers.F0.:total@@").size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Total100k)->Unit(benchmark::kMillisecond);

void BM_Total100k_PlainSQL(benchmark::State& state)
{
    library();
    for (auto _ : state)
        stepAll("SELECT SUM(`F0`) FROM `Numbers`");
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Total100k_PlainSQL)->Unit(benchmark::kMillisecond);

void BM_Median100k(benchmark::State& state)
{
    library();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate("@@Numbers.F0.:median@@").size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Median100k)->Unit(benchmark::kMillisecond);

void BM_Median100k_PlainSQL(benchmark::State& state)
{
    library();
    // Of 100,000 sorted rows this skips 49,999 and reads the 50,000th and 50,001st, the two middle
    // values a median lies between. The offset depends on the size of "Numbers" in library().
    for (auto _ : state)
        stepAll("SELECT `F0` FROM `Numbers` ORDER BY `F0` LIMIT 2 OFFSET 49999");
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Median100k_PlainSQL)->Unit(benchmark::kMillisecond);

void BM_TextTable1000x20(benchmark::State& state)
{
    library();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate("@@Wide.:asTable.:header.:alternating@@").size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_TextTable1000x20)->Unit(benchmark::kMillisecond);

void BM_TextTable1000x20_PlainSQL(benchmark::State& state)
{
    library();
    QStringList columns;
    // The 20 must match the field count given to "Wide" in library().
    for (int f = 0; f < 20; ++f)
        columns << QStringLiteral("`F%1`").arg(f);
    for (auto _ : state)
        stepAll(QStringLiteral("SELECT `id`,%1 FROM `Wide`").arg(columns.join(',')));
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_TextTable1000x20_PlainSQL)->Unit(benchmark::kMillisecond);

void BM_Calculations1000(benchmark::State& state)
{
    ensureApp();
    QString text;
    // Gives "!!0/7!! !!1/7!! " and so on up to 999: a thousand separate calculations in one text.
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("!!%1/7!! ").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(text).size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Calculations1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Calculations1000_OneBcRun(benchmark::State& state)
{
    // The -l option starts bc with a scale of 20; this first line sets it to 10, so 1/7 prints as
    // .1428571428.
    QByteArray input = "scale = 10\n";
    for (int i = 0; i < 1000; ++i)
        input += QByteArray::number(i) + "/7\n";
    // Each pass starts a new bc, so the time covers starting the process once for the thousand
    // lines.
    for (auto _ : state) {
        QProcess bc;
        bc.start(DVCalculator::program(), {QStringLiteral("-lq")});
        bc.waitForStarted();
        bc.write(input);
        // Closing the input tells bc that no more lines come, and it ends. Without this,
        // waitForFinished would wait until its time limit.
        bc.closeWriteChannel();
        bc.waitForFinished();
        benchmark::DoNotOptimize(bc.readAll().size());
    }
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Calculations1000_OneBcRun)->Unit(benchmark::kMillisecond);

}  // namespace
