// Formatted text from outside the running program on the paths a person takes, against plain Qt
// given the same text in the same run: a stored report opened (selectors that walk the ancestors
// of deeply nested paragraphs, one rule of many declarations, a long text within the bounds), rich
// and Markdown text pasted into the report editor, a report saved into the archive, a template
// answer's row with a name of millions of characters measured and drawn, and a form's check boxes
// with long titles measured. longest_turn_ms: the longest the window's thread was held on our path,
// until the text is shown (read and laid out off it, or drawn in its room only).
//
// Plain Qt takes seconds to minutes on these texts: the hostile report shapes are made smaller
// than the ones that froze the window (stated in each label) so that its side ends; ours is the
// same text.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "forms/controls/FDSwitchButton.h"
#include "platform/KTAttributedString.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTSealedTextDocument.h"
#include "reports/editor/DVReportView.h"
#include "reports/editor/DVTemplateBar.h"
#include "reports/print/DVReportTextView.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>

namespace {

struct Shape {
    const char* label;
    QString html;
    QString characters;
};

// 61 paragraphs of 4,096 characters, the style changing every `run` characters: every third, some
// 83,000 runs; every 50th, just under the 5,000 runs a text view lays out at once.
QTextDocument& manyRuns(int run)
{
    static std::map<int, QTextDocument*> made;
    QTextDocument*& written = made[run];
    if (!written) {
        written = new QTextDocument;
        QTextCursor cursor(written);
        QTextCharFormat bold, italic;
        bold.setFontWeight(QFont::Bold);
        italic.setFontItalic(true);
        const QString text = QStringLiteral("abcdefghij").repeated(5).left(run);
        for (int p = 0; p < 61; ++p) {
            if (p > 0)
                cursor.insertBlock();
            for (int r = 0; r < 4096 / run; ++r)
                cursor.insertText(text, r % 2 ? bold : italic);
        }
    }
    return *written;
}

Shape reportShape(int kind)
{
    Shape s;
    if (kind == 0) {
        // Selectors that fail after walking every ancestor of each paragraph.
        QString sheet;
        for (int i = 0; i < 490; ++i)
            sheet += QStringLiteral("span%1 div div div div div p { color: red }\n").arg(i);
        s.html = QStringLiteral("<html><head><style>") + sheet + QStringLiteral("</style></head><body>")
                 + QStringLiteral("<div>").repeated(199) + QStringLiteral("<p>line</p>").repeated(1000)
                 + QStringLiteral("</div>").repeated(199) + QStringLiteral("</body></html>");
        s.characters = QStringLiteral("line\n").repeated(1000);
        s.label = "490 descendant selectors over 1,000 paragraphs in 199 nested divs";
    } else if (kind == 1) {
        s.html = QStringLiteral("<html><head><style>p {") + QStringLiteral("color: red; ").repeated(10000)
                 + QStringLiteral("}</style></head><body>") + QStringLiteral("<p>line</p>").repeated(2000)
                 + QStringLiteral("</body></html>");
        s.characters = QStringLiteral("line\n").repeated(2000);
        s.label = "one rule of 10,000 declarations over 2,000 paragraphs";
    } else if (kind == 4 || kind == 5) {
        QTextDocument& styled = manyRuns(kind == 4 ? 3 : 50);
        s.html = styled.toHtml();
        s.characters = styled.toPlainText() + QLatin1Char('\n');
        s.label = kind == 4 ? "61 paragraphs of 4,096 characters in 83,000 styled runs, read-only"
                            : "61 paragraphs of 4,096 characters in 4,941 styled runs, edited in place";
    } else {
        // A long text within every bound; the second, the longest edited in place.
        const int paragraphs = kind == 2 ? 1000 : 60;
        const QString paragraph = QStringLiteral("word ").repeated(818);
        s.html = QStringLiteral("<html><body>") + (QStringLiteral("<p><b>bold</b> ") + paragraph + QStringLiteral("</p>")).repeated(paragraphs)
                 + QStringLiteral("</body></html>");
        s.characters = (QStringLiteral("bold ") + paragraph + QLatin1Char('\n')).repeated(paragraphs);
        s.label = kind == 2 ? "1,000 paragraphs of 4,095 characters" : "60 paragraphs of 4,095 characters, edited in place";
    }
    s.characters.chop(1);
    return s;
}

KTDict reportRecord(const Shape& shape)
{
    return KTDict{{QStringLiteral("Name"), QStringLiteral("Stored")},
                  {QStringLiteral("Attributed String"),
                   QVariant::fromValue(KTAttributedString(shape.characters, KTDict{{QStringLiteral("HTML"), shape.html}}))}};
}

void BM_OpenStoredReportOfCostlyStyles(benchmark::State& state)
{
    keltoBenchApp();
    const Shape shape = reportShape(int(state.range(0)));
    const KTDict record = reportRecord(shape);
    double longest = 0;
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
                benchmark::DoNotOptimize(report.pagesView()->numberOfPages());
            },
            [&] {
                QTextEdit view;
                view.resize(600, 800);
                view.setHtml(shape.html);
                view.document()->setTextWidth(468);
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel(shape.label);
}

}  // namespace

