// Replace All of the script editor's find bar in regular-expression mode: 100,000 matches in a
// script of a million characters ("(\d+)" replaced by "<\1>"), against the same replacement done
// by Oniguruma in a bare loop (one compiled expression, onig_search from match to match, the
// result appended) in the same run. Measured twice: the one-pass replacement of the text alone,
// and Replace All in a text view (the replaced text put in as one undo step).
#include "KTBenchApp.h"
#include "platform/KTSettings.h"
#include "scripting/find/KTFileFindController_Regex.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <oniguruma.h>

namespace {

constexpr int kMatches = 100'000;

void setUp()
{
    static bool done = [] {
        keltoBenchApp();
        static QTemporaryDir dir;
        KTSettings::useFile(dir.filePath(QStringLiteral("settings.ini")));
        KTSettings& s = KTSettings::standard();
        s.setValue(QStringLiteral("KTFF Syntax Type"), QStringLiteral("Ruby (default)"));
        s.setValue(QStringLiteral("^ and $ Match Line Boundaries"), true);
        s.setValue(QStringLiteral("Ignore Empty Matches"), true);
        s.setValue(QStringLiteral("Capture Numbered Groups"), true);
        return true;
    }();
    (void)done;
}

// A million characters: 100,000 lines of ten, each with one number.
const QString& script()
{
    static const QString text = [] {
        QString s;
        s.reserve(kMatches * 10);
        for (int i = 0; i < kMatches; ++i)
            s += QStringLiteral("n = %1;\n").arg(1000 + i % 9000);
        return s;
    }();
    return text;
}

const QString kPattern = QStringLiteral("(\\d+)");
const QString kReplace = QStringLiteral("<\\1>");

// The bare loop: compile once, search from match to match, append text and replacement.
QString bareOniguruma(const QString& text)
{
    static OnigEncoding encodings[] = {ONIG_ENCODING_UTF16_LE};
    static const int init = onig_initialize(encodings, 1);
    (void)init;
    regex_t* reg = nullptr;
    OnigErrorInfo info;
    const auto* pat = reinterpret_cast<const OnigUChar*>(kPattern.utf16());
    onig_new(&reg, pat, pat + kPattern.size() * 2, ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF16_LE,
             ONIG_SYNTAX_RUBY, &info);
    OnigRegion* region = onig_region_new();
    const auto* str = reinterpret_cast<const OnigUChar*>(text.utf16());
    const OnigUChar* end = str + text.size() * 2;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype at = 0;
    while (onig_search(reg, str, end, str + at * 2, end, region, ONIG_OPTION_NONE) >= 0) {
        const qsizetype b = region->beg[0] / 2;
        const qsizetype e = region->end[0] / 2;
        out += QStringView(text).mid(at, b - at);
        out += QLatin1Char('<');
        out += QStringView(text).mid(region->beg[1] / 2, (region->end[1] - region->beg[1]) / 2);
        out += QLatin1Char('>');
        at = e > b ? e : e + 1;
    }
    out += QStringView(text).mid(qMin(at, text.size()));
    onig_region_free(region, 1);
    onig_free(reg);
    return out;
}

void BM_FindBar_ReplaceAllText(benchmark::State& state)
{
    setUp();
    KTFileFindController_Regex regex;
    regex.setFindString(kPattern);  // no text view: stores only
    regex.setReplaceString(kReplace);
    const QString& text = script();
    int count = 0;
    for (auto _ : state) {
        std::optional<QString> out = regex.replacedText(text, 0, int(text.size()), &count);
        benchmark::DoNotOptimize(out);
    }
    if (count != kMatches || regex.replacedText(text, 0, int(text.size())) != bareOniguruma(text))
        state.SkipWithError("the replacement differs from the bare loop's");
    state.counters["matches"] = count;
}
BENCHMARK(BM_FindBar_ReplaceAllText)->Unit(benchmark::kMillisecond);

void BM_Oniguruma_BareLoop(benchmark::State& state)
{
    setUp();
    const QString& text = script();
    for (auto _ : state) {
        QString out = bareOniguruma(text);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Oniguruma_BareLoop)->Unit(benchmark::kMillisecond);

// Replace All in a text view: the view's text read, replaced in one pass and put back as one
// undo step.
void BM_FindBar_ReplaceAllInView(benchmark::State& state)
{
    setUp();
    QPlainTextEdit view;
    KTFileFindController_Regex regex;
    regex.setTextView(&view);
    regex.setSelectedTextOnly(true);  // setting the expression searches nothing
    regex.setFindString(kPattern);
    regex.setSelectedTextOnly(false);
    regex.setReplaceString(kReplace);
    for (auto _ : state) {
        state.PauseTiming();
        view.setPlainText(script());
        state.ResumeTiming();
        regex.replaceAll();
    }
    if (!view.toPlainText().startsWith(QStringLiteral("n = <1000>;\n")))
        state.SkipWithError("Replace All did not replace");
}
BENCHMARK(BM_FindBar_ReplaceAllInView)->Unit(benchmark::kMillisecond);

}  // namespace
