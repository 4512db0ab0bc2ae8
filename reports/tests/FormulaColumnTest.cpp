// Column functions: statistics (expected values computed once with Python's statistics
// module), lists, numbering, Roman numerals, distinct, slices, sorting and filters.
#include "reports/tests/ReportTestSupport.h"

#include "reports/language/KTColumn.h"

#include <cmath>

namespace {

// Each case stores its values in a table of their own, evaluates one column function as a report
// formula, reads the printed answer back as a number and compares it with the value from Python.
// Several spellings of one statistic appear among the cases, such as average and mean, or rms,
// quadraticMean and rootMeanSquare, and both population and sample deviations are covered.
TEST(FormulaColumn, StatisticsAgreeWithPython)
{
    const QStringList a{"1", "2", "3", "4"};
    // The mean is 40/8 = 5 and the squared deviations add up to 32, so the population deviation is
    // sqrt(32/8) = 2, while the sample deviation divides by 7 and gives about 2.138.
    const QStringList b{"2", "4", "4", "4", "5", "5", "7", "9"};
    // The mean is 5 and the squared deviations add up to 12, so the sample deviation is sqrt(12/3)
    // = 2. The harmonic mean is 4/(3/4 + 1/8), about 4.571.
    const QStringList c{"4", "4", "4", "8"};
    // Out of order on purpose: the median has to sort first. The middle value as stored is 1, the
    // middle value in order is 3.
    const QStringList d{"5", "1", "3"};
    // Fractions and a negative number: the midrange is (-1.25 + 10)/2 = 4.375, and the sum 18.35
    // over five values gives the mean 3.67.
    const QStringList e{"2.5", "-1.25", "10", "0.1", "7"};
    const struct {
        QStringList values;
        const char* function;
        double expected;  // from statistics.mean, median, pstdev, stdev, geometric_mean, harmonic_mean
    } cases[] = {
        {a, "mean", 2.5},
        {a, "median", 2.5},
        {a, "stdDevPop", 1.118033988749895},
        {a, "sampleStandardDeviation", 1.2909944487358056},
        {a, "geomean", 2.2133638394006434},
        {a, "harmonicMean", 1.92},
        {a, "rms", 2.7386127875258306},
        {a, "total", 10},
        {a, "midRange", 2.5},
        {a, "range", 3},
        {a, "max", 4},
        {a, "min", 1},
        {b, "average", 5},
        {b, "median", 4.5},
        {b, "populationStandardDeviation", 2.0},
        {b, "stdDevSamp", 2.138089935299395},
        {b, "geometricMean", 4.603215596046737},
        {b, "harmonicMean", 4.2017507294706125},
        {c, "stdDevSamp", 2.0},
        {c, "avg(Harmonic Mean)", 4.571428571428571},
        {d, "median", 3},
        {d, "avg(GEOMETRIC)", 2.4662120743304703},
        {d, "stdDevPop", 1.632993161855452},
        {e, "mean", 3.67},
        {e, "median", 2.5},
        {e, "stdDevPop", 4.230319136897357},
        {e, "stdDevSamp", 4.729640578310365},
        {e, "sum", 18.35},
        {e, "quadraticMean", 5.60040177130177},
        {e, "average(midrange)", 4.375},
        {{"1", "7"}, "rootMeanSquare", 5},
        {{"2", "8"}, "geomean", 4},
        {{"2", "8"}, "harmonicMean", 3.2},
        {{"abc", "", "5"}, "average", 1.6666666666666667},  // text counts as 0
        {{"abc", "", "5"}, "total", 5},
    };
    ReportFixture f;
    int n = 0;
    for (const auto& t : cases) {
        // The counter rises with each case, so one fixture serves them all without two cases
        // asking for the same table.
        const QString table = f.numbers(t.values, ++n);
        const QString out = f.evaluate(QStringLiteral("@@%1.V.:%2@@").arg(table, QString::fromUtf8(t.function)));
        bool ok = false;
        const double got = out.toDouble(&ok);
        ASSERT_TRUE(ok) << t.function << " over " << t.values.join(",").toStdString() << " gave " << out.toStdString();
        // The tolerance is relative above 1 and fixed at 1e-13 below it, which leaves room for the
        // rounding of the printed digits: for 18.35 it is 1.835e-12.
        EXPECT_NEAR(got, t.expected, 1e-13 * std::max(1.0, std::fabs(t.expected)))
            << t.function << " over " << t.values.join(",").toStdString();
    }
}

// Compares the exact text rather than a number: the product prints six decimals, and over an empty
// column count and total give 0 and product gives 1, while average, max, first and last leave the
// formula as written. The square brackets in some formulas show that an empty result was put in
// place of the formula.
TEST(FormulaColumn, PrintedResults)
{
    const struct {
        QStringList values;
        const char* formula;
        const char* expected;
    } cases[] = {
        {{"1", "2", "3", "4"}, "@@N.V.:product@@", "24.000000"},
        {{"1", "2", "3", "4"}, "@@N.V.:count@@", "4"},
        {{"1", "2", "3", "4"}, "@@N.V.:total@@", "10"},
        {{"abc", "", "5"}, "@@N.V.:average@@", "1.666666666666667"},
        {{"3", "1", "3", "2"}, "@@N.V.:mode@@", "3"},  // the stored text: the number's decimal text
        {{}, "[@@N.V.:mode@@]", "[]"},
        {{}, "@@N.V.:count@@", "0"},
        {{}, "@@N.V.:total@@", "0"},
        {{}, "@@N.V.:product@@", "1.000000"},
        {{}, "@@N.V.:stdDevPop@@", "0"},
        {{}, "[@@N.V.:list@@]", "[]"},
        {{}, "@@N.V.:list(bullets)@@", "\u2022 "},
        {{}, "@@N.V.:average@@", "@@N.V.:average@@"},  // no mean of nothing
        {{}, "@@N.V.:max@@", "@@N.V.:max@@"},
        {{}, "@@N.V.:first@@", "@@N.V.:first@@"},
        {{}, "@@N.V.:last@@", "@@N.V.:last@@"},
        {{"2", "0"}, "@@N.V.:harmonicMean@@", "@@N.V.:harmonicMean@@"},
        {{"1", "2"}, "@@N.V.:average(nonsense)@@", "@@N.V.:average(nonsense)@@"},
        {{"1", "2"}, "@@N.V.:max(3)@@", "@@N.V.:max(3)@@"},
        {{"1e20", "1"}, "@@N.V.:max@@", "1e+20"},
    };
    ReportFixture f;
    int n = 0;
    for (const auto& t : cases) {
        const QString table = f.numbers(t.values, ++n);
        QString formula = QString::fromUtf8(t.formula);
        // N stands for the table of the case, whose name is known only once it has been made.
        formula.replace("@@N.", "@@" + table + ".");
        QString expected = QString::fromUtf8(t.expected);
        // The expected text needs the same name, because a formula that is left alone comes back
        // with its table in it.
        expected.replace("@@N.", "@@" + table + ".");
        EXPECT_EQ(f.evaluate(formula), expected) << t.formula;
    }
}

// The loop uses each formula as its own expected result, which is how an unevaluated formula
// shows.
TEST(FormulaColumn, StatisticsNeedNumberColumns)
{
    ReportFixture f;
    // A text column gives no statistics; a date column gives its largest stored seconds.
    for (const char* formula : {"@@Books.Title.:total@@", "@@Books.Title.:max@@", "@@Books.InStock.:mean@@",
                                "@@Books.Published.:total@@"})
        EXPECT_EQ(f.evaluate(formula), formula);
    // A date column does have a maximum, though no total. The check is that the formula was
    // replaced, whatever the seconds are.
    EXPECT_NE(f.evaluate("@@Books.Published.:max@@"), "@@Books.Published.:max@@");
}

// Styles and numerals are first checked directly on KTColumn, then through formulas. Style names
// match in any case, separators stand between items with none after the last, and an unknown style
// gives the comma list.
TEST(FormulaColumn, ListsNumberingAndRomanNumerals)
{
    const QStringList three{"a", "b", "c"};
    const struct {
        QStringList items;
        const char* style;
        const char* expected;
    } lists[] = {
        {three, "Comma", "a, b, c"},
        {three, "SEMICOLON", "a;\nb;\nc"},
        {three, "plain", "a\nb\nc"},
        {three, "newline", "a\nb\nc"},
        {three, "bullets", "\u2022 a\n\u2022 b\n\u2022 c"},
        {three, "asterisks", "* a\n* b\n* c"},
        {{"a", "b"}, "Numbered", "1. a\n2. b"},
        {{"a"}, "numbers", "1. a"},
        {three, "roman", "I. a\nII. b\nIII. c"},
        {three, "overkill", "Indeed, this is complete overkill."},
        {three, "anything", "a, b, c"},
    };
    for (const auto& l : lists)
        EXPECT_EQ(KTColumn::listInStyle(l.items, QString::fromUtf8(l.style)), QString::fromUtf8(l.expected)) << l.style;

    // 1994 is M + CM + XC + IV, that is 1000 + 900 + 90 + 4. Numbers outside 1 to 3999 come back
    // in decimal digits.
    const struct {
        int number;
        const char* numeral;
    } numerals[] = {{1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {12, "XII"}, {4, "IV"}, {4000, "4000"}, {0, "0"}, {-3, "-3"}};
    for (const auto& n : numerals)
        EXPECT_EQ(KTColumn::createNumeral(n.number), QString::fromUtf8(n.numeral)) << n.number;

    ReportFixture f;
    EXPECT_EQ(f.evaluate("@@Books.Title.:list(num)@@"), "1. Dune\n2. Emma\n3. it's\n4. apple");
    // The numeral comes from the argument; the titles in the column play no part, and there is one
    // answer, not one for each row.
    EXPECT_EQ(f.evaluate("@@Books.Title.:romanNumeral(1994)@@"), "MCMXCIV");
    EXPECT_EQ(f.evaluate("@@Books.Title.:romanNumeral(x)@@"), "0");
}

// With a count, first and last give a column that further functions can follow; without one they
// give a single value. A count beyond the four rows gives them all, and zero or less gives none.
// Row numbers start at 1, so 2 is Emma and 5 is past the end.
TEST(FormulaColumn, SlicesSortingAndDistinct)
{
    ReportFixture f;
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"@@Books.Title.:first(10).:list@@", "Dune, Emma, it's, apple"},
        {"@@Books.Title.:last(2).:list@@", "it's, apple"},
        {"@@Books.Title.:first(0).:count@@", "0"},
        {"@@Books.Title.:first(-2).:count@@", "0"},
        {"@@Books.Title.:first(1, 2)@@", "@@Books.Title.:first(1, 2)@@"},
        {"@@Books.Title.:sort.:list@@", "Dune, Emma, apple, it's"},  // capitals first
        {"@@Books.Title.:descending.:list@@", "it's, apple, Emma, Dune"},
        {"@@Books.Price.:asc.:list@@", ", 4, 9.5, 12"},          // empty cells first
        {"@@Books.Title.:first@@", "Dune"},
        {"@@Books.Title.:last@@", "apple"},
        {"@@Books.Title.2@@", "Emma"},
        {"@@Books.Title.5@@", "@@Books.Title.5@@"},
        {"@@Books.Title.Price@@", "@@Books.Title.Price@@"},           // a column has no columns
        {"@@Books.Title.:table@@", "Books"},
        {"@@Books.Title.:tablename@@", "Books"},
        {"@@Books.Title.:grid.:count@@", "4"},
        {"@@Books.3.Author.Books.:count@@", "4"},                     // both authors' lists
        {"@@Books.3.Author.Books.Title.:distinct.:count@@", "3"},
        {"@@Books.3.Author.Books.:distinct@@", "@@Books.3.Author.Books.:distinct@@"},  // a grid function? no
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected)) << c.formula;
}

