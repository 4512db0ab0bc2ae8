// The quick search: ranking the hits of 1000 tables (as it was, comparing by counting for every
// comparison; as it is, counting once with a hash), the cost of the pop-up's rows per repaint,
// and one keystroke over a 1,000,000-row table: the data search on the window's thread (as it
// was) against what the window's thread does now, and the time the worker takes to answer.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/util/DVListFunctions.h"
#include "queries/DVDataSearchThread.h"
#include "queries/DVSearchMenuView.h"
#include "queries/DVSearchMenuWorker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QApplication& application() { return keltoBenchApp(); }

// The hits of a search over 1000 tables: every name contains the text (one hit), every tenth
// is named as the text (one more), every third is found in its rows, every one in its record.
KTDict thousandTableHits()
{
    KTDict results = DVSearchMenuWorker::makeResults();
    KTList hits = KTList::make();
    for (int i = 0; i < 1000; i += 10)
        hits.append(QStringLiteral("Table %1").arg(i));
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 1000; ++i)
            if (pass != 1 || i % 3 == 0)
                hits.append(QStringLiteral("Table %1").arg(i));
    results.set(QStringLiteral("Tables"), QVariant(hits));
    return results;
}

// The ranking as it was: a stable sort whose comparator counts both names in the whole list.
void BM_RankingCountingPerComparison(benchmark::State& state)
{
    const KTDict results = thousandTableHits();
    const KTList hits = results.value(QStringLiteral("Tables")).value<KTList>();
    for (auto _ : state) {
        QList<QVariant> sorted = hits.items();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const QVariant& a, const QVariant& b) { return DVOccurenceSort(a, b, hits) < 0; });
        QStringList ranked;
        for (const QVariant& v : sorted)
            if (!ranked.contains(v.toString()))
                ranked << v.toString();
        benchmark::DoNotOptimize(ranked);
    }
}
BENCHMARK(BM_RankingCountingPerComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RankingCountedOnce(benchmark::State& state)
{
    const KTDict results = thousandTableHits();
    for (auto _ : state)
        benchmark::DoNotOptimize(DVSearchMenuWorker::rankedList(results, QStringLiteral("Tables")));
}
BENCHMARK(BM_RankingCountedOnce)->Unit(benchmark::kMillisecond);

// What painting or a mouse move asks of the pop-up's rows once they are laid out.
void BM_PopUpRowsPerRepaint(benchmark::State& state)
{
    application();
    DVSearchMenuView view(QRect(0, 0, 339, 45));
    view.setResults(thousandTableHits());
    view.updateList();
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.rows().size());
        benchmark::DoNotOptimize(view.resCount());
    }
}
BENCHMARK(BM_PopUpRowsPerRepaint)->Unit(benchmark::kMicrosecond);

// A document with one table of 1,000,000 rows and two text fields.
struct BigDocument {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    BigDocument()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        doc.tables().append(KTDict{{"Name", "People"},
                                   {"Fields", KTList{KTDict{{"Name", "id"}, {"Type", "Primary Key"}},
                                                     KTDict{{"Name", "Name"}, {"Type", "Text"}},
                                                     KTDict{{"Name", "Town"}, {"Type", "Text"}}}}});
        db->executeQuery("CREATE TABLE `People` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, `Town` TEXT)");
        db->beginTransaction();
        for (int i = 0; i < 1000000; ++i)
            db->executeQuery("INSERT INTO `People` (`Name`, `Town`) VALUES (?, ?)",
                             {QStringLiteral("Person number %1").arg(i), QStringLiteral("Town %1").arg(i % 977)});
        db->commit();
    }
};

BigDocument& bigDocument()
{
    static BigDocument* d = new BigDocument;
    return *d;
}

const QString kMissing = QStringLiteral("qqz");  // in no row: every row is read

// As it was: the data search inside the keystroke, on the window's thread.
void BM_KeystrokeDataSearchOnWindowThread(benchmark::State& state)
{
    BigDocument& d = bigDocument();
    for (auto _ : state) {
        KTDict results = DVSearchMenuWorker::makeResults();
        DVSearchMenuWorker::searchString(kMissing, &d.doc, results);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_KeystrokeDataSearchOnWindowThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// As it is: what one keystroke costs the window's thread (the rows are searched later, off it).
void BM_KeystrokeWindowThreadNow(benchmark::State& state)
{
    application();
    BigDocument& d = bigDocument();
    DVSearchMenuView view(QRect(0, 0, 339, 45));
    view.setDocument(&d.doc);
    for (auto _ : state)
        view.setSearchString(kMissing);
    view.setSearchString(QString());
}
BENCHMARK(BM_KeystrokeWindowThreadNow)->Unit(benchmark::kMicrosecond);

// The worker's own time from start to the answer on the window's thread (no typing pause).
void BM_DataSearchWorkerToAnswer(benchmark::State& state)
{
    application();
    BigDocument& d = bigDocument();
    DVDataSearchThread worker;
    const auto tables = DVSearchMenuWorker::dataSearchTables(d.db.get());
    for (auto _ : state) {
        worker.start(d.db->path(), kMissing, tables);
        while (worker.isBusy())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(BM_DataSearchWorkerToAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// How soon a running search gives way to the next keystroke: start, then at once start again.
void BM_DataSearchInterruptedByNextKey(benchmark::State& state)
{
    application();
    BigDocument& d = bigDocument();
    DVDataSearchThread worker;
    const auto tables = DVSearchMenuWorker::dataSearchTables(d.db.get());
    for (auto _ : state) {
        worker.start(d.db->path(), kMissing, tables);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20)
            ;  // let it get well into the table
        worker.start(d.db->path(), QStringLiteral("Person number 1"), tables);
        while (worker.isBusy())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(BM_DataSearchInterruptedByNextKey)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
