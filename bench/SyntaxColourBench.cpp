// Colouring script text: a script of a megabyte is loaded into the editor and coloured to the
// end, and one keystroke is typed in its middle (one that changes no line's state, and one that
// opens a comment over the half megabyte below), against the plain QPlainTextEdit with no
// colouring in the same run. Only what runs on the window's thread at once is counted for the
// keystrokes: longer colouring goes on in slices on the event loop.
#include "KTBenchApp.h"
#include "platform/KTSettings.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "scripting/colouring/SMLSyntaxColouring.h"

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

}  // namespace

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
