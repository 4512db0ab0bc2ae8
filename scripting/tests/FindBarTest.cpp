// The script editor's find bar: its geometry, history, field colours, searching in both modes
// with and without wrap-around, replace expressions (checked against perl doing the same
// replacement), Replace All as one undo step, the line-anchor option, the compiled expression
// kept between searches and the bound on a runaway expression.
#include "core/data/RNICURegex.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/KTTextLimits.h"
#include "platform/KTTextLines.h"
#include "platform/testing/KTTestWait.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/find/KTFileFindBorderlessButton.h"
#include "scripting/find/KTFileFindCheckButton.h"
#include "scripting/find/KTFileFindGradientButton.h"
#include "scripting/find/KTFileFindPopupButton.h"
#include "scripting/find/KTFileFindSegmentedControl.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"

#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace {

// A text view and the bar in one container, as the editor holds them.
struct Bar {
    QWidget host;
    KTScriptEditorTextView* text = new KTScriptEditorTextView(&host);
    KTFileFindView* bar = nullptr;
    int beeps = 0;

    explicit Bar(const QString& content = QString(), int width = 700)
    {
        for (const char* key : {"KTFF Syntax Type", "Dot Matches Newlines", "^ and $ Match Line Boundaries",
                                "Free Spacing", "Ignore Empty Matches", "Capture Numbered Groups"})
            KTSettings::standard().remove(QString::fromLatin1(key));
        bar = new KTFileFindView(&host);  // writes the option defaults afresh
        bar->setTextView(text, text);
        text->setFileFindView(bar);
        text->setPlainText(content);
        host.resize(width, 400);
        host.show();
        QCoreApplication::processEvents();
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    ~Bar() { KTEnvironment::setBeepOverride({}); }

    void select(int from, int to)
    {
        QTextCursor c(text->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        text->setTextCursor(c);
    }
    std::pair<int, int> selection() const
    {
        return {text->textCursor().selectionStart(), text->textCursor().selectionEnd()};
    }
    void type(const QString& find)
    {
        bar->findField()->setText(find);
        bar->controlTextDidChange();
    }
    void regex(bool on)
    {
        if (bar->regexMode() != on) {
            bar->regexToggle()->setChecked(on);
            bar->regexButton();
        }
    }
};

QRect frame(const QWidget* w) { return w->geometry(); }

}  // namespace

TEST(FindBar, OpensClosesAndLaysOutItsControlsForBothHeights)
{
    Bar b;
    EXPECT_FALSE(b.bar->isOpen());
    EXPECT_EQ(frame(b.text), QRect(0, 0, 700, 400)) << "closed, the text fills its place";

    b.bar->action(1);
    ASSERT_TRUE(b.bar->isOpen());
    EXPECT_EQ(frame(b.bar), QRect(0, 0, 700, 37));
    EXPECT_EQ(frame(b.text), QRect(0, 37, 700, 363));
    // Fields: floor((700 - 336) / 2) = 182 each; the row to the right of each follows with its gap.
    const QList<std::pair<QWidget*, QRect>> normal = {
        {b.bar->expandControl(), {12, 10, 13, 20}},      {b.bar->regexToggle(), {32, 8, 28, 20}},
        {b.bar->findField(), {68, 7, 182, 22}},          {b.bar->arrows(), {258, 7, 63, 22}},
        {b.bar->replaceField(), {329, 7, 182, 22}},      {b.bar->replaceControl(), {519, 7, 63, 22}},
        {b.bar->replaceAllControl(), {590, 7, 83, 22}},  {b.bar->closeControl(), {679, 10, 15, 16}},
    };
    for (const auto& [control, rect] : normal)
        EXPECT_EQ(frame(control), rect) << control->metaObject()->className();
    for (QWidget* extra : {static_cast<QWidget*>(b.bar->replaceAndFindControl()),
                           static_cast<QWidget*>(b.bar->wrapAroundControl()), static_cast<QWidget*>(b.bar->historyControl())})
        EXPECT_FALSE(extra->isVisible());

    b.bar->expandButton();
    EXPECT_EQ(b.bar->state(), 2);
    EXPECT_EQ(frame(b.bar), QRect(0, 0, 700, 96));
    EXPECT_EQ(frame(b.text), QRect(0, 96, 700, 304));
    const QList<std::pair<QWidget*, QRect>> expanded = {
        {b.bar->findField(), {68, 7, 182, 49}},
        {b.bar->replaceAndFindControl(), {519, 34, 154, 22}},
        {b.bar->wrapAroundControl(), {12, 72, 92, 18}},
        {b.bar->ignoreCaseControl(), {124, 72, 86, 18}},
        {b.bar->selectedTextOnlyControl(), {230, 72, 122, 18}},
        {b.bar->historyControl(), {476, 72, 92, 17}},
        {b.bar->regexOptionsControl(), {576, 72, 116, 17}},
    };
    for (const auto& [control, rect] : expanded) {
        EXPECT_EQ(frame(control), rect) << control->metaObject()->className();
        EXPECT_TRUE(control->isVisible());
    }

    b.bar->closeBar();
    EXPECT_FALSE(b.bar->isOpen());
    EXPECT_EQ(frame(b.bar).bottom(), -1) << "just past the top edge";
    EXPECT_EQ(frame(b.text), QRect(0, 0, 700, 400));
    b.bar->action(1);
    EXPECT_EQ(frame(b.bar), QRect(0, 0, 700, 96)) << "a bar closed expanded reopens expanded";

    // The height rule of opening (and of the resize drag).
    for (auto [asked, height, state] : {std::tuple{50, 37, 0}, {60, 37, 0}, {70, 96, 2}, {120, 120, 2}, {300, 250, 2}}) {
        b.bar->closeBar();
        b.bar->resize(700, asked);
        b.bar->action(1);
        EXPECT_EQ(b.bar->height(), height) << asked;
        EXPECT_EQ(b.bar->state(), state) << asked;
        EXPECT_EQ(frame(b.text).top(), height) << asked;
    }

    // Not openable (naming, an external edit): the commands are ignored.
    b.bar->closeBar();
    b.bar->setOpenable(false);
    b.bar->action(1);
    EXPECT_FALSE(b.bar->isOpen());
}

TEST(FindBar, HistoryKeepsTheTenNewestSearchesOnce)
{
    Bar b(QStringLiteral("a b c d e f g h i j k l"));
    auto texts = [&] {
        QStringList t;
        for (const auto& [text, mode] : b.bar->historyEntries())
            t << text;
        return t;
    };
    b.type(QString());
    b.bar->findButtons(true);
    EXPECT_TRUE(texts().isEmpty()) << "an empty find string is not recorded";
    const QStringList letters = QStringLiteral("a b c d e f g h i j k").split(' ');
    for (const QString& letter : letters) {
        b.type(letter);
        b.bar->findButtons(true);
    }
    EXPECT_EQ(texts(), QStringLiteral("k j i h g f e d c b").split(' ')) << "the oldest dropped";
    EXPECT_EQ(b.bar->historyItems()->actions().size(), 13);
    b.type(QStringLiteral("e"));
    b.bar->findButtons(true);
    EXPECT_EQ(texts(), QStringLiteral("k j i h g f e d c b").split(' ')) << "a listed string keeps its place";

    // An entry of the other mode switches the mode when chosen; "Clear Menu" empties the list.
    b.regex(true);
    b.type(QStringLiteral("[j-l]"));
    b.bar->findButtons(true);
    EXPECT_EQ(b.bar->historyEntries().first(), (std::pair<QString, int>{QStringLiteral("[j-l]"), 1}));
    b.bar->historyMenu(b.bar->historyItems()->actions().at(4));  // "k", searched in plain mode
    EXPECT_FALSE(b.bar->regexMode());
    EXPECT_EQ(b.bar->findField()->text(), QStringLiteral("k"));
    EXPECT_EQ(b.bar->findField()->placeholderText(), QStringLiteral("Find"));
    b.bar->historyMenu(b.bar->historyItems()->actions().at(1));
    EXPECT_TRUE(b.bar->historyEntries().isEmpty());
}

TEST(FindBar, FieldsArePaleRedForAnInvalidExpressionAndPaleGreenOtherwise)
{
    Bar b(QStringLiteral("alpha beta"));
    auto colour = [&](QWidget* w) { return w->palette().color(QPalette::Base); };
    struct Case {
        bool regex;
        const char* find;
        QColor expected;
    };
    const Case cases[] = {
        {true, "(bet", KTFileFindView::invalidColor()},
        {true, "(bet)a", KTFileFindView::validColor()},
        {true, "zzz", KTFileFindView::validColor()},  // valid, no match: green, no beep
        {false, "(bet", Qt::white},
    };
    for (const Case& c : cases) {
        b.regex(c.regex);
        b.beeps = 0;
        b.type(QString::fromLatin1(c.find));
        EXPECT_EQ(colour(b.bar->findField()), c.expected) << c.find;
        EXPECT_EQ(colour(b.bar->replaceField()), c.expected) << c.find;
        if (c.regex)
            EXPECT_EQ(b.beeps, 0) << c.find;
    }
    b.regex(true);
    b.type(QStringLiteral("(bet)a"));
    EXPECT_EQ(b.selection(), (std::pair{6, 10}));
    EXPECT_EQ(b.bar->findField()->placeholderText(), QStringLiteral("Find Expression"));
    EXPECT_EQ(b.bar->replaceField()->placeholderText(), QStringLiteral("Replace Expression"));
}

TEST(FindBar, SearchesWrapAroundOnlyWhenAskedInBothModes)
{
    struct Case {
        bool regex;
        bool wrap;
        bool forward;
        int caret;
        std::pair<int, int> expected;  // (-1, -1): nothing found, the selection stays
    };
    // "one two one two": "one" at 0 and 8.
    const Case cases[] = {
        {false, true, true, 15, {0, 3}},   {false, false, true, 15, {-1, -1}}, {false, true, true, 4, {8, 11}},
        {false, true, false, 0, {8, 11}},  {false, false, false, 0, {-1, -1}}, {false, false, false, 12, {8, 11}},
        {true, true, true, 15, {0, 3}},    {true, false, true, 15, {-1, -1}},  {true, true, true, 4, {8, 11}},
        {true, true, false, 0, {8, 11}},   {true, false, false, 0, {-1, -1}},  {true, false, false, 12, {8, 11}},
    };
    for (const Case& c : cases) {
        Bar b(QStringLiteral("one two one two"));
        b.regex(c.regex);
        b.bar->wrapAround(c.wrap);
        b.type(QStringLiteral("one"));
        b.select(c.caret, c.caret);
        b.bar->findButtons(c.forward);
        const std::pair<int, int> expected = c.expected.first < 0 ? std::pair{c.caret, c.caret} : c.expected;
        EXPECT_EQ(b.selection(), expected) << "regex " << c.regex << " wrap " << c.wrap << " forward " << c.forward
                                           << " caret " << c.caret;
        if (!c.regex)
            EXPECT_EQ(b.beeps > 0, c.expected.first < 0);
    }
}

TEST(FindBar, ReplaceExpressionsExpandAsPerlDoesTheSameReplacement)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    if (perl.isEmpty())
        GTEST_SKIP() << "perl is not installed";
    struct Case {
        const char* subject;
        const char* pattern;
        const char* ours;
        const char* perls;  // perl code giving the replacement
    };
    const Case cases[] = {
        {"10-20 and 3-4", "(\\d+)-(\\d+)", "\\2-\\1", "\"$2-$1\""},
        {"key=value; other=thing", "(?<k>\\w+)=(?<v>\\w+)", "\\g<v>:\\g<k>", "\"$+{v}:$+{k}\""},
        {"10-20 and 3-4", "(\\d+)-(\\d+)", "\\g<2>+\\g<1>", "\"$2+$1\""},
        {"foo boo", "o+", "[\\&]", "\"[$&]\""},
        {"abcabc", "b", "(\\`)", "\"($`)\""},
        {"abcabc", "b", "(\\')", "\"($')\""},
        {"x y x", "x", "\\x{41}\\x{263A}", "\"\\x{41}\\x{263A}\""},
        {"a,b,c", ",", "\\t\\\\\\n", "\"\\t\\\\\\n\""},
        {"déjà vu", "(\\w)(\\w)", "\\2\\1", "\"$2$1\""},
    };
    for (const Case& c : cases) {
        const QString subject = QString::fromUtf8(c.subject);
        Bar b(subject);
        b.regex(true);
        b.bar->ignoreCase(false);
        KTFileFindController_Regex* regex = b.bar->regexController();
        b.type(QString::fromUtf8(c.pattern));
        regex->setReplaceString(QString::fromUtf8(c.ours));
        const std::optional<QString> ours = regex->replacedText(subject, 0, int(subject.size()));
        ASSERT_TRUE(ours.has_value()) << c.pattern;

        QProcess p;
        p.start(perl, {QStringLiteral("-CSA"), QStringLiteral("-e"),
                       QStringLiteral("my ($s, $p, $r) = @ARGV; $s =~ s/$p/$r/gee; print $s;"), subject,
                       QString::fromUtf8(c.pattern), QString::fromUtf8(c.perls)});
        ASSERT_TRUE(p.waitForFinished(-1));
        const QString expected = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(ours->toStdString(), expected.toStdString()) << c.pattern << " -> " << c.ours;

        // Replace All in the view gives the same text.
        b.bar->replaceField()->setText(QString::fromUtf8(c.ours));
        b.bar->replaceAll();
        EXPECT_EQ(b.text->toPlainText().toStdString(), expected.toStdString()) << c.pattern;
    }
}

