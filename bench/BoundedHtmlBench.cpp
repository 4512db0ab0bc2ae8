// Reading stored HTML into a text document through the bounded reader (libxml2's HTML reader in
// pieces, then Qt given the HTML written again from its tree) against plain Qt reading the same
// HTML, in alternated rounds: a report of 17,000 formatted paragraphs as the program writes it,
// and the hostile texts that once froze the window. Plain Qt is given only what it reads within
// seconds (its side of the frozen cases is left out); ours must stay under a second for each.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "platform/KTSealedTextDocument.h"

#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QString report()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat plain;
    for (int i = 0; i < 17000; ++i) {
        cursor.insertText(QStringLiteral("Order %1: ").arg(i), bold);
        cursor.insertText(QStringLiteral("three chairs and a table, delivered on Tuesday"), plain);
        cursor.insertBlock();
    }
    return document.toHtml();
}

QString hostile(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("<b></i>").repeated(40000);
    case 2:
        return QStringLiteral("< b>").repeated(20000);
    case 3:
        return QStringLiteral("<b>").repeated(1000000);
    case 4:
        return QStringLiteral("< p>a").repeated(300000);
    case 5:
        return QStringLiteral("<p") + QStringLiteral(" a").repeated(80000) + QStringLiteral(">x</p>");
    default:
        return report();
    }
}

const char* kindName(int kind)
{
    static const char* const names[] = {"report of 17,000 paragraphs", "<b></i> x 40,000", "< b> x 20,000",
                                        "1,000,000 levels", "< p>a x 300,000", "80,000 attributes"};
    return names[kind];
}

void BM_BoundedHtmlAgainstQt(benchmark::State& state)
{
    keltoBenchApp();
    const int kind = int(state.range(0));
    const QString html = hostile(kind);
    // Plain Qt freezes on the hostile ones but the report and "< p>a" (seconds).
    const bool plainToo = kind == 0 || kind == 4;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, plainToo ? 3 : 1,
            [&] {
                KTSealedTextDocument document;
                KTSealedTextDocument::setBoundedHtml(&document, html, QString());
                benchmark::DoNotOptimize(document.blockCount());
            },
            [&] {
                if (!plainToo)
                    return;
                QTextDocument document;
                document.setHtml(html);
                benchmark::DoNotOptimize(document.blockCount());
            });
    }
    state.SetLabel(kindName(kind));
}

}  // namespace

BENCHMARK(BM_BoundedHtmlAgainstQt)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);
