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
        {"@?Cheap.Title.:equalTo(Emma).Price?@", "4.0"},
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

}  // namespace