TEST(FindBar, ReplaceAllIsOneUndoStepWithLongerReplacementsAtTheirPlaces)
{
    for (bool regex : {false, true}) {
        Bar b(QStringLiteral("a-b a-b a-b"));
        b.regex(regex);
        b.type(QStringLiteral("-"));
        b.bar->replaceField()->setText(QStringLiteral("<=>"));
        ASSERT_FALSE(b.text->document()->isUndoAvailable());
        b.bar->replaceAll();
        EXPECT_EQ(b.text->toPlainText(), QStringLiteral("a<=>b a<=>b a<=>b")) << regex;
        b.text->undo();
        EXPECT_EQ(b.text->toPlainText(), QStringLiteral("a-b a-b a-b")) << regex;
        EXPECT_FALSE(b.text->document()->isUndoAvailable()) << "one undo takes the whole Replace All back";

        // Replace swaps named groups in the selected match and selects the result; with an
        // empty selection it beeps and changes nothing.
        b.type(regex ? QStringLiteral("(?<x>a)-(?<y>b)") : QStringLiteral("a-b"));
        b.bar->replaceField()->setText(regex ? QStringLiteral("\\g<y>-\\g<x>") : QStringLiteral("b-a"));
        b.select(4, 7);
        b.bar->replaceOne();
        EXPECT_EQ(b.text->toPlainText(), QStringLiteral("a-b b-a a-b")) << regex;
        EXPECT_EQ(b.selection(), (std::pair{4, 7})) << regex;
        b.select(2, 2);
        b.beeps = 0;
        b.bar->replaceOne();
        EXPECT_EQ(b.beeps, 1);
        EXPECT_EQ(b.text->toPlainText(), QStringLiteral("a-b b-a a-b")) << regex;
    }

    // Selected Text Only: the references before and after a match see only the selection.
    Bar b(QStringLiteral("xx [ab] yy"));
    b.regex(true);
    b.bar->selectedTextOnly(true);
    b.type(QStringLiteral("a"));
    b.select(3, 7);
    b.bar->replaceField()->setText(QStringLiteral("(\\`|\\')"));
    b.bar->replaceAll();
    EXPECT_EQ(b.text->toPlainText(), QStringLiteral("xx [([|b])b] yy"));
}

