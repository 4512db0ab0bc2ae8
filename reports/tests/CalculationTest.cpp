// Calculations of report text through bc: the answers, the tidying of bc's output, errors,
// runaway expressions, and where the scan goes on after each answer.
#include "reports/tests/ReportTestSupport.h"

#include <QFile>
#include <QTextCursor>

namespace {

TEST(Calculation, ReportTextTable)
{
    ReportFixture f;
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"!!10/4!!", "2.5"},
        {"!!-1/4!!", "-.25"},
        {"!!1/3!!", "0.3333333333"},
        {"!!4/2!!", "2"},
        {"!!(1+2)*3!!", "9"},
        {"a !!2*3!! b", "a 6 b"},
        {"!!1+1!!!!2+2!!", "24"},           // the scan goes on right after the first answer
        {"!!2+!!", "!!2+!!"},               // bc's syntax error leaves it as written
        {"!!1/0!!", "!!1/0!!"},             // so does a runtime error
        {"!!1+\n2!!", "!!1+\n2!!"},         // a calculation does not span lines
        {"!! !!", "!! !!"},                 // nothing to calculate
        {"!!2+3", "!!2+3"},                 // incomplete
        {"!!x=5!!", "!!x=5!!"},             // an assignment prints nothing
        {"!!@@Books.:count@@+1!!", "5"},    // data formulas are replaced first
        {"!!2^200!!", "1606938044258990275541962092341162602522202993782792835301376"},  // one line
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Calculation, TidyingOfOutput)
{
    const struct {
        const char* output;
        const char* tidy;
    } cases[] = {
        {".5000000000\n", "0.5"}, {"2.5000000000\n", "2.5"}, {"-.2500000000\n", "-.25"},
        {"100.0000\n", "100"},    {"10\n", "10\n"},          {"0\n", "0\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVCalculator::tidyOutput(QString::fromUtf8(c.output)), QString::fromUtf8(c.tidy)) << c.output;
    EXPECT_TRUE(DVCalculator::performMathOperation(QString()).isNull());
}

TEST(Calculation, RunawayExpressionsGiveUpAndStay)
{
    ReportFixture f;
    const int limit = DVCalculator::timeLimit();
    DVCalculator::setTimeLimit(300);
    // Endless loop, endless output: both stay, and the evaluation returns (nothing but the limit
    // ends these).
    EXPECT_EQ(f.evaluate("!!while(1){}!! and !!while(1){print 1}!!"), "!!while(1){}!! and !!while(1){print 1}!!");
    DVCalculator::setTimeLimit(limit);
}

TEST(Calculation, MissingCalculatorLeavesCalculations)
{
    ReportFixture f;
    const QString bc = DVCalculator::program();
    DVCalculator::setProgram(f.dir.filePath("no-such-bc"));
    EXPECT_EQ(f.evaluate("!!1+1!!"), "!!1+1!!");
    DVCalculator::setProgram(bc);
}

TEST(Calculation, AnswerTakesStyleOfReplacedTextAndCallerTextStays)
{
    ReportFixture f;
    QTextDocument input;
    QTextCursor cursor(&input);
    cursor.insertText("Sum: ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("!!6*7!!", bold);
    DVReportParser parser(input, QString(), f.db.get());
    parser.parse();
    EXPECT_EQ(input.toPlainText(), "Sum: !!6*7!!");
    EXPECT_EQ(parser.output()->toPlainText(), "Sum: 42");
    QTextCursor at(parser.output());
    at.setPosition(6);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(5);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
}

// The calculator program replaced by one that notes every start in a file, then runs bc.
struct CountedCalculator {
    explicit CountedCalculator(const QTemporaryDir& dir)
        : log(dir.filePath("starts")), saved(DVCalculator::program())
    {
        const QString script = dir.filePath("bc");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("#!/bin/sh\necho >> '%1'\nexec '%2' \"$@\"\n").arg(log, saved).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DVCalculator::setProgram(script);
    }
    ~CountedCalculator() { DVCalculator::setProgram(saved); }
    int starts() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString log, saved;
};

// A report runs all its calculations, on every page of a mail merge, in one calculator process;
// each answers as if it ran alone.
TEST(Calculation, OneCalculatorProcessPerReport)
{
    ReportFixture f;
    CountedCalculator counted(f.dir);
    // Errors among them too: bc goes on with the next calculation.
    QString text = "!!2+!! !!(1+2!! !!1/0!! ", expected = text;
    for (int i = 1; i <= 40; ++i) {
        text += QStringLiteral("!!%1*3!! ").arg(i);
        expected += QStringLiteral("%1 ").arg(i * 3);
    }
    EXPECT_EQ(f.evaluate(text), expected);
    EXPECT_EQ(f.evaluate("<<Title>>: !!$CUR$*2!!;", "Books"), "Dune: 2;\fEmma: 4;\fit's: 6;\fapple: 8;");
    EXPECT_EQ(counted.starts(), 2);
}

TEST(Calculation, NothingOneCalculationDoesReachesAnother)
{
    ReportFixture f;
    // A limit the runaway below meets, with room for the quick calculations on a busy machine.
    const int limit = DVCalculator::timeLimit();
    DVCalculator::setTimeLimit(3000);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"!!x=5!! !!x+1!!", "!!x=5!! 1"},
        {"!!obase=2!! !!5!!", "!!obase=2!! 5"},
        {"!!ibase=16!! !!10!!", "!!ibase=16!! 10"},
        {"!!scale=0!! !!1/4!!", "!!scale=0!! 0.25"},
        {"!!7!! !!last!!", "7 0"},
        {"!!a[1]=5; a[1]!! !!a[1]!!", "5 0"},
        {"!!{!! !!1+1!!", "!!{!! 2"},
        {"!!\"open!! !!2+2!!", "!!\"open!! 4"},
        {"!!if (0)!! !!4+4!!", "!!if (0)!! 8"},
        {"!!quit!! !!5+5!!", "!!quit!! 10"},
        {"!!read()!! !!6+6!!", "!!read()!! 12"},
        {"!!2^9999999!! !!7+7!!", "!!2^9999999!! 14"},  // a runaway ends the process; the next starts one
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    DVCalculator::setTimeLimit(limit);
}

// A whole evaluation has a time limit: past it (or once cancelled) the rest stays as written,
// a mail merge makes no further pages, and the caller learns why.
TEST(Calculation, AReportStopsAtItsTimeLimitOrWhenCancelled)
{
    ReportFixture f;
    // A limit the runaways meet, with room for what comes before them on a busy machine.
    const int limit = DVReportParser::timeLimit();
    DVReportParser::setTimeLimit(1000);
    QTextDocument input;
    input.setPlainText("!!2^9999999!! and !!1+1!!");
    DVReportParser parser(input, QString(), f.db.get());
    parser.parse();
    EXPECT_EQ(parser.output()->toPlainText(), "!!2^9999999!! and !!1+1!!");
    EXPECT_EQ(parser.interruption(), DVReportParser::Interruption::TimeLimit);
    EXPECT_EQ(parser.interruptionMessage(), "Stopped after 1 second: the formulas not evaluated by then are left as written.");

    input.setPlainText("<<Title>> !!2^9999999!!");
    DVReportParser merge(input, "Books", f.db.get());
    merge.parse();
    EXPECT_EQ(merge.output()->toPlainText(), "Dune !!2^9999999!!");
    EXPECT_TRUE(merge.interruptionMessage().endsWith("Pages made: 1 of 4.")) << merge.interruptionMessage().toStdString();
    DVReportParser::setTimeLimit(limit);

    input.setPlainText("$HELLO$ @@Books.:count@@ !!1+1!!");
    DVReportParser cancelled(input, QString(), f.db.get());
    cancelled.setCancelCheck([] { return true; });
    cancelled.parse();
    EXPECT_EQ(cancelled.output()->toPlainText(), "$HELLO$ @@Books.:count@@ !!1+1!!");
    EXPECT_EQ(cancelled.interruption(), DVReportParser::Interruption::Cancelled);
}

}  // namespace
