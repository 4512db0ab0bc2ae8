// Colouring script text: a script of a megabyte is loaded into the editor and coloured to the
// end, and one keystroke is typed in its middle (one that changes no line's state, and one that
// opens a comment over the half megabyte below), against the plain QPlainTextEdit with no
// colouring in the same run. Only what runs on the window's thread at once is counted for the
// keystrokes: longer colouring goes on in slices on the event loop.
//
// Keystroke to recolour: a key pressed in the script editor's own text view (indentation help
// and all) at the end of the megabyte script, and inside a single line of 200 KB, timed until
// the colouring of what it changed is finished, against the same key in a plain QPlainTextEdit.
#include "KTBenchApp.h"
#include "platform/KTSettings.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "scripting/colouring/SMLSyntaxColouring.h"
#include "scripting/editor/KTScriptEditorTextView.h"

#include <QKeyEvent>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QApplication& application()
{
    static QApplication* app = [] {
        QApplication* a = &keltoBenchApp();
        static QTemporaryDir dir;
        KTSettings::useFile(dir.filePath(QStringLiteral("settings.ini")));
        SMLSyntaxColouring::registerEditorDefaults();
        KTSyntaxPrefController::setStyleNamed(KTSyntaxPrefController::defaultStyleName());
        return a;
    }();
    return *app;
}

// About a megabyte of script: functions with strings, numbers, regular expressions and comments.
QString makeScript(const QString& head)
{
    QString s;
    int i = 0;
    while (s.size() < 1024 * 1024) {
        s += head.arg(i) + QStringLiteral(
                                "function total%1(rows) {\n"
                                "    var sum = 0, name = \"row %1\"; // running sum\n"
                                "    for (var i = 0; i < rows.length; i++) {\n"
                                "        if (/^[a-z]+\\d*$/i.test(rows[i].name)) sum += rows[i].value * 1.5e2;\n"
                                "    }\n"
                                "    return Math.round(sum) + parseInt('0x1F', 16);\n"
                                "}\n\n").arg(i++);
    }
    return s;
}

const QString& megabyteScript()
{
    static const QString text = makeScript(QStringLiteral("/* Block %1: works out a total\n   over several lines */\n"));
    return text;
}

// The same with line comments only: a "/*" typed in it stays open to the end of the text.
const QString& megabyteScriptWithoutBlockComments()
{
    static const QString text = makeScript(QStringLiteral("// Block %1: works out a total\n"));
    return text;
}

struct Owner : SMLSyntaxColouringOwner {
    QPlainTextEdit* view = nullptr;
    QPlainTextEdit* firstTextView() const override { return view; }
    bool isSyntaxColoured() const override { return true; }
};

struct Editor {
    QApplication& app = application();  // before any widget
    QPlainTextEdit view;
    Owner owner;
    std::unique_ptr<SMLSyntaxColouring> engine;
    explicit Editor(bool coloured)
    {
        view.resize(900, 700);
        owner.view = &view;
        if (coloured)
            engine = std::make_unique<SMLSyntaxColouring>(&owner);
    }
    void load(bool toTheEnd = true, const QString& text = megabyteScript())
    {
        view.setPlainText(text);
        if (engine && toTheEnd)
            engine->flush();
    }
};

void loadScript(benchmark::State& state, bool coloured, bool toTheEnd = true)
{
    Editor editor(coloured);
    for (auto _ : state) {
        editor.load(toTheEnd);
        benchmark::DoNotOptimize(editor.view.document()->blockCount());
    }
    state.SetBytesProcessed(state.iterations() * megabyteScript().size() * 2);
}

