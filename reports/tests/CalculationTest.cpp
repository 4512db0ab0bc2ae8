// Calculations of report text through bc: the answers, the tidying of bc's output, errors,
// runaway expressions, and where the scan goes on after each answer.
#include "reports/tests/ReportTestSupport.h"

#include <QElapsedTimer>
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
    QElapsedTimer clock;
    clock.start();
    // Endless loop, endless output: both stay, and the evaluation returns promptly.
    EXPECT_EQ(f.evaluate("!!while(1){}!! and !!while(1){print 1}!!"), "!!while(1){}!! and !!while(1){print 1}!!");
    EXPECT_LT(clock.elapsed(), 3000);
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

}  // namespace
