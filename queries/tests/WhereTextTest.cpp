// The WHERE text of saved queries: each fragment by datatype and operator, the joining of
// complete and incomplete conditions, and the bound form run through SQLite on a small table,
// compared with the same filter computed here from the rows themselves.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "shell/bars/DVQueryFilterView.h"
#include "core/data/KTSavedQuery.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A condition stores the whole operator label, sign included, so these must match the expected
// labels character for character. The escapes keep the result independent of the encoding the
// source is read in.
const QString kNe = QString::fromUtf16(u"\u2260 not equal to");
const QString kGe = QString::fromUtf16(u"\u2265 greater than or equal to");
const QString kLe = QString::fromUtf16(u"\u2264 less than or equal to");

// Builds one stored condition. Without an operand the key is left out, which differs from an empty
// operand: "is equal to" with no operand is incomplete and adds nothing, while with "" it is
// complete and looks for empty cells. The Yes/No operators are complete without one.
KTDict condition(const QString& field, const QString& datatype, const QString& op, const QVariant& operand = {},
                 const QString& table = QStringLiteral("Customers"))
{
    KTDict c{{"Type", "Parameters"}, {"Table", table}, {"Field", field}, {"Datatype", datatype}, {"Compare Op", op}};
    if (operand.isValid())
        c.set("Operand", operand);
    return c;
}

// A null joiner leaves "Parameter Boolean" out, so a query stored without that key can be tested
// as well. An empty but non-null string would still be written.
KTDict query(const QList<KTDict>& conditions, const QString& joiner = QStringLiteral("ALL"))
{
    KTList list = KTList::make();
    for (const KTDict& c : conditions)
        list.append(c);
    KTDict q{{"Parameters", list}};
    if (!joiner.isNull())
        q.set("Parameter Boolean", joiner);
    return q;
}

// Dates are stored as seconds since the start of 2001 in UTC, so reference(86400) is 2 January
// 2001 and must appear as 86400 in the SQL. A local time here would shift the numbers with the
// machine's time zone.
QDateTime reference(qint64 seconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

}  // namespace

