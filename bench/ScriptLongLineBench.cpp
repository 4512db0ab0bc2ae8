// Long lines in the script editor, on the paths a person takes, against plain Qt's QPlainTextEdit
// given the same text in the same run: a line of 4,000,000 characters pasted (as Markdown; plain
// Qt takes the same characters as plain text), a stored script opened whose lines the editor does
// not lay out (that line; forty lines of 200,000 characters), and a key typed into the longest line
// the editor edits (colouring on). longest_turn_ms: the longest the window's thread was held on our
// path, until the paste is answered, the script shown or the key drawn.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "platform/KTTextLines.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The one document the benchmarks share, made at the first call and never deleted. Each benchmark
// calls this before anything else, which also ensures that the application exists before a widget
// or the clipboard is used.
MyDocument& document()
{
    static MyDocument* doc = [] {
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        return MyDocument::initWithType(QStringLiteral("Kelto"));
    }();
    return *doc;
}

// A script of that text in the document, under a name of its own.
QString addScript(const QString& text)
{
    // Counts over the whole run, giving "Long 1", "Long 2" and so on. The editor is opened by
    // name, so a repeated name could not tell two scripts apart.
    static int made = 0;
    const QString name = QStringLiteral("Long %1").arg(++made);
    document().scripts().append(KTDict{{"Name", name}, {"Code String", text}});
    return name;
}

const QString& fourMillionLine()
{
    // Five characters 800,000 times make 4,000,000, with no line break among them. Built once, as
    // both sides and two of the benchmarks use it.
    static const QString line = QStringLiteral("word ").repeated(800000);
    return line;
}

// The alerts the editor opened, closed; answers whether there was one.
bool closeAlerts(QWidget* view)
{
    bool any = false;
    for (QMessageBox* box : view->window()->findChildren<QMessageBox*>())
        if (box->isVisible()) {
            box->close();
            any = true;
        }
    // Lets the closing take effect before the caller goes on to destroy the editor.
    QApplication::processEvents();
    return any;
}

void BM_PasteLongLineIntoScriptEditor(benchmark::State& state)
{
    MyDocument& doc = document();
    const QString name = addScript(QStringLiteral("var a = 1;\n"));
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                auto* data = new QMimeData;
                data->setData(QStringLiteral("text/markdown"), fourMillionLine().toUtf8());
                // The clipboard takes ownership of data, so it is not deleted here.
                QApplication::clipboard()->setMimeData(data);
                auto editor = std::make_unique<KTScriptViewController>(name, &doc, nullptr);
                QWidget* shown = editor->view();
                shown->resize(900, 700);
                shown->show();
                // The result is left out of longest on purpose: opening the editor is not part of
                // the paste.
                longestTurnUntil([&] { return shown->isVisible(); });
                KTScriptEditorTextView* text = editor->textView();
                text->moveCursor(QTextCursor::End);
                QElapsedTimer pasting;
                pasting.start();
                text->paste();
                // paste() is called directly and not from the event loop, so longestTurnUntil
                // cannot see it and it is timed by hand. Nanoseconds divided by 1e6 are
                // milliseconds: 12,500,000 gives 12.5.
                longest = std::max(longest, pasting.nsecsElapsed() / 1e6);
                bool told = false;
                // The paste counts as answered when a message box is visible. told keeps its value
                // once true, and the longest turn of this wait competes with the time of paste()
                // itself.
                longest = std::max(longest, longestTurnUntil([&] {
                                       for (QMessageBox* box : shown->findChildren<QMessageBox*>())
                                           told = told || box->isVisible();
                                       return told;
                                   }));
                // The boxes are closed before the editor goes out of scope at the end of the
                // round.
                closeAlerts(shown);
                benchmark::DoNotOptimize(text->document()->characterCount());
            },
            [&] {
                QApplication::clipboard()->setText(fourMillionLine());
                QPlainTextEdit view;
                view.setLineWrapMode(QPlainTextEdit::NoWrap);
                view.setPlainText(QStringLiteral("var a = 1;\n"));
                view.resize(900, 700);
                view.show();
                QApplication::processEvents();
                view.moveCursor(QTextCursor::End);
                view.paste();
                QApplication::processEvents();
                benchmark::DoNotOptimize(view.document()->characterCount());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel("one line of 4,000,000 characters, refused with a word (plain Qt: taken as plain text)");
}

