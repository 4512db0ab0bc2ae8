// The row query and the navigation rules of a form data view, without a window.

#include "forms/data/DVFormDataNavigation.h"
#include "forms/data/DVFormDataQuery.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks the text and bindings of the row query, the handling of quoted id lists, and the
// arithmetic behind moving between records. These are plain functions from input to result, so
// most checks are tables of cases with no setup shared between tests. The id lists feed the
// queries: a comma list is quoted first, then used for a nested view's condition. PrintTo lets a
// failed comparison show a QString as readable text; the test library finds it by overload.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace DVFormDataQuery;

TEST(FormDataQuery, IdListsAreQuotedAndEscaped)
{
    EXPECT_EQ(inStringFromCommaIndexes("3,7,12"), "'3','7','12'");
    // A single quote inside an id is doubled, as SQL string literals require.
    EXPECT_EQ(inStringFromCommaIndexes("O'Neil"), "'O''Neil'");
    // A relationship field holding empty text lists no record but is not an empty list.
    EXPECT_EQ(inStringFromCommaIndexes(""), "''");
    EXPECT_FALSE(idListIsEmpty("''"));
    for (const char* empty : {"", "'<null>'", "'(null)'"})
        EXPECT_TRUE(idListIsEmpty(empty)) << empty;

    EXPECT_EQ(appendId("", "9"), "'9'");
    // A null placeholder counts as an empty list, so the new id replaces it instead of being
    // appended after it.
    EXPECT_EQ(appendId("'<null>'", "9"), "'9'");
    EXPECT_EQ(appendId("'3'", "9"), "'3','9'");
    // Every occurrence of the id goes, not just the first.
    EXPECT_EQ(removeId("'3','9','3'", "3"), "'9'");
    // Removing the last id gives empty text, which counts as an empty list, and not '', which
    // would be a list with one blank id.
    EXPECT_EQ(removeId("'3'", "3"), "");

    // Reading a list back reverses the quoting: the doubled quote becomes one, the comma inside
    // quotes does not split, and the blank id is kept.
    EXPECT_EQ(idsOf("'3','O''Ne,il',''"), QStringList({"3", "O'Ne,il", ""}));
    EXPECT_TRUE(idsOf("'(null)'").isEmpty());
}

TEST(FormDataQuery, SelectTextForEachKindOfView)
{
    Shape top{"People", {"id", "Name", "Photo"}, false, false, ""};
    // Ends in a space, and the expected conditions begin with another. The comparison is exact, so
    // both spaces count.
    const QString head = "SELECT `id`, `Name`, `Photo` FROM `People` ";
    struct Case {
        bool nested;
        bool open;
        QString where;
        QString expected;
    } cases[] = {
        {false, false, "`Name` = 'x'", head + "ORDER BY id"},
        {false, true, "`Name` = 'x'", head + " WHERE `Name` = 'x' ORDER BY id"},
        {false, true, "", head + "ORDER BY id"},  // open bar without a complete condition
        {true, false, "`Name` = 'x'", head + " WHERE id IN ('3','O''N') ORDER BY id"},
        {true, true, "`Name` = 'x'", head + " WHERE (`Name` = 'x') AND (id IN ('3','O''N')) ORDER BY id"},
        {true, true, "", head + " WHERE id IN ('3','O''N') ORDER BY id"},
    };
    for (const Case& c : cases) {
        Shape s = top;
        s.nested = c.nested;
        s.filterOpen = c.open;
        // Only a nested view is restricted to a list of ids.
        s.inString = c.nested ? inStringFromCommaIndexes("3,O'N") : QString();
        EXPECT_EQ(selectText(s, c.where), c.expected) << c.nested << c.open << c.where.toStdString();
    }
    Shape none{"Empty", {}, false, false, ""};
    // Without known columns the query falls back to selecting all of them.
    EXPECT_EQ(selectText(none, ""), "SELECT * FROM `Empty` ORDER BY id");
}

TEST(FormDataQuery, BoundSelectBindsOperandsAndIds)
{
    const DVWhereClause where{"`Name` = ?", {QStringLiteral("x'); DROP TABLE People; --")}};
    Shape s{"Peo`ple", {"id"}, true, true, "'3','4'"};
    const Bound b = boundSelect(s, "`id`", where);
    // The operand and the ids stay out of the SQL text. The ids travel as one JSON array in a
    // single parameter, however many there are, and a backtick in the table name is doubled.
    EXPECT_EQ(b.sql, "SELECT `id` FROM `Peo``ple` WHERE (`Name` = ?) AND (`id` IN (SELECT value FROM json_each(?))) "
                     "ORDER BY `id`");
    ASSERT_EQ(b.bindings.size(), 2);
    // Bindings follow the order of the question marks: filter operands first, then the ids.
    EXPECT_EQ(b.bindings[0].toString(), "x'); DROP TABLE People; --");
    EXPECT_EQ(b.bindings[1].toString(), "[\"3\",\"4\"]");

    s.filterOpen = false;
    // With the filter closed its operand is dropped as well, leaving only the id array.
    EXPECT_EQ(boundSelect(s, "`id`", where).bindings.size(), 1);
    s.nested = false;
    EXPECT_EQ(boundSelect(s, "`id`", where).sql, "SELECT `id` FROM `Peo``ple` ORDER BY `id`");
}

TEST(FormDataNavigation, MovesNeverWrap)
{
    using M = DVFormDataNavigation::Move;
    // A selected value of -1 means no row is selected. First and Last then still work if there are
    // rows, but Next and Previous have no starting point and give no target.
    struct Case {
        M move;
        int rows, selected;
        std::optional<int> expected;
    } cases[] = {
        {M::First, 0, -1, std::nullopt}, {M::Previous, 0, -1, std::nullopt},
        {M::Next, 0, -1, std::nullopt},  {M::Last, 0, -1, std::nullopt},
        {M::First, 3, -1, 0},            {M::Last, 3, -1, 2},
        {M::Next, 3, -1, std::nullopt},  {M::Previous, 3, -1, std::nullopt},
        {M::Next, 3, 0, 1},              {M::Next, 3, 2, std::nullopt},
        {M::Previous, 3, 0, std::nullopt}, {M::Previous, 3, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVFormDataNavigation::target(c.move, c.rows, c.selected), c.expected)
            << int(c.move) << " rows " << c.rows << " selected " << c.selected;
}

TEST(FormDataNavigation, TypedRowNumbers)
{
    // Typed numbers count from 1 and results from 0, so "3" of 3 rows gives 2. Leading spaces, a
    // plus sign and trailing letters are tolerated; zero, negatives, numbers past the last row and
    // ones too large for an int give nothing.
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"1", 0}, {"3", 2}, {" 2", 1}, {"2abc", 1}, {"+2", 1},
        {"0", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"4", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVFormDataNavigation::typedRow(c.text, 3), c.expected) << c.text;
    EXPECT_EQ(DVFormDataNavigation::typedRow("1", 0), std::nullopt);
    // The way back from index to display: index 1 shows as "2", and no selection or no rows shows
    // as empty text.
    EXPECT_EQ(DVFormDataNavigation::rowText(3, 1), "2");
    EXPECT_EQ(DVFormDataNavigation::rowText(3, -1), "");
    EXPECT_EQ(DVFormDataNavigation::rowText(0, 0), "");
}