// Types the text in the middle of the script and takes it back; only the typing is timed.
void keystroke(benchmark::State& state, bool coloured, const QString& typed, const QString& text = megabyteScript())
{
    Editor editor(coloured);
    editor.load(true, text);
    // A line of code in the middle (not inside a comment).
    QTextBlock line = editor.view.document()->findBlockByNumber(editor.view.document()->blockCount() / 2);
    while (!line.text().startsWith(QStringLiteral("    var sum")))
        line = line.next();
    const int middle = line.position() + 4;
    for (auto _ : state) {
        QTextCursor c(editor.view.document());
        c.setPosition(middle);
        c.insertText(typed);
        state.PauseTiming();
        c.setPosition(middle);
        c.setPosition(middle + int(typed.size()), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        if (editor.engine)
            editor.engine->flush();
        state.ResumeTiming();
    }
}

// A single line of about 200 KB: calls with strings, numbers and a comment at its end.
const QString& longLineScript()
{
    static const QString text = [] {
        QString s = QStringLiteral("var all = [");
        int i = 0;
        while (s.size() < 200 * 1024)
            s += QStringLiteral("fn(\"item %1\", %1, /x%1/g), ").arg(i++);
        return s + QStringLiteral("0]; // done\n");
    }();
    return text;
}

// A key typed as the keyboard types it (through the view's key handling), then taken back
// untimed. The caret stands at the given place; the colouring the key caused is finished
// before the clock stops.
void keyToRecolour(benchmark::State& state, bool coloured, const QString& text, bool atEnd)
{
    QApplication& app = application();
    (void)app;
    std::unique_ptr<QPlainTextEdit> view(coloured ? new KTScriptEditorTextView : new QPlainTextEdit);
    view->resize(900, 700);
    Owner owner;
    owner.view = view.get();
    std::unique_ptr<SMLSyntaxColouring> engine;
    if (coloured)
        engine = std::make_unique<SMLSyntaxColouring>(&owner);
    view->setPlainText(text);
    if (engine)
        engine->flush();
    // At the end of the text, or in the middle of the long line.
    const int at = atEnd ? int(view->document()->characterCount()) - 1 : int(text.size() / 2);
    for (auto _ : state) {
        QTextCursor c = view->textCursor();
        c.setPosition(at);
        view->setTextCursor(c);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view.get(), &press);
        if (engine)
            engine->flush();
        state.PauseTiming();
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        if (engine)
            engine->flush();
        state.ResumeTiming();
    }
}

}  // namespace

static void BM_KeyToRecolourAtTheEndOfAMegabyte_Plain(benchmark::State& s) { keyToRecolour(s, false, megabyteScript(), true); }
static void BM_KeyToRecolourAtTheEndOfAMegabyte_Editor(benchmark::State& s) { keyToRecolour(s, true, megabyteScript(), true); }
static void BM_KeyToRecolourInA200KBLine_Plain(benchmark::State& s) { keyToRecolour(s, false, longLineScript(), false); }
static void BM_KeyToRecolourInA200KBLine_Editor(benchmark::State& s) { keyToRecolour(s, true, longLineScript(), false); }
BENCHMARK(BM_KeyToRecolourAtTheEndOfAMegabyte_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToRecolourAtTheEndOfAMegabyte_Editor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToRecolourInA200KBLine_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToRecolourInA200KBLine_Editor)->Unit(benchmark::kMicrosecond);

static void BM_ScriptLoad_Plain(benchmark::State& s) { loadScript(s, false); }
static void BM_ScriptLoad_Coloured(benchmark::State& s) { loadScript(s, true); }
// What the window's thread does at once when the text is set: the rest goes on in slices.
static void BM_ScriptLoad_ColouredFirstSlice(benchmark::State& s) { loadScript(s, true, false); }
static void BM_ScriptKeystroke_Plain(benchmark::State& s) { keystroke(s, false, QStringLiteral("x")); }
static void BM_ScriptKeystroke_Coloured(benchmark::State& s) { keystroke(s, true, QStringLiteral("x")); }
static void BM_ScriptOpenComment_Plain(benchmark::State& s) { keystroke(s, false, QStringLiteral("/*")); }
static void BM_ScriptOpenComment_Coloured(benchmark::State& s) { keystroke(s, true, QStringLiteral("/*")); }
// A comment opened over the half megabyte below: the window's thread colours one slice, the
// rest follows on the event loop.
static void BM_ScriptOpenCommentToTheEnd_Plain(benchmark::State& s)
{
    keystroke(s, false, QStringLiteral("/*"), megabyteScriptWithoutBlockComments());
}
static void BM_ScriptOpenCommentToTheEnd_Coloured(benchmark::State& s)
{
    keystroke(s, true, QStringLiteral("/*"), megabyteScriptWithoutBlockComments());
}

BENCHMARK(BM_ScriptLoad_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoad_Coloured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoad_ColouredFirstSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptKeystroke_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptKeystroke_Coloured)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptOpenComment_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptOpenComment_Coloured)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptOpenCommentToTheEnd_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptOpenCommentToTheEnd_Coloured)->Unit(benchmark::kMicrosecond);
