// Lines that cost Qt much to lay out though they are short, on the paths a person takes, against
// plain Qt's QPlainTextEdit given the same line in the same run: 120,000 alternating isolates, "a"
// and 100,000 accents, and a word of 130,000 letters, each stored in a script that is opened (shown
// cut where it costs too much) and pasted into a script (refused where it costs too much), then a
// key typed and the view drawn twice (as the caret blinks); and the word pasted into a plain text
// view that wraps its lines (the SQL editor's, a form's text view), where it costs most.
// longest_turn_ms: the longest the window's thread was held on our path; plain_turn_ms: on plain
// Qt's (each of its calls is one turn).
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "document/MyDocument.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTSettings.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

MyDocument& document()
{
    static MyDocument* doc = [] {
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        return MyDocument::initWithType(QStringLiteral("Kelto"));
    }();
    return *doc;
}

QString addScript(const QString& text)
{
    static int made = 0;
    const QString name = QStringLiteral("Costly %1").arg(++made);
    document().scripts().append(KTDict{{"Name", name}, {"Code String", text}});
    return name;
}

struct Line {
    const char* label;
    QString text;
};

const Line& line(int shape)
{
    static const Line lines[] = {
        {"120,000 alternating isolates", QStringLiteral("\u2067\u2066").repeated(60000)},
        {"'a' and 100,000 accents", QStringLiteral("a") + QStringLiteral("\u0301").repeated(100000)},
        {"a word of 130,000 letters", QString(130000, QLatin1Char('w'))},
        {"130,000 numbers and commas, coloured by turns", QStringLiteral("1,").repeated(65000)},
    };
    return lines[shape];
}

// How long one call held the thread, kept if the longest.
// The window's thread's processor time, in milliseconds: what a turn costs it, however busy the
// machine is.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void timed(double* longest, const std::function<void()>& call)
{
    const double start = threadMs();
    call();
    *longest = std::max(*longest, threadMs() - start);
}

void typeKey(QPlainTextEdit* view)
{
    view->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
}

// A key typed at the start of the line and the view drawn twice, each a turn of its own.
void typeAndDraw(double* longest, QPlainTextEdit* view)
{
    view->moveCursor(QTextCursor::Start);
    view->moveCursor(QTextCursor::Down);
    timed(longest, [&] { typeKey(view); });
    timed(longest, [&] { view->viewport()->repaint(); });
    timed(longest, [&] { view->viewport()->repaint(); });
}

bool alertShown(QWidget* view)
{
    for (QMessageBox* box : view->window()->findChildren<QMessageBox*>())
        if (box->isVisible())
            return true;
    return false;
}

void closeAlerts(QWidget* view)
{
    for (QMessageBox* box : view->window()->findChildren<QMessageBox*>())
        box->close();
    QApplication::processEvents();
}

// Outside a string, so that the editor colours what it can of the line.
const QString kStoredHead = QStringLiteral("// made elsewhere\nvar s = [");

void BM_CostlyLineStoredInAScript(benchmark::State& state)
{
    MyDocument& doc = document();
    const Line& shape = line(int(state.range(0)));
    const QString code = kStoredHead + shape.text + QStringLiteral("];\nTools.Log(s.length);\n");
    const QString name = addScript(code);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                std::unique_ptr<KTScriptViewController> editor;
                QWidget* shown = nullptr;
                timed(&ours, [&] {
                    editor = std::make_unique<KTScriptViewController>(name, &doc, nullptr);
                    shown = editor->view();
                    shown->resize(900, 700);
                    shown->show();
                });
                ours = std::max(ours, longestTurnUntil([&] {
                                    return !editor->isLoading() && shown->isVisible() && (!editor->showsCut() || alertShown(shown));
                                }));
                closeAlerts(shown);
                typeAndDraw(&ours, editor->textView());
                benchmark::DoNotOptimize(editor->currentText().size());
            },
            [&] {
                QPlainTextEdit view;
                view.setLineWrapMode(QPlainTextEdit::NoWrap);
                view.resize(900, 700);
                timed(&plain, [&] { view.setPlainText(code); });
                timed(&plain, [&] {
                    view.show();
                    QApplication::processEvents();
                });
                typeAndDraw(&plain, &view);
            });
    }
    state.counters["longest_turn_ms"] = ours;
    state.counters["plain_turn_ms"] = plain;
    state.SetLabel(QStringLiteral("%1, opened, a key typed, drawn").arg(QLatin1String(shape.label)).toStdString());
}

void BM_CostlyLinePastedIntoAScript(benchmark::State& state)
{
    MyDocument& doc = document();
    const Line& shape = line(int(state.range(0)));
    const QString name = addScript(QStringLiteral("var a = 1;\n"));
    double ours = 0, plain = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                QApplication::clipboard()->setText(shape.text);
                auto editor = std::make_unique<KTScriptViewController>(name, &doc, nullptr);
                QWidget* shown = editor->view();
                shown->resize(900, 700);
                shown->show();
                longestTurnUntil([&] { return shown->isVisible(); });
                KTScriptEditorTextView* text = editor->textView();
                const int before = text->document()->characterCount();
                text->moveCursor(QTextCursor::End);
                timed(&ours, [&] { text->paste(); });
                ours = std::max(ours, longestTurnUntil([&] {
                                    return alertShown(shown) || text->document()->characterCount() != before;
                                }));
                closeAlerts(shown);
                typeAndDraw(&ours, text);
                benchmark::DoNotOptimize(text->document()->characterCount());
            },
            [&] {
                QApplication::clipboard()->setText(shape.text);
                QPlainTextEdit view;
                view.setLineWrapMode(QPlainTextEdit::NoWrap);
                view.setPlainText(QStringLiteral("var a = 1;\n"));
                view.resize(900, 700);
                view.show();
                QApplication::processEvents();
                view.moveCursor(QTextCursor::End);
                timed(&plain, [&] {
                    view.paste();
                    QApplication::processEvents();
                });
                typeAndDraw(&plain, &view);
            });
    }
    state.counters["longest_turn_ms"] = ours;
    state.counters["plain_turn_ms"] = plain;
    state.SetLabel(QStringLiteral("%1, pasted, a key typed, drawn").arg(QLatin1String(shape.label)).toStdString());
}

// The word in a view that wraps its lines: Qt measures a wrapped word again for every line.
void BM_LongWordPastedIntoAWrappingView(benchmark::State& state)
{
    keltoBenchApp();
    const QString word = line(2).text;
    double ours = 0, plain = 0;
    auto paste = [&](QPlainTextEdit* view, double* longest) {
        QApplication::clipboard()->setText(word);
        view->setPlainText(QStringLiteral("SELECT 1;\n"));
        view->resize(600, 400);
        view->show();
        QApplication::processEvents();
        view->moveCursor(QTextCursor::End);
        timed(longest, [&] {
            view->paste();
            QApplication::processEvents();
        });
        typeAndDraw(longest, view);
    };
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 1,
            [&] {
                KTBoundedPlainTextEdit view;
                paste(&view, &ours);
                closeAlerts(&view);
            },
            [&] {
                QPlainTextEdit view;
                paste(&view, &plain);
            });
    }
    state.counters["longest_turn_ms"] = ours;
    state.counters["plain_turn_ms"] = plain;
    state.SetLabel("a word of 130,000 letters pasted, a key typed, drawn");
}

}  // namespace

BENCHMARK(BM_CostlyLineStoredInAScript)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostlyLinePastedIntoAScript)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongWordPastedIntoAWrappingView)->Iterations(1)->Unit(benchmark::kMillisecond);