// A filter gives rows, so a formula goes on with a column or a count. Ending at the filter gives
// "No results" when nothing matches, but stays as written when a row does. Text filters on a
// number column, and number comparisons on a text column, stay as written too.
TEST(FormulaColumn, Filters)
{
    ReportFixture f;
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"@@Books.Title.:equalTo(it's).Price@@", "12"},   // the quote reaches SQL safely
        {"@@Books.Title.:equalTo(zzz)@@", "No results"},
        {"@@Books.Title.:equalTo(Dune)@@", "@@Books.Title.:equalTo(Dune)@@"},  // a row is no text
        {"@@Books.Title.:isNotEqualTo(Dune).:count@@", "3"},
        {"@@Books.Title.:startsWith(e).Title@@", "Emma"},     // LIKE ignores case
        {"@@Books.Title.:endsWith(LE).Title@@", "apple"},
        {"@@Books.Title.:endsWith(e).:count@@", "2"},
        {"@@Books.Title.:contains(u).Title@@", "Dune"},
        {"@@Books.Title.:caseInsensitiveEqualTo(DUNE).id@@", "1"},
        {"@@Books.Title.:contains(%).:count@@", "4"},          // "%" keeps its LIKE meaning
        {"@@Books.Title.:equalTo(Du, ne).Title@@", "Dune"},    // several pieces are joined
        {"@@Books.Price.:greaterThan(5).:count@@", "2"},
        {"@@Books.Price.:lessThanOrEqualTo(9.5)@@", "@@Books.Price.:lessThanOrEqualTo(9.5)@@"},  // no "." in a part
        {"@@Books.Price.:greaterThanOrEqualTo(12).Title@@", "it's"},
        {"@@Books.Price.:lessThan(5).Title@@", "Emma"},
        {"@@Books.Title.:greaterThan(5)@@", "@@Books.Title.:greaterThan(5)@@"},
        {"@@Books.Price.:startsWith(1)@@", "@@Books.Price.:startsWith(1)@@"},
        {"@@Books.InStock.:isYes.:count@@", "2"},
        {"@@Books.InStock.:isNo.:count@@", "2"},
        {"@@Books.Title.:isYes@@", "@@Books.Title.:isYes@@"},
        {"@@Books.Title.:equalTo(x' OR 'a'='a)@@", "No results"},
    };
    // In the last case the quotes belong to the value looked for: had they ended the SQL text, the
    // condition would hold for every row and the answer would not be "No results".
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected)) << c.formula;
}

