// Stored objects of sizes no person makes, each beside plain work over the same data in the same
// run (alternated rounds, KTBenchRounds):
// BM_ReportVariables/N: a report text of N "$HELLO$" variables evaluated, against the same text
// with every variable replaced by one QString::replace.
// BM_CommitRelationships/N: a diagram of N lines handed to the document as the diagram's clean-up
// hands it (every line compared with the stored ones), against a deep copy of the same lines.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "reports/language/DVReportParser.h"

#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

void BM_ReportVariables(benchmark::State& state)
{
    keltoBenchApp();
    const int n = int(state.range(0));
    const QString text = QStringLiteral("$HELLO$ ").repeated(n);
    QTextDocument input;
    input.setPlainText(text);
    for (auto _ : state)
        KTBenchRounds::run(
            state, 3,
            [&] {
                DVReportParser parser(input, QString(), nullptr);
                parser.parse();
                benchmark::DoNotOptimize(parser.output()->characterCount());
            },
            [&] {
                QString plain = text;
                plain.replace(QStringLiteral("$HELLO$"), QStringLiteral("Hi there!"));
                QTextDocument output;
                output.setPlainText(plain);
                benchmark::DoNotOptimize(output.characterCount());
            });
}
BENCHMARK(BM_ReportVariables)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CommitRelationships(benchmark::State& state)
{
    keltoBenchApp();
    const int n = int(state.range(0));
    QTemporaryDir dir;
    MyDocument doc;
    KTDatabase db(dir.filePath(QStringLiteral("MainDatabase")));
    db.setDocument(&doc);
    doc.setDatabase(&db);
    db.open();
    KTList lines = KTList::make();
    for (int i = 0; i < n; ++i)
        lines.append(KTDict{{QStringLiteral("Start Table"), QStringLiteral("T%1").arg(i % 50)},
                            {QStringLiteral("Start Field"), QStringLiteral("F%1").arg(i)},
                            {QStringLiteral("End Table"), QStringLiteral("T%1").arg((i + 1) % 50)},
                            {QStringLiteral("Kind"), i % 3}});
    const KTDict stored{{QStringLiteral("Lines"), lines}, {QStringLiteral("Boxes"), KTList::make()}};
    doc.commitRelationships(stored);
    const KTDict record = stored.deepCopy();
    for (auto _ : state)
        KTBenchRounds::run(
            state, 3, [&] { benchmark::DoNotOptimize(doc.commitRelationships(record)); },
            [&] { benchmark::DoNotOptimize(record.deepCopy()); });
    doc.setDatabase(nullptr);
}
BENCHMARK(BM_CommitRelationships)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
