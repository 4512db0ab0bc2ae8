// The weights of KTTextLines against what Qt's layout costs: for lines of many kinds (changes of
// script or direction, isolates, accents, tabs, controls, scripts whose fonts may be missing), the
// longest line a plain text view still takes (its weight at the bound) is set into a QPlainTextEdit,
// drawn and typed into, against a line of plain words of the same weight in the same run. ratio near
// or below 1: the weights are at least what the layout costs. Then the weighing itself against a
// plain scan of the same characters.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "platform/KTTextLines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

QString character(char32_t c) { return QString::fromUcs4(&c, 1); }

struct Kind {
    const char* label;
    QString unit;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"alternating isolates", character(0x2067) + character(0x2066)},
        {"isolated letters", character(0x2067) + QStringLiteral("a") + character(0x2069)},
        {"Hebrew and Latin letters by turns", QStringLiteral("a") + character(0x05D0)},
        {"a letter and accents", QString()},
        {"letters with 99 accents", QStringLiteral("a") + character(0x0301).repeated(99)},
        {"four scripts by turns", QStringLiteral("a") + character(0x03B1) + character(0x0430) + character(0x0627)},
        {"numbers in right-to-left text", QStringLiteral("1") + character(0x05D0)},
        {"tabs after letters", QStringLiteral("a\t")},
        {"Thai", character(0x0E01) + character(0x0E32) + character(0x0E23)},
        {"Han (no font)", character(0x4E00)},
        {"Hangul (no font)", character(0xAC00)},
        {"Japanese", character(0x65E5) + character(0x672C) + character(0x306E) + character(0x30C6) + character(0x30AD)},
        {"controls", character(0x0001)},
        {"faces", character(0x1F600)},
        {"a long word", QStringLiteral("x")},
    };
    return all;
}

// The longest line of the kind that a view takes.
QString longestTaken(const Kind& kind, bool wraps)
{
    const qsizetype bound = KTTextLines::maxLineChars;
    if (kind.unit.isEmpty()) {
        QString text = QStringLiteral("a");
        const QString accents = character(0x0301).repeated(64);
        while (KTTextLines::layoutCost(text + accents, wraps) <= bound)
            text += accents;
        return text;
    }
    qsizetype low = 1, high = bound / kind.unit.size() + 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (KTTextLines::layoutCost(kind.unit.repeated(middle), wraps) <= bound)
            low = middle;
        else
            high = middle - 1;
    }
    return kind.unit.repeated(low);
}

// Set, shown, drawn, a key typed and drawn again: the longest of these turns.
double longestTurn(const QString& text, bool wraps)
{
    QPlainTextEdit view;
    view.setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    view.resize(900, 700);
    double longest = 0;
    QElapsedTimer t;
    auto turn = [&](const std::function<void()>& call) {
        t.start();
        call();
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
    };
    turn([&] {
        view.setPlainText(text);
        view.show();
        QApplication::processEvents();
    });
    turn([&] { view.viewport()->repaint(); });
    view.moveCursor(QTextCursor::Start);
    turn([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&view, &press);
        view.viewport()->repaint();
    });
    return longest;
}

void BM_WeightAgainstLayout(benchmark::State& state)
{
    keltoBenchApp();
    const Kind& kind = kinds().at(size_t(state.range(0)));
    const bool wraps = state.range(1) != 0;
    const QString costly = longestTaken(kind, wraps);
    const QString words = QStringLiteral("word ").repeated(KTTextLines::maxLineChars / 5);
    double costlyMs = 0, wordsMs = 0;
    for (auto _ : state) {
        const KTBenchRounds rounds = KTBenchRounds::run(
            state, 2, [&] { costlyMs = std::max(costlyMs, longestTurn(costly, wraps)); },
            [&] { wordsMs = std::max(wordsMs, longestTurn(words, wraps)); });
        benchmark::DoNotOptimize(rounds.ratio);
    }
    state.counters["characters"] = double(costly.size());
    state.counters["longest_turn_ms"] = costlyMs;
    state.counters["words_turn_ms"] = wordsMs;
    state.SetLabel(QStringLiteral("%1, %2").arg(QLatin1String(kind.label), wraps ? QStringLiteral("wrapped") : QStringLiteral("unwrapped")).toStdString());
}

void weightArguments(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(kinds().size()); ++k)
        for (int wraps : {0, 1})
            b->Args({k, wraps});
}

// Weighing 16 MB of text against counting its line breaks, the least any look at every
// character costs: ASCII, and text of other scripts.
void BM_WeighingSixteenMegabytes(benchmark::State& state)
{
    const QString line = state.range(0) == 0 ? QStringLiteral("var total = order.price * 2; // a line of code\n")
                                             : QStringLiteral("\u05E9\u05DC\u05D5\u05DD and \u043F\u0440\u0438\u0432\u0435\u0442 \u65E5\u672C\u8A9E\n");
    const QString text = line.repeated((qsizetype(16) << 20) / line.size());
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3, [&] { benchmark::DoNotOptimize(KTTextLines::fits(text)); },
            [&] { benchmark::DoNotOptimize(text.count(QLatin1Char('\n'))); });
    }
    state.SetLabel(state.range(0) == 0 ? "ASCII code" : "Hebrew, Russian and Japanese words");
}

}  // namespace

BENCHMARK(BM_WeightAgainstLayout)->Apply(weightArguments)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeighingSixteenMegabytes)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
