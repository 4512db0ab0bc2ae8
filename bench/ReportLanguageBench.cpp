// The report language on large tables, each beside the same work done by one plain SQL query
// (or one bc run) in the same run: a mail merge of 10,000 rows x 5 fields, total and median
// over 100,000 rows, a text table of 1,000 rows x 20 fields, and 1,000 calculations.
// Peak memory: run one benchmark per process (--benchmark_filter) and read "peak_MB".
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "reports/language/DVCalculator.h"
#include "reports/language/DVReportParser.h"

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

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Library {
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
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(DBDatabase::quoteIdentifier(name), columns.join(','),
                                        QStringList(fields, QStringLiteral("?")).join(','));
        db->beginTransaction();
        for (int r = 0; r < rows; ++r) {
            QVariantList values;
            for (int f = 0; f < fields; ++f)
                values << (numbers ? QVariant((r * 7919 % 100003) * 0.5) : QVariant(QStringLiteral("r%1f%2").arg(r).arg(f)));
            db->executeQuery(insert, values);
        }
        db->commit();
    }
};

Library& library()
{
    static Library* lib = [] {
        ensureApp();
        auto* l = new Library;
        l->addTable(QStringLiteral("Merge"), 5, 10000, false);
        l->addTable(QStringLiteral("Numbers"), 1, 100000, true);
        l->addTable(QStringLiteral("Wide"), 20, 1000, false);
        return l;
    }();
    return *lib;
}

QString evaluate(const QString& text, const QString& contentTable = QString())
{
    QTextDocument input;
    input.setPlainText(text);
    DVReportParser parser(input, contentTable, library().db.get());
    parser.parse();
    return parser.output()->toPlainText();
}

void stepAll(const QString& sql)
{
    const DBCursorRef cursor = library().db->executeQuery(sql);
    benchmark::DoNotOptimize(cursor->rowCount());
}

void BM_MailMerge10kx5(benchmark::State& state)
{
    library();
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
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("!!%1/7!! ").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(text).size());
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Calculations1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Calculations1000_OneBcRun(benchmark::State& state)
{
    QByteArray input = "scale = 10\n";
    for (int i = 0; i < 1000; ++i)
        input += QByteArray::number(i) + "/7\n";
    for (auto _ : state) {
        QProcess bc;
        bc.start(DVCalculator::program(), {QStringLiteral("-lq")});
        bc.waitForStarted();
        bc.write(input);
        bc.closeWriteChannel();
        bc.waitForFinished();
        benchmark::DoNotOptimize(bc.readAll().size());
    }
    state.counters["peak_MB"] = peakMB();
}
BENCHMARK(BM_Calculations1000_OneBcRun)->Unit(benchmark::kMillisecond);

}  // namespace