// isYes and isNo take a Yes/No field's rows as the filter bar and saved queries do, by what the
// check box shows: an empty cell (the empty text, NULL) is a no, and every row is one or the other.
TEST(FormulaColumn, IsYesAndIsNoSplitTheRowsAsTheirBoxesShow)
{
    ReportFixture f;
    f.addTable("Flags", {{"Done", "Yes/No"}});
    // Seven rows, among them NULL, which in SQL satisfies neither a comparison nor its opposite.
    // The two counts below must add up to 7, so no row is lost or counted twice.
    f.run("INSERT INTO `Flags` (`Done`) VALUES (1),(0),(''),(NULL),('yes'),(2),('0')");
    EXPECT_EQ(f.evaluate("@@Flags.Done.:isYes.:count@@"), "2");
    EXPECT_EQ(f.evaluate("@@Flags.Done.:isNo.:count@@"), "5");
}

}  // namespace

namespace {

// The values 1 to 1201 add up to 1201 * 1202 / 2 = 721801, and their odd number makes the median
// one stored value, 601.
TEST(FormulaColumn, ManyRowsReadInBatches)
{
    ReportFixture f;
    f.addTable("Many", {{"V", "Number"}});
    f.db->beginTransaction();
    // The stored order is the reverse of the sorted one, so a missing sort shows: row 600 as
    // stored holds 602, but 600 after sorting, and the last value as stored is 1.
    for (int i = 1201; i >= 1; --i)  // stored in descending order
        f.db->executeQuery("INSERT INTO `Many` (`V`) VALUES (?)", {i});
    f.db->commit();
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"@@Many.V.:total@@", "721801"},
        {"@@Many.V.:median@@", "601"},
        {"@@Many.V.:sort.:first@@", "1"},
        {"@@Many.V.:sort.:last(2).:list@@", "1200, 1201"},
        {"@@Many.V.:last@@", "1"},
        {"@@Many.:sort(V).600.V@@", "600"},
        {"@@Many.V.:greaterThan(1199).:count@@", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected)) << c.formula;
}

}  // namespace
