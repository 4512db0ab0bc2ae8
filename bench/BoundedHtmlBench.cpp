// Reading stored HTML into a text document through the bounded reader (libxml2's HTML reader in
// pieces, then Qt given the HTML written again from its tree) against plain Qt reading the same
// HTML, in alternated rounds: a report of 17,000 formatted paragraphs as the program writes it,
// and the hostile texts that once froze the window. Plain Qt is given only what it reads within
// seconds (its side of the frozen cases is left out); ours must stay under a second for each.
//
// Then a stored report opened as a person opens it (the report editor given the record, its
// pages laid out) whose HTML is within the bound of its size but past what Qt styles or lays out
// at once: 20,000 style rules over 20,000 paragraphs, and one paragraph of 4,000,000 characters
// (plain Qt holds the window minutes on each). Plain Qt's side is a text view showing the same
// text without what freezes it: the paragraphs without the style sheet, the characters in lines
// of 4,096. longest_turn_ms: the longest the window's thread was held, opening included (a text
// that long is laid out off it).
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "platform/KTAttributedString.h"
#include "platform/KTSealedTextDocument.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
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

namespace {

struct StoredReport {
    QString html;       // as stored
    QString plainHtml;  // what plain Qt is given instead (empty: plainText)
    QString plainText;   // what plain Qt is given without plainHtml
    QString characters;  // the stored plain characters
};

StoredReport storedReport(int kind)
{
    StoredReport r;
    if (kind == 0) {
        QString sheet;
        QString body;
        for (int i = 0; i < 20000; ++i) {
            sheet += QStringLiteral(".c%1 { color: #%2; }\n").arg(i).arg(i % 0x1000, 3, 16, QLatin1Char('0'));
            body += QStringLiteral("<p class=\"c%1\">Order %1: three chairs and a table</p>").arg(i);
            r.plainText += QStringLiteral("Order %1: three chairs and a table\n").arg(i);
        }
        r.html = QStringLiteral("<html><head><style type=\"text/css\">") + sheet + QStringLiteral("</style></head><body>") + body
                 + QStringLiteral("</body></html>");
        r.plainHtml = QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
        r.characters = r.plainText;
    } else {
        const QString words = QStringLiteral("three chairs and a table ").repeated(160000);
        r.html = QStringLiteral("<p>") + words + QStringLiteral("</p>");
        r.characters = words;
        r.plainText = words;
        for (qsizetype at = 4096; at < r.plainText.size(); at += 4097)
            r.plainText.insert(at, QLatin1Char('\n'));
    }
    return r;
}

void BM_OpenStoredReportPastWhatQtTakes(benchmark::State& state)
{
    keltoBenchApp();
    const int kind = int(state.range(0));
    const StoredReport stored = storedReport(kind);
    KTDict record{{QStringLiteral("Name"), QStringLiteral("Stored")},
                  {QStringLiteral("Attributed String"),
                   QVariant::fromValue(KTAttributedString(stored.characters, KTDict{{QStringLiteral("HTML"), stored.html}}))}};
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                QElapsedTimer opening;
                opening.start();
                DVReportView report(nullptr, nullptr, nullptr, record);
                longest = std::max(longest, opening.nsecsElapsed() / 1e6);
                longest = std::max(longest, longestTurnUntil([&] { return !report.isReading() && !report.pagesView()->isLayingOut(); }));
                benchmark::DoNotOptimize(report.pagesView()->numberOfPages());
            },
            [&] {
                QTextEdit view;
                view.resize(600, 800);
                if (stored.plainHtml.isEmpty())
                    view.setPlainText(stored.plainText);
                else
                    view.setHtml(stored.plainHtml);
                view.document()->setTextWidth(468);
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel(kind == 0 ? "20,000 rules over 20,000 paragraphs" : "one paragraph of 4,000,000 characters");
}

}  // namespace

BENCHMARK(BM_OpenStoredReportPastWhatQtTakes)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