// Replace All stops building its text at the bounds: 10,000 and 1,000 matches
// of "a" replaced by the 32,767 characters the field allows (on one line, and each on a line
// of its own), in both modes, leave the text as it was and say so; a replacement within the
// bounds, even in a text with a line over the line bound already, is made.
TEST(FindBar, AReplaceAllPastTheBoundsChangesNothingAndSaysSo)
{
    const QString huge(32767, QLatin1Char('z'));
    struct Case {
        QString text, find, with;
        bool refused;
    };
    const QString longLine(300'000, QLatin1Char('b'));
    const Case cases[] = {
        {QString(10'000, QLatin1Char('a')), "a", huge, true},
        {QString(1'000, QLatin1Char('a')), "a", huge, true},
        {QStringLiteral("a\n").repeated(1'000), "a", huge, true},                  // 32 M characters
        {QStringLiteral("a").repeated(300), "a", QString(1'000, QLatin1Char('c')), true},  // a 300 K line
        {QStringLiteral("a\n").repeated(300), "a", QString(1'000, QLatin1Char('c')), false},
        {longLine + "a", "a", "c", false},
        {longLine + "a", "a", "cc", true},
        // Three lines within the line bound that together pass what a screen lays out.
        {(QString(174'000, QLatin1Char('b')) + QStringLiteral("a\n")).repeated(3), "a", QString(1'000, QLatin1Char('c')), true},
    };
    // The bounds are what is tried here, not the search's time: a busy machine must not stop
    // the regular-expression search before it has met them.
    const qint64 limit = RNICURegex::timeLimitMs();
    RNICURegex::setTimeLimitMs(std::numeric_limits<qint32>::max());
    const auto restore = qScopeGuard([limit] { RNICURegex::setTimeLimitMs(limit); });
    for (bool regex : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 → %3 (%4)").arg(c.text.size()).arg(c.find).arg(c.with.size()).arg(regex).toStdString());
            if (regex && c.text.size() > KTTextLines::maxLineChars)
                continue;  // the same bound in both modes; one search through a long line is enough
            Bar b(c.text);
            b.regex(regex);
            b.type(c.find);
            b.bar->replaceField()->setText(c.with);
            b.beeps = 0;
            b.bar->replaceAll();
            if (c.refused) {
                EXPECT_EQ(b.text->toPlainText(), c.text);
                EXPECT_FALSE(b.text->document()->isUndoAvailable());
                EXPECT_EQ(b.bar->replaceField()->toolTip(), KTFileFindController_Normal::tooLargeMessage());
                EXPECT_EQ(b.bar->replaceField()->palette().color(QPalette::Base), KTFileFindView::invalidColor());
                EXPECT_EQ(b.beeps, 1);
            } else {
                ASSERT_TRUE(KTTestWait::until([&] { return !b.bar->controller()->isReplacing(); }));
                EXPECT_EQ(b.text->toPlainText(), QString(c.text).replace(c.find, c.with));
                EXPECT_TRUE(b.bar->replaceField()->toolTip().isEmpty());
            }
        }
    }
}

// A Replace that would make a line longer than the text view lays out changes nothing and says
// so on the replace field, in both modes; one within the bounds is made.
TEST(FindBar, AReplacePastTheLineBoundChangesNothingAndSaysSo)
{
    const QString text = QString(KTTextLines::maxLineChars - 100, QLatin1Char('b')) + QStringLiteral("a");
    for (bool regex : {false, true}) {
        SCOPED_TRACE(regex);
        Bar b(text);
        b.regex(regex);
        b.type(QStringLiteral("a"));
        for (const int with : {101, 100}) {
            b.select(int(text.size()) - 1, int(text.size()));
            b.bar->replaceField()->setText(QString(with, QLatin1Char('c')));
            b.beeps = 0;
            b.bar->replaceOne();
            if (with == 101) {
                EXPECT_EQ(b.text->toPlainText(), text);
                EXPECT_EQ(b.bar->replaceField()->toolTip(), KTFileFindController_Normal::tooLargeMessage());
                EXPECT_EQ(b.beeps, 1);
            } else {
                EXPECT_EQ(b.text->toPlainText().size(), KTTextLines::maxLineChars);
                EXPECT_TRUE(b.bar->replaceField()->toolTip().isEmpty());
            }
        }
    }
}

// A long Replace All goes in piece by piece, one piece per pass of the event loop, the text
// read-only meanwhile; one undo still takes it all back.
TEST(FindBar, ALongReplaceAllGoesInPiecesAsOneUndoStep)
{
    // The regular-expression search's time limit is not what is tried here: on a busy machine
    // it would stop the search and nothing would be replaced.
    const qint64 limit = RNICURegex::timeLimitMs();
    RNICURegex::setTimeLimitMs(std::numeric_limits<qint32>::max());
    const auto restore = qScopeGuard([limit] { RNICURegex::setTimeLimitMs(limit); });
    const int chunk = KTFileFindController_Normal::replaceChunkChars();
    KTFileFindController_Normal::setReplaceChunkChars(1000);
    const QString text = QStringLiteral("a-b\n").repeated(5000);
    for (bool regex : {false, true}) {
        Bar b(text);
        b.regex(regex);
        b.type(QStringLiteral("-"));
        b.bar->replaceField()->setText(QStringLiteral("<=>"));
        b.bar->replaceAll();
        EXPECT_TRUE(b.bar->controller()->isReplacing());
        EXPECT_TRUE(b.text->isReadOnly());
        // From the end back: the last lines are replaced, the first not yet.
        EXPECT_TRUE(b.text->toPlainText().startsWith("a-b\n"));
        EXPECT_TRUE(b.text->toPlainText().endsWith("a<=>b\n"));
        b.beeps = 0;
        b.bar->replaceAll();  // refused while one runs
        EXPECT_EQ(b.beeps, 1);
        if (regex)
            b.bar->finishReplacing();  // as a clean-up or a run does before it reads the text
        else
            ASSERT_TRUE(KTTestWait::until([&] { return !b.bar->controller()->isReplacing(); }));
        EXPECT_FALSE(b.bar->controller()->isReplacing());
        EXPECT_EQ(b.text->toPlainText(), QString(text).replace("-", "<=>")) << regex;
        EXPECT_FALSE(b.text->isReadOnly());
        b.text->undo();
        EXPECT_EQ(b.text->toPlainText(), text) << regex;
        EXPECT_FALSE(b.text->document()->isUndoAvailable()) << "one undo takes the whole Replace All back";
    }
    KTFileFindController_Normal::setReplaceChunkChars(chunk);
}

TEST(FindBar, LineAnchorOptionDoesWhatItsTitleSaysInEverySyntax)
{
    struct Case {
        const char* syntax;
        bool lineBoundaries;
        const char* find;
        std::pair<int, int> expected;
    };
    // "ab\ncd\n": with line boundaries "^c" and "b$" match inside the text; without, only at
    // the ends of the searched range.
    const Case cases[] = {
        {"Ruby (default)", true, "^c", {3, 4}}, {"Ruby (default)", false, "^c", {-1, -1}},
        {"Perl", true, "^c", {3, 4}},           {"Perl", false, "^c", {-1, -1}},
        {"Java", true, "b$", {1, 2}},           {"Java", false, "b$", {-1, -1}},
        {"Ruby (default)", false, "d$", {4, 5}},
    };
    for (const Case& c : cases) {
        Bar b(QStringLiteral("ab\ncd\n"));
        KTSettings::standard().setValue(QStringLiteral("KTFF Syntax Type"), QString::fromLatin1(c.syntax));
        KTSettings::standard().setValue(QStringLiteral("^ and $ Match Line Boundaries"), c.lineBoundaries);
        b.regex(true);
        b.select(0, 0);
        b.type(QString::fromLatin1(c.find));
        const std::pair<int, int> expected = c.expected.first < 0 ? std::pair{0, 0} : c.expected;
        EXPECT_EQ(b.selection(), expected) << c.syntax << " " << c.lineBoundaries << " " << c.find;
    }
}

TEST(FindBar, TheExpressionIsCompiledOncePerChangeAndARunawayOneIsStopped)
{
    Bar b(QStringLiteral("alpha beta alpha beta"));
    b.regex(true);
    KTFileFindController_Regex* regex = b.bar->regexController();
    const int start = regex->compileCount();
    b.type(QStringLiteral("al+"));
    for (int i = 0; i < 4; ++i)
        b.bar->findButtons(i % 2 == 0);
    b.bar->replaceAll();
    EXPECT_EQ(regex->compileCount(), start + 1) << "one expression, one compilation";
    b.bar->ignoreCase(false);
    b.bar->findButtons(true);
    EXPECT_EQ(regex->compileCount(), start + 2) << "a changed option compiles afresh";

    // A pattern that backtracks without end is stopped: -1, pale red, "Pattern is too complex".
    Bar runaway(QString(30000, QLatin1Char('a')) + QLatin1Char('!'));
    runaway.regex(true);
    const qint64 limit = RNICURegex::timeLimitMs();
    RNICURegex::setTimeLimitMs(200);
    runaway.type(QStringLiteral("(a|aa)+(\\1)+$"));
    RNICURegex::setTimeLimitMs(limit);
    EXPECT_EQ(runaway.bar->regexController()->lastError(), QStringLiteral("Pattern is too complex"));
    EXPECT_EQ(runaway.bar->findField()->palette().color(QPalette::Base), KTFileFindView::invalidColor());
    EXPECT_EQ(runaway.bar->findField()->toolTip(), QStringLiteral("Pattern is too complex"));
}

// The main menu's find commands reach the bar from the script text, the bar's fields and the
// bar itself; each answers whether a command would do something now. The bar and the text take
// no find keys of their own: the keys are the menu's.
TEST(FindBar, FindCommandsReachTheBarFromTheTextAndItsFields)
{
    Bar b(QStringLiteral("find me, find me"));
    KTFileFindResponder* text = b.text;
    KTFileFindResponder* findField = b.bar->findField();
    KTFileFindResponder* replaceField = b.bar->replaceField();
    KTFileFindResponder* bar = b.bar;

    b.select(0, 0);
    EXPECT_TRUE(text->validateFileFindPanelAction(1));
    for (int tag : {2, 3, 4, 0, 5})
        EXPECT_FALSE(text->validateFileFindPanelAction(tag)) << "no find string, no selection: " << tag;
    text->performFileFindPanelAction(4);
    EXPECT_FALSE(b.bar->isOpen()) << "use selection with an empty selection does nothing";
    b.text->setFocus();
    QTest::keyClick(b.text, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(b.text, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(b.bar->isOpen()) << "the text takes no find keys";

    b.select(0, 4);
    EXPECT_TRUE(text->validateFileFindPanelAction(4));
    text->performFileFindPanelAction(4);
    ASSERT_TRUE(b.bar->isOpen());
    EXPECT_EQ(b.bar->findField()->text(), QStringLiteral("find"));
    EXPECT_EQ(b.selection(), (std::pair{9, 13})) << "the field's edit searches on from the selection";
    struct Step {
        KTFileFindResponder* from;
        int tag;
        std::pair<int, int> selection;
    };
    for (const Step& step : {Step{text, 2, {0, 4}}, Step{findField, 2, {9, 13}}, Step{replaceField, 3, {0, 4}},
                             Step{bar, 3, {9, 13}}}) {
        EXPECT_TRUE(step.from->validateFileFindPanelAction(step.tag));
        step.from->performFileFindPanelAction(step.tag);
        EXPECT_EQ(b.selection(), step.selection) << step.tag;
    }
    QTest::keyClick(b.bar->findField(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(b.selection(), (std::pair{9, 13})) << "the field takes no find keys";

    // Not openable (the naming bar, an external edit): every command stands dimmed and does nothing.
    b.bar->closeBar();
    b.bar->setOpenable(false);
    for (KTFileFindResponder* from : {text, findField, replaceField, bar})
        for (int tag : {1, 2, 3, 4}) {
            EXPECT_FALSE(from->validateFileFindPanelAction(tag)) << tag;
            from->performFileFindPanelAction(tag);
        }
    EXPECT_FALSE(b.bar->isOpen());
    EXPECT_EQ(b.selection(), (std::pair{9, 13}));
}