BENCHMARK(BM_OpenStoredReportOfCostlyStyles)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// Pasted into the report editor: the declarations' text as HTML, and one line of 4,000,000
// characters as Markdown.
void BM_PasteIntoReportEditor(benchmark::State& state)
{
    keltoBenchApp();
    const int kind = int(state.range(0));
    auto data = [kind] {
        auto* mime = new QMimeData;
        if (kind == 0)
            mime->setHtml(reportShape(1).html);
        else if (kind == 2)
            mime->setHtml(manyRuns(3).toHtml());
        else
            mime->setData(QStringLiteral("text/markdown"), QByteArray("word ").repeated(800000));
        return mime;
    };
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                QApplication::clipboard()->setMimeData(data());
                DVReportView report(nullptr, nullptr, nullptr, KTDict::make());
                QElapsedTimer pasting;
                pasting.start();
                report.textView()->paste();
                longest = std::max(longest, pasting.nsecsElapsed() / 1e6);
                auto* view = static_cast<KTBoundedTextEdit*>(report.textView());
                longest = std::max(longest, longestTurnUntil([&] { return !view->isPasting(); }));
                benchmark::DoNotOptimize(report.pagesView()->numberOfPages());
            },
            [&] {
                QApplication::clipboard()->setMimeData(data());
                QTextEdit view;
                view.resize(600, 800);
                view.paste();
                benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel(kind == 0   ? "HTML: one rule of 10,000 declarations over 2,000 paragraphs"
                   : kind == 2 ? "HTML: 61 paragraphs of 4,096 characters in 83,000 styled runs"
                               : "Markdown: one line of 4,000,000 characters");
}

}  // namespace

BENCHMARK(BM_PasteIntoReportEditor)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A report read as it is opened, then saved into the archive: ours writes the runs read with it;
// plain Qt reads the HTML to find them.
void BM_SaveStoredReport(benchmark::State& state)
{
    keltoBenchApp();
    const Shape shape = reportShape(int(state.range(0)));
    KTDict record = reportRecord(shape);
    {
        DVReportView report(nullptr, nullptr, nullptr, record);
        longestTurnUntil([&] { return !report.isReading(); });
        record = report.dictionary();
    }
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                QElapsedTimer saving;
                saving.start();
                benchmark::DoNotOptimize(KTKeyedArchive::archive({{QStringLiteral("report"), QVariant::fromValue(record)}}));
                longest = std::max(longest, saving.nsecsElapsed() / 1e6);
            },
            [&] {
                QTextDocument document;
                document.setHtml(shape.html);
                benchmark::DoNotOptimize(KTAttributedString::runsOf(document, shape.characters.size()));
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel(shape.label);
}

}  // namespace

