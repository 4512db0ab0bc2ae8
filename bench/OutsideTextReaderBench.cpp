// Hostile formatted text from outside, opened as a stored report and pasted into the report
// editor, against plain Qt given the same text in the same run (a QTextEdit over it, laid out at
// the page's width, and a key typed into it). longest_turn_ms: the longest the window's thread was
// held on our path, from opening (or pasting) until the text is shown, including a key typed
// where the text is offered for editing; plain_turn_ms: the same for plain Qt, whose whole work
// is one turn.
//
// Plain Qt takes minutes to hours on the shapes as they were found (tables 66 deep, a list of
// 49,000 items, a chain of a million class selectors): its side gets each shape at a size it ends
// on within seconds (stated in each label); ours is the same text.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "platform/KTAttributedString.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTTextReadJob.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

struct Shape {
    const char* label;
    QString html;
    QString characters;
};

QString repeatedTo(const QString& unit, int times) { return unit.repeated(times); }

Shape hostileShape(int kind)
{
    switch (kind) {
    case 0:
        return {"tables nested 18 deep", repeatedTo(QStringLiteral("<table border=1><tr><td>"), 18) + QStringLiteral("inner")
                                             + repeatedTo(QStringLiteral("</td></tr></table>"), 18),
                QStringLiteral("inner")};
    case 1: {
        QString html = QStringLiteral("<table>");
        for (int r = 0; r < 150; ++r)
            html += QStringLiteral("<tr>") + repeatedTo(QStringLiteral("<td>x</td>"), 150) + QStringLiteral("</tr>");
        return {"a table of 150 x 150 cells", html + QStringLiteral("</table>"), QStringLiteral("x")};
    }
    case 2: {
        QString line;
        for (int i = 0; i < 40000; ++i)
            line += QChar(i % 2 ? 0x2066 : 0x2067) + QStringLiteral("a");
        return {"one paragraph of 80,000 characters of alternating isolates", QStringLiteral("<p>") + line + QStringLiteral("</p>"), line};
    }
    case 3: {
        const QString marks = QStringLiteral("a") + QString(100000, QChar(0x0301));
        return {"\"a\" and 100,000 U+0301", QStringLiteral("<p>") + marks + QStringLiteral("</p>"), marks};
    }
    case 4: {
        const QString word = QString(130000, QLatin1Char('w'));
        return {"a word of 130,000 characters", QStringLiteral("<p>") + word + QStringLiteral("</p>"), word};
    }
    case 5:
        return {"colspan=1000000 in 20 rows",
                QStringLiteral("<table>") + repeatedTo(QStringLiteral("<tr><td colspan=1000000>x</td></tr>"), 20) + QStringLiteral("</table>"),
                QStringLiteral("x")};
    case 6:
        return {"an ordered list of 10,000 items",
                QStringLiteral("<ol>") + repeatedTo(QStringLiteral("<li>item</li>"), 10000) + QStringLiteral("</ol>"),
                QStringLiteral("item")};
    case 7:
        return {"a chain of 20,000 class selectors",
                QStringLiteral("<style>") + repeatedTo(QStringLiteral(".a"), 20000) + QStringLiteral(" { color: red }</style><p class=\"a\">x</p>"),
                QStringLiteral("x")};
    default:
        return {"a picture 100,000,000 points tall", QStringLiteral("<p>x</p><img src=\"x.png\" height=\"100000000\">"), QStringLiteral("x")};
    }
}

KTDict reportRecord(const Shape& shape)
{
    return KTDict{{QStringLiteral("Name"), QStringLiteral("Stored")},
                  {QStringLiteral("Attributed String"),
                   QVariant::fromValue(KTAttributedString(shape.characters, KTDict{{QStringLiteral("HTML"), shape.html}}))}};
}

void typeKey(QWidget* into)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(into, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(into, &release);
}

// Opens the stored report and waits until it is shown; where it is offered for editing, a key is
// typed into it and laid out.
void BM_OpenHostileStoredReport(benchmark::State& state)
{
    keltoBenchApp();
    const Shape shape = hostileShape(int(state.range(0)));
    const KTDict record = reportRecord(shape);
    double longest = 0, plainLongest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                QElapsedTimer opening;
                opening.start();
                DVReportView report(nullptr, nullptr, nullptr, record);
                longest = std::max(longest, opening.nsecsElapsed() / 1e6);
                longest = std::max(longest, longestTurnUntil([&] {
                                       return !report.isReading() && !report.pagesView()->isLayingOut();
                                   }));
                if (!report.textView()->isReadOnly()) {
                    QElapsedTimer typing;
                    typing.start();
                    typeKey(report.textView());
                    benchmark::DoNotOptimize(report.pagesView()->numberOfPages());
                    longest = std::max(longest, typing.nsecsElapsed() / 1e6);
                }
                longest = std::max(longest, longestTurnUntil([] { return KTTextReadJob::readerProcessesRunning() == 0; }));
            },
            [&] {
                QElapsedTimer turn;
                turn.start();
                QTextEdit view;
                view.resize(600, 800);
                view.setHtml(shape.html);
                view.document()->setTextWidth(468);
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
                typeKey(&view);
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
                plainLongest = std::max(plainLongest, turn.nsecsElapsed() / 1e6);
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["plain_turn_ms"] = plainLongest;
    state.SetLabel(shape.label);
}

}  // namespace

BENCHMARK(BM_OpenHostileStoredReport)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// Pasted into the report editor: the nested tables as HTML, and one line of characters as
// Markdown (4,000,000 on our side; plain Qt lays out 200,000 in seconds already).
void BM_PasteHostileText(benchmark::State& state)
{
    keltoBenchApp();
    const int kind = int(state.range(0));
    auto data = [kind](bool plain) {
        auto* mime = new QMimeData;
        if (kind == 0)
            mime->setHtml(hostileShape(0).html);
        else
            mime->setData(QStringLiteral("text/markdown"), QByteArray("word ").repeated(plain ? 40000 : 800000));
        return mime;
    };
    double longest = 0, plainLongest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                QApplication::clipboard()->setMimeData(data(false));
                DVReportView report(nullptr, nullptr, nullptr, KTDict::make());
                QElapsedTimer pasting;
                pasting.start();
                report.textView()->paste();
                longest = std::max(longest, pasting.nsecsElapsed() / 1e6);
                auto* view = static_cast<KTBoundedTextEdit*>(report.textView());
                longest = std::max(longest, longestTurnUntil([&] { return !view->isPasting() && !report.isReading(); }));
                benchmark::DoNotOptimize(report.pagesView()->numberOfPages());
            },
            [&] {
                QApplication::clipboard()->setMimeData(data(true));
                QElapsedTimer turn;
                turn.start();
                QTextEdit view;
                view.resize(600, 800);
                view.paste();
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
                plainLongest = std::max(plainLongest, turn.nsecsElapsed() / 1e6);
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["plain_turn_ms"] = plainLongest;
    state.SetLabel(kind == 0 ? "HTML: tables nested 18 deep" : "Markdown: one line of 4,000,000 characters (plain Qt: 200,000)");
}

}  // namespace

BENCHMARK(BM_PasteHostileText)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
