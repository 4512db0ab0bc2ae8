// Query formulas: a saved query's rows in a temporary table that lives for one formula and
// never reaches the document's table list.
#include "reports/tests/ReportTestSupport.h"

namespace {

QStringList temporaryTables(KTDatabase& db)
{
    QStringList names;
    const DBCursorRef cursor = db.executeQuery("SELECT name FROM sqlite_temp_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    for (int i = 0; cursor && i < cursor->rowCount(); ++i)
        names << cursor->rowAtIndex(i).stringAt(0);
    return names;
}

TEST(QueryFormula, Evaluates)
{
    ReportFixture f;
    f.addQuery("Cheap", "Books", "`Books`.`Price` < '10'");
    f.addQuery("All", "Books", "");                       // no conditions: every row
    f.addQuery("Broken", "Books", "`Books`.`Nope` = '1'");
    f.addQuery("Lost", "Gone", "");
    f.addQuery("Odd `name'", "Authors", "`Authors`.`Name` LIKE '%e%'");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@?Cheap.:count?@", "2"},
        {"@?Cheap.:count?@ @?Cheap.:count?@", "2 2"},      // twice, the same
        {"@?Cheap.Price.:total?@", "13.5"},
        {"@?Cheap.Title.:list?@", "Dune, Emma"},
        {"@?Cheap.2.InStock?@", "No"},
        {"@?Cheap.Title.:equalTo(Emma).Price?@", "4"},
        {"@?Cheap.1.Author.Name?@", "Herbert"},           // relationships reach the real tables
        {"@?All.:count?@", "4"},
        {"@?Broken.:count?@", "0"},
        {"@?Lost.:count?@", "@?Lost.:count?@"},
        {"@?Nope.:count?@", "@?Nope.:count?@"},
        {"@?Cheap?@", "@?Cheap?@"},
        {"@?Odd `name'.Name.:list?@", "Herbert, Austen"},
        {"!!@?Cheap.:count?@*10!!", "20"},
        {"@@Books.:count@@/@?Cheap.:count?@", "4/2"},
    };
    const QStringList tables = f.db->tablesList();
    for (const auto& c : cases) {
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(f.db->tablesList(), tables) << c.text;
        EXPECT_TRUE(temporaryTables(*f.db).isEmpty()) << c.text;
    }
    EXPECT_EQ(f.db->rowCountForTable("Books"), 4);
}

TEST(QueryFormula, TableOfQueryRows)
{
    ReportFixture f;
    f.addQuery("Cheap", "Books", "`Books`.`Price` < '10'");
    QTextDocument input;
    input.setPlainText("@?Cheap.:asTable.:showOnly(Title)?@");
    DVReportParser parser(input, QString(), f.db.get());
    parser.parse();
    EXPECT_EQ(parser.output()->toPlainText().simplified(), "Dune Emma");
    EXPECT_TRUE(temporaryTables(*f.db).isEmpty());
}

// Without a test builder a query formula takes the saved query's own conditions, their operands
// bound: a quote in an operand selects the row that holds it and changes nothing else; a query of
// too many conditions takes no row.
TEST(QueryFormula, SavedConditionsSelectTheirRows)
{
    ReportFixture f;
    DVReportData::setWhereBuilder(nullptr);
    auto condition = [](const char* field, const char* type, const char* op, const char* operand) {
        return KTDict{{"Type", "Table"}, {"Table", "Books"}, {"Field", field}, {"Datatype", type},
                      {"Compare Op", op}, {"Operand", operand}};
    };
    auto query = [&](const char* name, const char* boolean, std::initializer_list<KTDict> conditions) {
        KTList parameters = KTList::make();
        for (const KTDict& c : conditions)
            parameters.append(c);
        f.doc.queries().append(KTDict{{"Name", name}, {"Table Name", "Books"}, {"Parameter Boolean", boolean},
                                      {"Parameters", parameters}});
    };
    query("Quote", "ALL", {condition("Title", "Text", "is equal to", "it's")});
    query("Either", "any", {condition("Title", "Text", "is equal to", "Dune"), condition("Title", "Text", "contains", "mm")});
    query("Hostile", "ALL", {condition("Title", "Text", "is equal to", "x' OR '1'='1")});
    query("Empty", "ALL", {});
    // A condition on a field the table does not have matches no record (as the filter bar
    // shows it), whether the query joins by all or by any.
    query("Missing", "ALL", {condition("Nope", "Text", "contains", "e")});
    query("Missing or Dune", "any", {condition("Nope", "Text", "contains", "e"), condition("Title", "Text", "is equal to", "Dune")});
    query("Unknown operator", "ALL", {condition("Title", "Text", "sounds like", "Dune")});
    // A stored query of more conditions than a query may hold (outside input) cannot be used as
    // stored: a formula that names it stays as written, rather than taking some of its
    // conditions or no row, and the evaluation says why.
    KTList crowded = KTList::make();
    for (int i = 0; i < 100000; ++i)
        crowded.append(condition("Title", "Text", "is not equal to", "nobody"));
    f.doc.queries().append(KTDict{{"Name", "Crowded"}, {"Table Name", "Books"}, {"Parameter Boolean", "ALL"},
                                  {"Parameters", crowded}});
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@?Quote.Title.:list?@", "it's"},
        {"@?Either.Title.:list?@", "Dune, Emma"},
        {"@?Hostile.:count?@", "0"},
        {"@?Empty.:count?@", "4"},
        {"@?Missing.:count?@", "0"},
        {"@?Missing or Dune.Title.:list?@", "Dune"},
        {"@?Unknown operator.:count?@", "0"},
        {"@?Crowded.:count?@", "@?Crowded.:count?@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // Said once however often the report names it; a report of usable queries says nothing.
    QTextDocument input;
    input.setPlainText("@?Crowded.:count?@ @?Empty.:count?@ @?Crowded.Title.:list?@");
    DVReportParser parser(input, QString(), f.db.get());
    parser.parse();
    EXPECT_EQ(parser.notes(), QStringList{QString("The query \u201cCrowded\u201d holds %L1 conditions, more than the 100 a "
                                                  "query may hold: its formulas are left as written.")
                                              .arg(100000)});
    EXPECT_EQ(parser.message(), parser.notes().first());
    input.setPlainText("@?Missing.:count?@ @?Empty.:count?@");
    DVReportParser usable(input, QString(), f.db.get());
    usable.parse();
    EXPECT_TRUE(usable.message().isEmpty());
    EXPECT_EQ(f.db->rowCountForTable("Books"), 4);
    EXPECT_TRUE(temporaryTables(*f.db).isEmpty());
}

}  // namespace