BENCHMARK(BM_SaveStoredReport)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A row of a list whose name has 3,990,001 characters, measured and drawn: ours by what its room
// shows, plain Qt's delegate by the whole name.
void BM_ListRowOfALongName(benchmark::State& state)
{
    keltoBenchApp();
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("n").repeated(3990001)));
    auto measure = [&](QAbstractItemDelegate* delegate) {
        QListView list;
        list.resize(183, 300);
        list.setModel(&model);
        list.setItemDelegate(delegate);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = QRect(0, 0, 183, 22);
        const QModelIndex row = model.index(0, 0);
        benchmark::DoNotOptimize(delegate->sizeHint(option, row));
        QImage image(183, 22, QImage::Format_ARGB32);
        QPainter painter(&image);
        delegate->paint(&painter, option, row);
    };
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                KTShownTextDelegate delegate;
                QElapsedTimer turn;
                turn.start();
                measure(&delegate);
                longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            },
            [&] {
                QStyledItemDelegate delegate;
                measure(&delegate);
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel("one name of 3,990,001 characters");
}

// A form's 2,500 check boxes with titles of 2,000 characters, made, placed and shown (drawn).
void BM_CheckBoxesWithLongTitles(benchmark::State& state)
{
    keltoBenchApp();
    const QString title = QStringLiteral("long title ").repeated(182).left(2000);
    double longest = 0;
    auto showForm = [](const std::function<QWidget*(QWidget*)>& make) {
        QWidget form;
        form.resize(1200, 800);
        for (int i = 0; i < 2500; ++i)
            make(&form)->setGeometry(10 + (i % 8) * 140, 10 + (i / 8) * 20, 130, 18);
        form.show();
        longestTurnUntil([&] { return form.isVisible(); });
        benchmark::DoNotOptimize(form.grab());
    };
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                QElapsedTimer turn;
                turn.start();
                showForm([&](QWidget* form) {
                    auto* box = new FDSwitchButton(form);
                    box->initWithCoder(KTDict{{QStringLiteral("title"), title}});
                    return box;
                });
                longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            },
            [&] { showForm([&](QWidget* form) { return new QCheckBox(title, form); }); });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel("2,500 check boxes, titles of 2,000 characters, shown");
}

}  // namespace

BENCHMARK(BM_ListRowOfALongName)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBoxesWithLongTitles)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A style template clicked over the longest report edited in place, in the most runs of one
// format edited in place (61 paragraphs of 4,096 characters, 4,941 runs): ours reads the restyled
// text off the window's thread; plain Qt, as the editor did before, sets the restyled HTML on the
// window's thread.
void BM_RestyleLongReport(benchmark::State& state)
{
    keltoBenchApp();
    const KTDict record{{QStringLiteral("Name"), QStringLiteral("Styled")},
                        {QStringLiteral("Attributed String"), DVReportView::storedText(manyRuns(50))}};
    double longest = 0;
    for (auto _ : state) {
        DVReportView report(nullptr, nullptr, nullptr, record);
        longestTurnUntil([&] { return !report.isReading(); });
        const DVTemplateBar::StyleTemplate style = report.templateBar()->templates().value(1);
        if (!report.holdsTextWhole()) {
            state.SkipWithError("the report was not read whole");
            return;
        }
        const QString restyled = QString(style.html)
                                     .replace(QStringLiteral("$$STYLE$$"), QString())
                                     .replace(QStringLiteral("$$BODY$$"), DVReportView::textHtml(*report.textView()->document()));
        KTBenchRounds::run(
            state, 1,
            [&] {
                QElapsedTimer clicking;
                clicking.start();
                report.templateBarDidSelectTemplate(style.name, style.html);
                longest = std::max(longest, clicking.nsecsElapsed() / 1e6);
                longest = std::max(longest, longestTurnUntil([&] { return !report.isReading(); }));
                benchmark::DoNotOptimize(report.textView()->document()->characterCount());
            },
            [&] {
                QTextDocument document;
                document.setHtml(restyled);
                benchmark::DoNotOptimize(document.characterCount());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel("249,856 characters in 4,941 styled runs, restyled by a template");
}

}  // namespace

BENCHMARK(BM_RestyleLongReport)->Iterations(1)->Unit(benchmark::kMillisecond);
