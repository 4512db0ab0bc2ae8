// A long script in the script editor: opening a script of 16 MB (the bound of a script's text)
// and a Replace All that makes a text of 15.5 MB. max_turn_ms is the longest pass of the event
// loop from the start to the end (what a keystroke could wait), all_ms the time to the end. Both
// against the plain QPlainTextEdit doing the same in one step in the same run (setPlainText of
// the whole text; one insertText of the whole replacement), whose one pass is its longest.
#include "KTBenchApp.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "platform/KTTextLimits.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/find/KTFileFindController_Normal.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Whole lines are added only while the next one still fits, so the text never passes the bound and
// ends on a line break, less than one line short of it. The line has 60 characters: a bound of
// 1000 would give 16 lines, 960 characters.
const QString& longScript()
{
    static const QString text = [] {
        QString s;
        const QString line = QStringLiteral("function f(a) { var s = \"text\"; return a * 2.5e1; } // note\n");
        while (s.size() + line.size() <= KTTextLimits::maxScriptChars)
            s += line;
        return s;
    }();
    return text;
}

// Built on the first call and kept until the process ends, so every iteration opens the same
// stored script. The application must exist and animations be off before an editor is made from
// it.
MyDocument& document()
{
    static MyDocument* doc = [] {
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        auto* made = MyDocument::initWithType(QStringLiteral("Kelto"));
        made->scripts().append(KTDict{{"Name", "Long"}, {"Code String", longScript()}});
        return made;
    }();
    return *doc;
}

void BM_OpenLongScript_Editor(benchmark::State& state)
{
    // Fetched before the loop, so that making the text and the document stays off the clock.
    MyDocument& doc = document();
    double longestSum = 0, all = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The name must match the "Name" stored in document(). A new controller for each iteration
        // makes the script load again.
        auto editor = std::make_unique<KTScriptViewController>(QStringLiteral("Long"), &doc, nullptr);
        QWidget* shown = editor->view();
        shown->resize(900, 700);
        shown->show();
        // The part that runs before control returns to the event loop: making the editor and
        // showing it.
        const double first = clock.nsecsElapsed() / 1e6;
        // Loading may go on in later turns, so the longest pass is the larger of the two: 40 ms
        // here and a longest turn of 12 ms give 40.
        const double longest = std::max(first, longestTurnUntil([&editor] { return !editor->isLoading(); }));
        // The clock was not restarted, so this holds the first part and the turns after it.
        all += clock.nsecsElapsed() / 1e6;
        longestSum += longest;
        // The library takes seconds: 40 ms is passed as 0.04.
        state.SetIterationTime(longest / 1e3);
        shown->hide();
    }
    // The mean of the iterations' longest passes, not the worst: 30, 36 and 42 ms give 36.
    state.counters["max_turn_ms"] = longestSum / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

void BM_OpenLongScript_PlainTextEdit(benchmark::State& state)
{
    keltoBenchApp();
    double all = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QPlainTextEdit view;
        view.resize(900, 700);
        view.setPlainText(longScript());
        view.show();
        // Handles the events that show() left pending, so their cost is counted too.
        QCoreApplication::processEvents();
        const double once = clock.nsecsElapsed() / 1e6;
        all += once;
        state.SetIterationTime(once / 1e3);
    }
    state.counters["max_turn_ms"] = all / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

// 500,000 lines of "a", each "a" replaced by 30 characters.
const QString& replaceSubject()
{
    // 1,000,000 characters before; each line grows from 2 to 31, which makes 15,500,000 after.
    static const QString text = QStringLiteral("a\n").repeated(500'000);
    return text;
}

void BM_ReplaceAllLong_FindBar(benchmark::State& state)
{
    keltoBenchApp();
    double longestSum = 0, all = 0;
    for (auto _ : state) {
        QWidget host;
        // The host owns the text view and the bar and deletes them at the end of the iteration.
        auto* text = new KTScriptEditorTextView(&host);
        auto* bar = new KTFileFindView(&host);
        bar->setTextView(text, text);
        text->setPlainText(replaceSubject());
        host.resize(900, 700);
        host.show();
        // The first showing is dealt with before the clock starts; only the replacement is timed.
        QCoreApplication::processEvents();
        bar->findField()->setText(QStringLiteral("a"));
        bar->controlTextDidChange();
        bar->replaceField()->setText(QString(30, QLatin1Char('q')));
        QElapsedTimer clock;
        clock.start();
        bar->replaceAll();
        const double first = clock.nsecsElapsed() / 1e6;
        // replaceAll() may return with work left, so turns are run until the controller reports
        // that it is done.
        const double longest =
            std::max(first, longestTurnUntil([bar] { return !bar->controller()->isReplacing(); }));
        all += clock.nsecsElapsed() / 1e6;
        longestSum += longest;
        state.SetIterationTime(longest / 1e3);
    }
    state.counters["max_turn_ms"] = longestSum / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

void BM_ReplaceAllLong_PlainTextEdit(benchmark::State& state)
{
    keltoBenchApp();
    // Worked out ahead, on a copy because replace() changes its string in place; the clock sees
    // only the editor's work.
    const QString replaced = QString(replaceSubject()).replace(QLatin1Char('a'), QString(30, QLatin1Char('q')));
    double all = 0;
    for (auto _ : state) {
        QPlainTextEdit view;
        view.setPlainText(replaceSubject());
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        QTextCursor c(view.document());
        // With the whole document selected, insertText() replaces it in one edit.
        c.select(QTextCursor::Document);
        c.insertText(replaced);
        QCoreApplication::processEvents();
        const double once = clock.nsecsElapsed() / 1e6;
        all += once;
        state.SetIterationTime(once / 1e3);
    }
    state.counters["max_turn_ms"] = all / double(state.iterations());
    state.counters["all_ms"] = all / double(state.iterations());
}

}  // namespace

// UseManualTime makes the reported time the one given to SetIterationTime, here the longest pass
// and not the whole run.
BENCHMARK(BM_OpenLongScript_Editor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLongScript_PlainTextEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllLong_FindBar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllLong_PlainTextEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