void BM_OpenStoredScriptOfLongLines(benchmark::State& state)
{
    MyDocument& doc = document();
    // Argument 0 puts the long line between two short ones; argument 1 repeats a long string
    // assignment forty times. Both are stored as scripts first, so the editor meets them on
    // opening and not through a paste.
    const QString text = state.range(0) == 0
                             ? QStringLiteral("// data\n") + fourMillionLine() + QStringLiteral("\nTools.Log(1);\n")
                             : (QStringLiteral("var d = '") + QStringLiteral("x").repeated(200000) + QStringLiteral("';\n")).repeated(40);
    const QString name = addScript(text);
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                // Making the controller and showing its view run directly in this call, so they
                // are timed by hand, and the event loop's turns are added to the comparison below.
                QElapsedTimer opening;
                opening.start();
                auto editor = std::make_unique<KTScriptViewController>(name, &doc, nullptr);
                QWidget* shown = editor->view();
                shown->resize(900, 700);
                shown->show();
                longest = std::max(longest, opening.nsecsElapsed() / 1e6);
                // Waits for three things: loading is over, the view is visible, and a message box
                // exists. Without the last, the wait could end before the alert has had its turn
                // on the window's thread.
                longest = std::max(longest, longestTurnUntil([&] {
                                       return !editor->isLoading() && shown->isVisible()
                                              && !shown->findChildren<QMessageBox*>().isEmpty();
                                   }));
                QElapsedTimer drawing;
                drawing.start();
                // repaint() draws before it returns, where update() would only ask for a later
                // paint, so the timer holds the whole drawing. The viewport is the widget that the
                // text is drawn on.
                editor->textView()->viewport()->repaint();
                longest = std::max(longest, drawing.nsecsElapsed() / 1e6);
                closeAlerts(shown);
                benchmark::DoNotOptimize(editor->currentText().size());
            },
            [&] {
                QPlainTextEdit view;
                view.setLineWrapMode(QPlainTextEdit::NoWrap);
                view.resize(900, 700);
                view.setPlainText(text);
                view.show();
                QApplication::processEvents();
                view.viewport()->repaint();
                benchmark::DoNotOptimize(view.document()->characterCount());
            });
    }
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel(state.range(0) == 0 ? "one line of 4,000,000 characters, shown cut"
                                       : "40 lines of 200,009 characters, shown cut");
}

// A key typed at the start of a line of the longest length the editor edits, its colouring and
// drawing included.
void BM_TypeInTheLongestEditedLine(benchmark::State& state)
{
    MyDocument& doc = document();
    // The 11 characters taken off are the 9 of the opening and the 2 of the closing. The division
    // rounds down: for a maximum of 262,144 it gives 52,426 words, a line of 262,141 characters,
    // which leaves room for the typed x.
    const QString line = QStringLiteral("var s = \"").append(QStringLiteral("word ").repeated((KTTextLines::maxLineChars - 11) / 5)).append(QStringLiteral("\";"));
    const QString name = addScript(line);
    // Shared by both sides, so each gets the same key. sendEvent delivers at once, which is why
    // the events may live on the stack, and the repaint brings the drawing into the time of the
    // caller.
    auto type = [](QPlainTextEdit* view) {
        view->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        view->viewport()->repaint();
    };
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                auto editor = std::make_unique<KTScriptViewController>(name, &doc, nullptr);
                QWidget* shown = editor->view();
                shown->resize(900, 700);
                shown->show();
                longestTurnUntil([&] { return !editor->isLoading() && shown->isVisible(); });
                // Finishes the colouring left over from opening. Otherwise the wait after the key
                // would count that work as the key's.
                editor->syntaxColouring()->flush();
                // At the start of the line, so all the text after the key moves.
                editor->textView()->moveCursor(QTextCursor::Start);
                // Draws the opened script once before the timer starts, so that its first drawing
                // is not charged to the key.
                editor->textView()->viewport()->repaint();
                QElapsedTimer typing;
                typing.start();
                type(editor->textView());
                longest = std::max(longest, typing.nsecsElapsed() / 1e6);
                // Colouring may go on in the event loop after the key has been handled. The wait
                // lasts until none is pending, and its longest turn counts too.
                longest = std::max(longest, longestTurnUntil([&] { return !editor->syntaxColouring()->hasPendingWork(); }));
                benchmark::DoNotOptimize(editor->textView()->document()->characterCount());
            },
            [&] {
                QPlainTextEdit view;
                view.setLineWrapMode(QPlainTextEdit::NoWrap);
                view.resize(900, 700);
                view.setPlainText(line);
                view.show();
                QApplication::processEvents();
                view.viewport()->repaint();
                type(&view);
            });
    }
    // The largest value over all three rounds, not an average.
    state.counters["longest_turn_ms"] = longest;
    state.SetLabel("a key at the start of a line of 262,144 characters, the editor opened first (longest_turn_ms: the key, coloured and drawn)");
}

}  // namespace

BENCHMARK(BM_PasteLongLineIntoScriptEditor)->Iterations(1)->Unit(benchmark::kMillisecond);
// Arguments 0 and 1 choose the text: the single long line, then the forty lines.
BENCHMARK(BM_OpenStoredScriptOfLongLines)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInTheLongestEditedLine)->Iterations(1)->Unit(benchmark::kMillisecond);
