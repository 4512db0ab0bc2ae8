// The paginated report view on long reports: loading a text of n pages, paginating it and
// printing it to PDF, beside the same text laid out and printed by a bare QTextDocument (Qt's
// own pagination and print) in the same run. Run at 50 and 500 pages to see how it grows.
// BM_ReportView_PreviewLongTable/N: the preview of a report over a table of N rows (two columns,
// as the evaluator renders it) as the report editor shows it: laid out off the window's thread
// (DVReportTextView::showFinishedText) while the window's thread waits in its event loop, until
// the pages show; longest_turn_ms is the longest the window was kept from its events. Beside it
// BM_PlainTextDocument_LongTable/N: plain Qt laying out the same text with the same page size.
#include "KTBenchApp.h"
#include "reports/print/DVReportTextView.h"

#include <QTextTable>

#include <QApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

void ensureApp()
{
    keltoBenchApp();
}

// About 55 lines a page at the default page setup.
const QTextDocument& reportText(int pages)
{
    static std::map<int, std::unique_ptr<QTextDocument>> texts;
    auto& text = texts[pages];
    if (!text) {
        text = std::make_unique<QTextDocument>();
        QStringList lines;
        for (int i = 0; i < pages * 55; ++i)
            lines << QStringLiteral("Invoice %1: customer number %2, amount %3.00, paid").arg(i).arg(i * 7 % 1000).arg(i % 500);
        text->setPlainText(lines.join(QLatin1Char('\n')));
    }
    return *text;
}

void BM_ReportView_LoadAndPaginate(benchmark::State& state)
{
    ensureApp();
    const QTextDocument& text = reportText(int(state.range(0)));
    for (auto _ : state) {
        DVReportTextView view;
        view.setTextStorage(&text);
        benchmark::DoNotOptimize(view.numberOfPages());
        state.counters["pages"] = view.numberOfPages();
    }
}
BENCHMARK(BM_ReportView_LoadAndPaginate)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PlainTextDocument_LoadAndPaginate(benchmark::State& state)
{
    ensureApp();
    const QTextDocument& text = reportText(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> copy(text.clone());
        copy->setPageSize(QSizeF(468, 612));
        benchmark::DoNotOptimize(copy->pageCount());
        state.counters["pages"] = copy->pageCount();
    }
}
BENCHMARK(BM_PlainTextDocument_LoadAndPaginate)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// One more line typed at the end of a long report: the pages follow without laying the whole
// report out again.
void BM_ReportView_TypeAtEnd(benchmark::State& state)
{
    ensureApp();
    DVReportTextView view;
    view.setTextStorage(&reportText(int(state.range(0))));
    view.numberOfPages();
    QTextCursor cursor(view.textStorage());
    cursor.movePosition(QTextCursor::End);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("\nOne more line of the report"));
        benchmark::DoNotOptimize(view.numberOfPages());
    }
}
BENCHMARK(BM_ReportView_TypeAtEnd)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_ReportView_PrintPdf(benchmark::State& state)
{
    ensureApp();
    QTemporaryDir dir;
    DVReportTextView view;
    view.setTextStorage(&reportText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(view.printToPdf(dir.filePath(QStringLiteral("report.pdf"))));
    state.counters["pages"] = view.numberOfPages();
}
BENCHMARK(BM_ReportView_PrintPdf)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PlainTextDocument_PrintPdf(benchmark::State& state)
{
    ensureApp();
    QTemporaryDir dir;
    std::unique_ptr<QTextDocument> copy(reportText(int(state.range(0))).clone());
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("plain.pdf")));
        writer.setResolution(1200);
        copy->print(&writer);
    }
    state.counters["pages"] = copy->pageCount();
}
BENCHMARK(BM_PlainTextDocument_PrintPdf)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A report table of `rows` rows as the evaluator renders it: a heading, then a bordered table of
// names and e-mail addresses.
const QTextDocument& longTableReport(int rows)
{
    static std::map<int, std::unique_ptr<QTextDocument>> texts;
    auto& text = texts[rows];
    if (!text) {
        text = std::make_unique<QTextDocument>();
        text->setUndoRedoEnabled(false);
        QTextCursor cursor(text.get());
        cursor.insertText(QStringLiteral("Contacts"));
        cursor.insertBlock();
        QTextTableFormat format;
        format.setBorderCollapse(true);
        format.setBorder(0.5);
        format.setCellSpacing(0);
        format.setCellPadding(4.5);
        QTextTable* table = cursor.insertTable(rows, 2, format);
        QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
        for (int r = 0; r < rows; ++r) {
            cell.insertText(QStringLiteral("Person %1").arg(r + 1));
            cell.movePosition(QTextCursor::NextCell);
            cell.insertText(QStringLiteral("person%1@example.org").arg(r + 1));
            cell.movePosition(QTextCursor::NextCell);
        }
    }
    return *text;
}

void BM_ReportView_PreviewLongTable(benchmark::State& state)
{
    ensureApp();
    const QTextDocument& text = longTableReport(int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        DVReportTextView view;
        view.showFinishedText(std::unique_ptr<QTextDocument>(text.clone()));
        longest = std::max(longest, longestTurnUntil([&view] { return !view.isLayingOut(); }));
        state.counters["pages"] = view.numberOfPages();
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_ReportView_PreviewLongTable)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTextDocument_LongTable(benchmark::State& state)
{
    ensureApp();
    const QTextDocument& text = longTableReport(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> copy(text.clone());
        copy->setPageSize(QSizeF(612, 800));
        benchmark::DoNotOptimize(copy->pageCount());
        state.counters["pages"] = copy->pageCount();
    }
}
BENCHMARK(BM_PlainTextDocument_LongTable)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