// Calls sqlCondition() directly with a column that is already quoted, so neither names nor joining
// play a part, and the guards against empty cells that the full WHERE text adds do not appear.
TEST(WhereText, FragmentByDatatypeAndOperator)
{
    // Quotes in an operand are doubled, so a'b becomes 'a''b', while % is passed through and keeps
    // its LIKE meaning: "50%" with "contains" gives '%50%%'. A list is joined with a comma and a
    // space, as its cell is stored. An operator that Text, Number, Yes/No or List does not have
    // gives the comparison with ''.
    struct Case {
        const char* datatype;
        QString op;
        QVariant operand;
        const char* condition;
    } cases[] = {
        {"Text", "is equal to", "a'b", "`F` ='a''b'"},
        {"Text", "is not equal to", "x", "`F` <>'x'"},
        {"Options", "is case insensitive equal to", "Red", "`F` LIKE'Red'"},
        {"Text", "contains", "O'Neil", "`F` LIKE'%O''Neil%'"},
        {"Text", "contains", "50%", "`F` LIKE'%50%%'"},
        {"File Path", "starts with", "/tmp", "`F` LIKE'/tmp%'"},
        {"Text", "ends with", ".png", "`F` LIKE'%.png'"},
        {"Text", "is equal to", "", "`F` =''"},
        {"Text", "> greater than", "3", "`F` =''"},
        {"Number", "= equal to", "7", "`F` ='7'"},
        {"Number", kNe, "7", "`F` <>'7'"},
        {"Number", "< less than", "7", "`F` <'7'"},
        {"Primary Key", "> greater than", "7", "`F` >'7'"},
        {"Number", kLe, "7", "`F` <='7'"},
        {"Number", kGe, "10", "`F` >='10'"},
        {"Number", "contains", "1", "`F` =''"},
        {"Date", "is before", reference(300000000), "`F` <'300000000'"},
        {"Date", "is after or equal to", reference(86400), "`F` >='86400'"},
        {"Date", "contains", reference(1), "`F` "},
        {"Yes/No", "is yes", QVariant(), "LOWER(TRIM(`F`,char(32,9,10,11,12,13))) IN ('1','yes','true')"},
        {"Yes/No", "is no", QVariant(), "IFNULL(LOWER(TRIM(`F`,char(32,9,10,11,12,13))),'') NOT IN ('1','yes','true')"},
        {"Yes/No", "is maybe", QVariant(), "`F` =''"},
        {"List", "is equal to", QStringList{"a", "b"}, "`F` ='a, b'"},
        {"List", "is case insensitive equal to", "x", "`F` LIKE'x'"},
        {"List", "contains", "x", "`F` =''"},
        {"Image", "is equal to", "x", "`F` =''"},
        {"Relationship", "is equal to", "1", "`F` =''"},
        {"Nonsense", "is equal to", "1", "`F` =''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqlCondition("`F`", c.op, c.operand, c.datatype), QString::fromUtf8(c.condition))
            << c.datatype << " " << c.op.toStdString();
}

// No database is passed, so the names are not looked up in any design and the texts depend on the
// conditions alone.
TEST(WhereText, JoinsOnlyCompleteConditions)
{
    // Expected as `Age` >'30' AND `Age` <>'' in brackets. SQLite ranks text above numbers, so an
    // empty text would otherwise count as greater than 30; the brackets keep the pair together
    // when it is joined with OR.
    const KTDict age = condition("Age", "Number", "> greater than", "30");
    const KTDict active = condition("Active", "Yes/No", "is yes");
    // A row in which only the field has been chosen: no datatype, no operator, no operand.
    const KTDict incomplete{{"Type", "Parameters"}, {"Table", "Customers"}, {"Field", "Name"}};
    // Has everything but the operand, which a text operator needs, so it is left out like the one
    // above.
    const KTDict noOperand = condition("Name", "Text", "is equal to");
    // The Yes/No condition's own text is the fragment test's.
    const QString yes = yesNoCondition("`Customers`.`Active`", true);
    // A query without a condition list and one with an empty list both give an empty text, which
    // restricts nothing. Only the exact joiner "any" gives OR; "ALL", "all", "ANY" and no joiner
    // at all give AND. A condition that is left out takes its joiner with it, wherever it stands.
    // "= equal to" with 1 has no guard, since an empty cell cannot equal 1.
    struct Case {
        KTDict query;
        QString text;
    } cases[] = {
        {KTDict{{"Parameter Boolean", "any"}}, ""},
        {query({}), ""},
        {query({age, active}), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND " + yes},
        {query({age, active}, "any"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') OR " + yes},
        {query({age, active}, "all"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND " + yes},
        {query({age, active}, "ANY"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND " + yes},
        {query({age, active}, QString()), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND " + yes},
        {query({age, incomplete, active}), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND " + yes},
        {query({age, active, incomplete}, "any"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') OR " + yes},
        {query({age, incomplete, noOperand}, "any"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'')"},
        {query({incomplete, age}), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'')"},
        // Names of any characters reach the SQL text only quoted, whole: they name a column, never
        // change the statement.
        {query({condition("Age`; DROP TABLE x; --", "Number", "= equal to", "1"), active}),
         "`Customers`.`Age``; DROP TABLE x; --` ='1' AND " + yes},
        {query({condition("Age`; DROP TABLE x; --", "Number", "= equal to", "1"), active}, "any"),
         "`Customers`.`Age``; DROP TABLE x; --` ='1' OR " + yes},
        {query({condition("Age", "Number", "= equal to", "1", "Cust'omers")}), "`Cust'omers`.`Age` ='1'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(c.query), c.text) << c.text.toStdString();
}

// The same conditions run through SQLite against a table with one row per interesting value,
// both as text and bound, must select exactly the rows that the filter written here selects.
class WhereOnTable : public ::testing::Test {
protected:
    // The values of one database row, kept on the C++ side so that a filter can be computed
    // without SQL. The row at index i of the list has the id i + 1 in the table. Photo has no
    // member here because no value is stored for it.
    struct Row {
        QString name;
        double age;
        bool active;
        qint64 joined;  // seconds since 2001
        // Held as the joined text of the cell, such as "red, blue", not as a list.
        QString tags;
        QString kind;
    };

    // A failed ASSERT here makes googletest skip the test's body but still run TearDown(), so the
    // document is detached from the database in either case.
    void SetUp() override
    {
        db = std::make_unique<KTDatabase>(dir.filePath("MainDatabase"));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        ASSERT_TRUE(db->open());
        KTList fields = KTList::make();
        // Split at the first colon into name and type. The eight fields also give the count of
        // displays that the filter bar test expects.
        const QStringList spec{"id:Primary Key", "Name:Text", "Age:Number", "Active:Yes/No", "Joined:Date",
                               "Tags:List", "Kind:Options", "Photo:Image"};
        for (const QString& f : spec)
            fields.append(KTDict{{"Name", f.section(':', 0, 0)}, {"Type", f.section(':', 1)}});
        const KTDict design{{"Name", "Customers"}, {"Fields", fields}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        // The table exists in SQLite by now; the design must also be in the document, because
        // conditions on names that no design holds match no record.
        doc.tables().append(design);
        // Values are picked to lie on and next to the operands used: 300000000 has neighbours one
        // second before and after, ages 10 and 9.5 surround "less than 10", Gold and gold differ
        // only in case, and one name holds a quote, another a percent sign. Changing or reordering
        // rows changes the ids written out in the tests below.
        rows = {
            {"Ann", 30, true, 100, "red, blue", "Gold"},
            {"O'Neil", 31, false, 300000000, "blue", "gold"},
            {"bob", 10, true, 299999999, "", "Silver"},
            {"Bobby 50%", 55, false, 300000001, "red", "Gold"},
            {"Zed", 9.5, true, 86400, "green, red", "Bronze"},
        };
        // Inserted in list order into an empty table, which gives the ids 1 to 5 that the tests
        // count on.
        for (const Row& r : rows)
            db->executeQuery("INSERT INTO Customers (Name, Age, Active, Joined, Tags, Kind) VALUES (?, ?, ?, ?, ?, ?)",
                             {r.name, r.age, r.active ? 1 : 0, double(r.joined), r.tags, r.kind});
    }
    // Members are destroyed in reverse order, so the database goes before the document. Without
    // this the document would be left with a pointer to a destroyed database.
    void TearDown() override { doc.setDatabase(nullptr); }

    // Returns the ids in ascending order, so a plain list comparison is enough. An empty WHERE
    // text leaves the clause out and selects the whole table. A statement that fails is reported
    // with its SQL and gives an empty list.
    QList<qint64> idsWhere(const QString& where, const QVariantList& bindings = {})
    {
        QList<qint64> ids;
        const QString sql = "SELECT id FROM `Customers`" + (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY id";
        DBCursorRef cursor = db->executeQuery(sql, bindings);
        EXPECT_TRUE(cursor) << sql.toStdString() << " " << db->lastError().toStdString();
        // The cursor is tested again because EXPECT_TRUE does not stop the function after a failed
        // query.
        for (int i = 0; cursor && i < cursor->rowCount(); ++i)
            ids << cursor->rowAtIndex(i).stringAt(0).toLongLong();
        return ids;
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QList<Row> rows;
};

// The expected ids come from C++ predicates that share no code with the SQL builder, so a wrong
// operator cannot make both sides agree.
TEST_F(WhereOnTable, SelectsTheRowsOfAnIndependentFilter)
{
    using Pred = std::function<bool(const Row&)>;
    // SQLite's LIKE ignores the case of ASCII letters, so the predicates for the LIKE operators
    // compare without case, while "is equal to" stays exact.
    const auto like = [](const QString& s, const QString& t) { return s.compare(t, Qt::CaseInsensitive) == 0; };
    // For example, "greater than 30" keeps O'Neil at 31 and Bobby at 55, ids 2 and 4, and leaves
    // Ann at exactly 30 out. Joined by "any" with "is yes" it also takes Ann, bob and Zed, so the
    // five rows are all selected. An empty condition restricts nothing, whereas the one stored
    // with the keys "Operator" and "Value" matches no row; the two must not be confused.
    struct Case {
        QList<KTDict> conditions;
        QString joiner;
        Pred keep;
    } cases[] = {
        {{condition("Name", "Text", "is equal to", "O'Neil")}, "ALL", [](const Row& r) { return r.name == "O'Neil"; }},
        {{condition("Name", "Text", "is not equal to", "Ann")}, "ALL", [](const Row& r) { return r.name != "Ann"; }},
        {{condition("Name", "Text", "is case insensitive equal to", "BOB")}, "ALL", [&](const Row& r) { return like(r.name, "bob"); }},
        {{condition("Name", "Text", "contains", "o")}, "ALL", [](const Row& r) { return r.name.contains('o', Qt::CaseInsensitive); }},
        {{condition("Name", "Text", "starts with", "bob")}, "ALL", [](const Row& r) { return r.name.startsWith("bob", Qt::CaseInsensitive); }},
        {{condition("Name", "Text", "ends with", "%")}, "ALL", [](const Row&) { return true; }},  // "%" is a wildcard
        {{condition("Kind", "Options", "is equal to", "Gold")}, "ALL", [](const Row& r) { return r.kind == "Gold"; }},
        {{condition("Age", "Number", "> greater than", "30")}, "ALL", [](const Row& r) { return r.age > 30; }},
        {{condition("Age", "Number", kGe, "30")}, "ALL", [](const Row& r) { return r.age >= 30; }},
        {{condition("Age", "Number", "< less than", "10")}, "ALL", [](const Row& r) { return r.age < 10; }},
        {{condition("Age", "Number", kNe, "9.5")}, "ALL", [](const Row& r) { return r.age != 9.5; }},
        {{condition("id", "Primary Key", kLe, "2")}, "ALL", [](const Row& r) { return r.name == "Ann" || r.name == "O'Neil"; }},
        {{condition("Active", "Yes/No", "is yes")}, "ALL", [](const Row& r) { return r.active; }},
        {{condition("Active", "Yes/No", "is no")}, "ALL", [](const Row& r) { return !r.active; }},
        {{condition("Joined", "Date", "is before", reference(300000000))}, "ALL", [](const Row& r) { return r.joined < 300000000; }},
        {{condition("Joined", "Date", "is after", reference(300000000))}, "ALL", [](const Row& r) { return r.joined > 300000000; }},
        {{condition("Joined", "Date", "is equal to", reference(86400))}, "ALL", [](const Row& r) { return r.joined == 86400; }},
        {{condition("Tags", "List", "is equal to", QStringList{"red", "blue"})}, "ALL", [](const Row& r) { return r.tags == "red, blue"; }},
        {{condition("Tags", "List", "is not equal to", QStringList{"blue"})}, "ALL", [](const Row& r) { return r.tags != "blue"; }},
        // An operator no menu has for the type matches no row: alone, with all, and with any.
        {{condition("Photo", "Image", "is equal to", "x")}, "ALL", [](const Row&) { return false; }},
        {{condition("Active", "Yes/No", "is"), condition("Active", "Yes/No", "is yes")}, "ALL", [](const Row&) { return false; }},
        {{condition("Active", "Yes/No", "is"), condition("Active", "Yes/No", "is yes")}, "any", [](const Row& r) { return r.active; }},
        {{KTDict{{"Table", "Customers"}, {"Field", "Active"}, {"Operator", "is"}, {"Value", "Yes"}}}, "ALL",
         [](const Row&) { return false; }},
        {{condition("Age", "Number", "> greater than", "30"), condition("Active", "Yes/No", "is yes")}, "all",
         [](const Row& r) { return r.age > 30 && r.active; }},
        {{condition("Age", "Number", "> greater than", "30"), condition("Active", "Yes/No", "is yes")}, "any",
         [](const Row& r) { return r.age > 30 || r.active; }},
        {{condition("Age", "Number", "> greater than", "30"), KTSavedQuery::emptyCondition(), condition("Name", "Text", "contains", "b")}, "any",
         [](const Row& r) { return r.age > 30 || r.name.contains('b', Qt::CaseInsensitive); }},
        {{KTSavedQuery::emptyCondition()}, "ALL", [](const Row&) { return true; }},
    };
    for (const Case& c : cases) {
        const KTDict q = query(c.conditions, c.joiner);
        QList<qint64> expected;
        // Turns list positions into ids: position 0 is id 1.
        for (int i = 0; i < rows.size(); ++i)
            if (c.keep(rows[i]))
                expected << i + 1;
        // Both forms come from the same query and must select the same rows: this one has the
        // operands written into the text, the next one hands them over as bindings.
        const QString text = DVQueryFilterView::whereSQLForQueryDictionary(q, db.get());
        const DVWhereClause bound = DVQueryFilterView::whereForQueryDictionary(q, db.get());
        EXPECT_EQ(idsWhere(text), expected) << text.toStdString();
        EXPECT_EQ(idsWhere(bound.text, bound.bindings), expected) << bound.text.toStdString();
        // One placeholder for each bound value. Counting the characters works because no field
        // name or operand in these cases holds a question mark.
        EXPECT_EQ(bound.text.count('?'), bound.bindings.size());
    }
}

// A saved query selects its rows with as many conditions as it may hold; a stored one that
// brings more (outside input: a hundred thousand) is refused by every reader of its text and
// selects no row. Joined conditions of any count still pass SQLite's limit of expression depth
// (one chain of more than about a thousand would not).
TEST_F(WhereOnTable, AQueryOfAsManyConditionsAsItMayHoldSelectsItsRowsAndNoneBeyond)
{
    // Only the last condition can be true, and it names Zed, id 5. Finding that row under "any"
    // shows that the list is used to its very end.
    auto names = [&](int count) {
        QList<KTDict> conditions;
        for (int i = 0; i < count - 1; ++i)
            conditions << condition("Name", "Text", "is equal to", QStringLiteral("nobody %1").arg(i));
        conditions << condition("Name", "Text", "is equal to", "Zed");
        return conditions;
    };
    // The operands run through 1 to 10 again and again, so with ten or more conditions "all" comes
    // down to an age above 10. That keeps 30, 31 and 55, ids 1, 2 and 4; bob at exactly 10 and Zed
    // at 9.5 drop out.
    auto ages = [&](int count) {
        QList<KTDict> conditions;
        for (int i = 0; i < count; ++i)
            conditions << condition("Age", "Number", "> greater than", QString::number(i % 10 + 1));
        return conditions;
    };
    // Read from the class, so the two cases at the limit and one above it move along when the
    // limit changes.
    const int most = KTSavedQuery::maxConditions;
    // One condition too many must give no row at all. The query is not cut down to the limit, nor
    // does it turn into an empty WHERE text, which would select the whole table.
    struct Case {
        QList<KTDict> conditions;
        QString joiner;
        QList<qint64> ids;
    } cases[] = {
        {names(most), "any", {5}},
        {ages(most), "all", {1, 2, 4}},  // every age above 10
        {names(most + 1), "any", {}},
        {ages(100000), "all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conditions.size());
        const KTDict q = query(c.conditions, c.joiner);
        const QString text = DVQueryFilterView::whereSQLForQueryDictionary(q, db.get());
        const DVWhereClause bound = DVQueryFilterView::whereForQueryDictionary(q, db.get());
        EXPECT_EQ(idsWhere(text), c.ids) << c.joiner.toStdString();
        EXPECT_EQ(idsWhere(bound.text, bound.bindings), c.ids) << c.joiner.toStdString();
        // Within the limit each condition binds one value. A refused query binds none, so no
        // values are passed to a statement without placeholders for them.
        EXPECT_EQ(bound.bindings.size(), c.conditions.size() <= most ? c.conditions.size() : 0);
    }
    QStringList many;
    // These 1,101 conditions go straight to joinConditions(), past the readers of saved queries
    // and their limit. Only the one added last is true, so the result is Zed's id 5.
    for (int i = 0; i < 1100; ++i)
        many << QStringLiteral("`Name` = 'nobody %1'").arg(i);
    many << QStringLiteral("`Name` = 'Zed'");
    EXPECT_EQ(idsWhere(DBDatabase::joinConditions(many, " OR ")), QList<qint64>{5});
}

// An empty cell holds NULL (an import's empty Number, Date or Yes/No) or the empty text (the
// DEFAULT '' of a designed table, a value cleared): every operator takes both or neither, as
// text and bound, and leaves the other rows as the plain comparison does. On a Yes/No field both
// show an unchecked box, and "is no" takes them.
TEST_F(WhereOnTable, BothKindsOfEmptyCellAreTakenAlike)
{
    // Becomes id 6, the row of NULL cells; the next statement adds id 7 with empty texts. Plain
    // SQL treats them differently: a comparison with NULL is never true, not even <>, while ''
    // ranks above any number and would pass "greater than 30".
    db->executeQuery("INSERT INTO Customers (Name, Age, Active, Joined, Tags, Kind, Photo) VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    db->executeQuery("INSERT INTO Customers (Name, Age, Active, Joined, Tags, Kind, Photo) VALUES ('', '', '', '', '', '', '')");
    const QList<qint64> empties{6, 7};
    using Pred = std::function<bool(const Row&)>;
    // For conditions that take none of the five filled rows.
    const Pred none = [](const Row&) { return false; };
    // Not equal to 30 keeps 31, 10, 55 and 9.5, ids 2 to 5, and then both empty rows, 6 and 7. A
    // list equal to no entries takes id 3 as well, because bob's tags are an empty text.
    // "contains" with an empty operand matches every row, including the one with NULL, where a
    // bare LIKE would not.
    struct Case {
        KTDict condition;
        // One flag for both empty rows: a condition that takes just one of them fails whichever
        // way this is set.
        bool takesEmpty;
        Pred keep;  // of the five rows that hold values
    } cases[] = {
        {condition("Name", "Text", "is equal to", "Ann"), false, [](const Row& r) { return r.name == "Ann"; }},
        {condition("Name", "Text", "is equal to", ""), true, none},
        {condition("Name", "Text", "is not equal to", "Ann"), true, [](const Row& r) { return r.name != "Ann"; }},
        {condition("Name", "Text", "is not equal to", ""), false, [](const Row&) { return true; }},
        {condition("Name", "Text", "is case insensitive equal to", ""), true, none},
        {condition("Name", "Text", "contains", ""), true, [](const Row&) { return true; }},
        {condition("Name", "Text", "contains", "o"), false, [](const Row& r) { return r.name.contains('o', Qt::CaseInsensitive); }},
        {condition("Kind", "Options", "starts with", "G"), false, [](const Row& r) { return r.kind.startsWith('G', Qt::CaseInsensitive); }},
        {condition("Age", "Number", "= equal to", "30"), false, [](const Row& r) { return r.age == 30; }},
        {condition("Age", "Number", "= equal to", ""), true, none},
        {condition("Age", "Number", kNe, "30"), true, [](const Row& r) { return r.age != 30; }},
        {condition("Age", "Number", "< less than", "31"), false, [](const Row& r) { return r.age < 31; }},
        {condition("Age", "Number", "> greater than", "30"), false, [](const Row& r) { return r.age > 30; }},
        {condition("Age", "Number", kLe, "30"), false, [](const Row& r) { return r.age <= 30; }},
        {condition("Age", "Number", "< less than", "x"), false, [](const Row&) { return true; }},  // text ranks above numbers
        {condition("Age", "Number", kGe, "0"), false, [](const Row&) { return true; }},
        {condition("Joined", "Date", "is equal to", reference(100)), false, [](const Row& r) { return r.joined == 100; }},
        {condition("Joined", "Date", "is not equal to", reference(100)), true, [](const Row& r) { return r.joined != 100; }},
        {condition("Joined", "Date", "is before", reference(300000000)), false, [](const Row& r) { return r.joined < 300000000; }},
        {condition("Joined", "Date", "is after", reference(0)), false, [](const Row&) { return true; }},
        {condition("Joined", "Date", "is after or equal to", reference(300000000)), false, [](const Row& r) { return r.joined >= 300000000; }},
        {condition("Active", "Yes/No", "is yes"), false, [](const Row& r) { return r.active; }},
        {condition("Active", "Yes/No", "is no"), true, [](const Row& r) { return !r.active; }},  // an unchecked box
        {condition("Tags", "List", "is not equal to", QStringList{"blue"}), true, [](const Row& r) { return r.tags != "blue"; }},
        {condition("Tags", "List", "is equal to", QStringList{}), true, [](const Row& r) { return r.tags.isEmpty(); }},
        {condition("Photo", "Image", "is equal to", "x"), false, none},  // a picture has no operators: unknown
    };
    for (const Case& c : cases) {
        const KTDict q = query({c.condition});
        QList<qint64> expected;
        for (int i = 0; i < rows.size(); ++i)
            if (c.keep(rows[i]))
                expected << i + 1;
        // The ids 6 and 7 are the highest, so adding them at the end keeps the ascending order in
        // which idsWhere() answers.
        if (c.takesEmpty)
            expected << empties;
        const QString text = DVQueryFilterView::whereSQLForQueryDictionary(q, db.get());
        const DVWhereClause bound = DVQueryFilterView::whereForQueryDictionary(q, db.get());
        EXPECT_EQ(idsWhere(text), expected) << text.toStdString();
        EXPECT_EQ(idsWhere(bound.text, bound.bindings), expected) << bound.text.toStdString();
    }
}

// Every form a Yes/No cell can hold, stored through SQL as an import, a script or an older file
// may store it: "is yes" takes exactly the cells whose box the grid shows checked, "is no" every
// other one, so that the two together take every row once.
TEST_F(WhereOnTable, IsYesAndIsNoSplitTheRowsAsTheirBoxesShow)
{
    // The rows from SetUp() go, so the list of rows no longer matches the table and is not used in
    // this test.
    db->executeQuery("DELETE FROM Customers");
    struct Case {
        // Put into the statement as written and not bound, so that integers, reals, texts, a blob
        // and NULL reach SQLite as such; a bound string would arrive as text each time.
        const char* stored;  // an SQL literal
        bool checked;
    } cases[] = {
        {"1", true},         {"'1'", true},      {"' 1 '", true},   {"'1.0'", true},  {"1.0", true},
        {"'yes'", true},     {"'YES'", true},    {"' True '", true}, {"x'31'", true},
        {"0", false},        {"'0'", false},     {"''", false},     {"NULL", false}, {"' '", false},
        {"'no'", false},     {"'false'", false}, {"2", false},      {"-1", false},   {"0.5", false},
        {"'y'", false},      {"'yes please'", false}, {"'<null>'", false},
    };
    QList<qint64> checked, unchecked;
    for (const Case& c : cases) {
        // The literal is also stored as the row's name, this time bound, so a row can be told by
        // what was put into it.
        db->executeQuery(QStringLiteral("INSERT INTO Customers (Name, Active) VALUES (?, %1)").arg(QLatin1String(c.stored)),
                         {QString::fromLatin1(c.stored)});
        ASSERT_TRUE(db->lastSucceeded()) << c.stored;
        // Ids grow with each insert, so the highest one belongs to the row just added. Reading it
        // back avoids any guess about where numbering goes on after the DELETE.
        const qint64 id = db->executeQuery("SELECT MAX(id) FROM Customers")->rowAtIndex(0).stringAt(0).toLongLong();
        (c.checked ? checked : unchecked) << id;
        // The table of cases says what the grid shows: the stored text as the grid reads it.
        const DBCursorRef cell = db->executeQuery("SELECT Active FROM Customers WHERE id = ?", {id});
        // NULL is tested first and counts as an unchecked box without being converted; other cells
        // go through the same conversion to a Yes/No value that the database offers for display.
        const bool shown = !cell->rowAtIndex(0).isNullAt(0) && db->dbToNative(cell->rowAtIndex(0).stringAt(0), "Yes/No").toBool();
        EXPECT_EQ(shown, c.checked) << c.stored;
    }
    // Each id was put into exactly one of the two lists, so when both queries match their list no
    // row is taken twice and none is left out. Both lists are ascending because the ids were added
    // in the order of the inserts.
    for (const auto& [label, expected] : {std::pair{"is yes", checked}, std::pair{"is no", unchecked}}) {
        const KTDict q = query({condition("Active", "Yes/No", label)});
        const QString text = DVQueryFilterView::whereSQLForQueryDictionary(q, db.get());
        const DVWhereClause bound = DVQueryFilterView::whereForQueryDictionary(q, db.get());
        EXPECT_EQ(idsWhere(text), expected) << label;
        EXPECT_EQ(idsWhere(bound.text, bound.bindings), expected) << label;
    }
}

// A condition on a field or table the designs do not hold is no condition left out: it matches
// no record, as the filter bar shows it, joined by all or by any (an incomplete one still adds
// nothing).
TEST_F(WhereOnTable, NamesMustBeInTheDesigns)
{
    // The one condition of this test whose names exist. It selects O'Neil and Bobby, the ids 2 and
    // 4 expected below as "older".
    const KTDict age = condition("Age", "Number", "> greater than", "30");
    const KTDict salary = condition("Salary", "Number", "> greater than", "1");
    const KTDict supplier = condition("Name", "Text", "contains", "b", "Suppliers");
    // Has neither operator nor operand and would normally add nothing. Its unknown field weighs
    // more, so it too turns into a condition that matches no record.
    const KTDict unfinished{{"Type", "Parameters"}, {"Table", "Customers"}, {"Field", "Salary"}};
    const QList<qint64> older{2, 4};
    // An unknown name becomes the constant 0, which is false in SQLite. Joined with AND it empties
    // the result; joined with OR it changes nothing, so the condition on the age still selects its
    // two rows. Dropping it instead would make "field alone" select the whole table.
    struct Case {
        const char* label;
        KTDict query;
        QString text;
        QList<qint64> ids;
    } cases[] = {
        {"field alone", query({salary}), "0", {}},
        {"table alone", query({supplier}), "0", {}},
        {"unfinished on a missing field", query({unfinished}), "0", {}},
        {"all", query({age, salary, supplier}), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') AND 0 AND 0", {}},
        {"any", query({age, salary, supplier}, "any"), "(`Customers`.`Age` >'30' AND `Customers`.`Age` <>'') OR 0 OR 0", older},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(c.query, db.get()), c.text) << c.label;
        const DVWhereClause bound = DVQueryFilterView::whereForQueryDictionary(c.query, db.get());
        EXPECT_EQ(idsWhere(bound.text, bound.bindings), c.ids) << c.label;
    }
    // Without a database only the form of the names is checked.
    const QString unchecked = DVQueryFilterView::whereSQLForQueryDictionary(query({age, salary, supplier}));
    // With no designs to look in, the unknown field and table go into the text as quoted names and
    // are not replaced by 0.
    EXPECT_TRUE(unchecked.contains("`Salary`") && unchecked.contains("`Suppliers`.`Name`")) << unchecked.toStdString();
}

// The least an owner has to provide: the table the bar filters, and a counter that shows how often
// the bar reports a change.
struct BarOwner : DVQueryFilterOwner {
    QString tableName() const override { return "Customers"; }
    QString pureName() const override { return "Customers"; }
    void queryFilterDidChange(QObject*) override { ++changes; }
    int changes = 0;
};

TEST_F(WhereOnTable, OpenBarRestrictsNothingUntilAConditionIsFilledIn)
{
    DVQueryFilterView bar;
    BarOwner owner;
    bar.setDelegate(&owner);
    bar.setDatabase(db.get());
    // The default query of a table shows its eight fields, joins with "ALL" and has no name, as it
    // is not a saved query.
    KTDict q = KTSavedQuery::tableDefault(db.get(), "Customers");
    EXPECT_EQ(q.list("Displays").count(), 8);
    EXPECT_EQ(q.string("Parameter Boolean"), "ALL");
    EXPECT_EQ(q.intValue("Page Size"), -1);
    EXPECT_FALSE(q.contains("Name"));
    bar.setDictionary(q);
    bar.setOpen(true);
    EXPECT_EQ(bar.whereQuery(), "");
    // The row completes the default condition on "id" with an empty operand: still all rows.
    KTDict c = q.list("Parameters").dictAt(0);
    // This dictionary is shared with the one the bar was given: each set() below shows up in the
    // next whereQuery() without the query being handed over again.
    c.set("Field", "id");
    c.set("Datatype", "Primary Key");
    c.set("Compare Op", "= equal to");
    c.set("Operand", "");
    // In the bar an empty operand means the row is not filled in yet. The same condition in a
    // saved query is complete and takes the empty cells, as the test of empty cells expects.
    EXPECT_EQ(bar.whereQuery(), "");
    c.set("Operand", "2");
    EXPECT_EQ(bar.whereQuery(), "`Customers`.`id` ='2'");
    // The bound form of the same condition is run against the table as well, and finds the one row
    // with id 2.
    const DVWhereClause clause = bar.whereClause();
    EXPECT_EQ(idsWhere(clause.text, clause.bindings), QList<qint64>{2});
    // The conditions always speak of the owner's table, whatever they were saved on.
    c.set("Table", "Elsewhere");
    EXPECT_EQ(bar.whereQuery(), "`Customers`.`id` ='2'");
    // Replaces the bar's conditions with another query and leaves the bar open, with one report to
    // the owner. The direct changes to the dictionary above were not reported, which is why the
    // count ends at two.
    bar.programaticallyOpenQuery(query({condition("Active", "Yes/No", "is yes")}), nullptr);
    EXPECT_TRUE(bar.isOpen());
    EXPECT_EQ(owner.changes, 2);  // once for the load above, once for the opening
}
