// Paged table access: page boundaries, single rows outside the page, counting the whole table.
#include "core/data/DVDBTable.h"
#include "core/data/KTCursorController.h"
#include "core/tests/KTDatabaseTestSupport.h"

#include <gtest/gtest.h>

namespace {

void fill(KTDatabase& db, int rows)
{
    db.executeQuery("CREATE TABLE `Big Table` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Value` TEXT)");
    db.beginTransaction();
    for (int i = 0; i < rows; ++i)
        db.executeQuery("INSERT INTO `Big Table` (`Value`) VALUES (?)", {QStringLiteral("v%1").arg(i)});
    db.commit();
}

TEST(DVDBTable, PagesOverWholeTable)
{
    struct Case {
        int rows;
        int page;
        int pages;
        qint64 first;
        qint64 count;
    } cases[] = {
        {10, 0, 1, 0, 10}, {4500, 2, 3, 4000, 500}, {4000, 1, 2, 2000, 2000}, {0, 0, 0, 0, 0}, {4500, 5, 3, 10000, 0},
    };
    for (const Case& c : cases) {
        KTDatabaseFixture f;
        fill(*f.db, c.rows);
        DVDBTable table(f.db.get(), "Big Table", "SELECT * FROM `Big Table` ORDER BY `id`");
        EXPECT_EQ(table.rowCacheSize(), 2000);
        table.setPage(c.page);
        EXPECT_EQ(table.numberOfPages(), c.pages) << c.rows;
        EXPECT_EQ(table.range().location, c.first);
        EXPECT_EQ(table.range().length, c.count);
        ASSERT_TRUE(table.cursor());
        EXPECT_EQ(table.cursor()->rowCount(), c.count);
        if (c.count > 0)
            EXPECT_EQ(table.dbValueForColumn("Value", c.first), QStringLiteral("v%1").arg(c.first));
    }
}

TEST(DVDBTable, RowsOutsideThePageAndFilteredQueries)
{
    KTDatabaseFixture f;
    fill(*f.db, 4500);
    DVDBTable table(f.db.get(), "Big Table", "SELECT * FROM `Big Table` ORDER BY `id`");
    EXPECT_EQ(table.pageOfRow(1999), 0);
    EXPECT_EQ(table.pageOfRow(2000), 1);
    table.setPage(0);
    EXPECT_EQ(table.dbValueForColumn("Value", 1999), "v1999");
    EXPECT_EQ(table.dbValueForColumn("id", 4321), "4322");  // fetched with a one-row query
    table.setPageWithRow(4321);
    EXPECT_EQ(table.page(), 2);
    EXPECT_EQ(table.dbValueForColumn("id", 4321), "4322");  // same value from the page
    EXPECT_TRUE(table.dbValueForColumn("Value", 4500).isNull());
    EXPECT_TRUE(table.dbValueForColumn("Value", -1).isNull());
    EXPECT_TRUE(table.dbValueForColumn("Missing", 10).isNull());

    // A filtering query still pages by the table's own row count.
    table.setQuery("SELECT * FROM `Big Table` WHERE `id` <= 10 ORDER BY `id`");
    table.setPage(0);
    EXPECT_EQ(table.numberOfPages(), 3);
    EXPECT_EQ(table.range().length, 2000);
    EXPECT_EQ(table.cursor()->rowCount(), 10);

    // A failing query leaves a cursor without rows.
    table.setQuery("SELECT * FROM `Nowhere`");
    table.update();
    ASSERT_TRUE(table.cursor());
    EXPECT_EQ(table.cursor()->rowCount(), 0);
    EXPECT_FALSE(f.db->lastSucceeded());
}

TEST(DVDBTable, CursorControllerStartsEmpty)
{
    KTCursorController controller;
    EXPECT_TRUE(controller.tableName().isEmpty());
    EXPECT_FALSE(controller.tableName().isNull());
    EXPECT_TRUE(controller.queryString().isEmpty());
    QObject delegate;
    controller.setDelegate(&delegate);
    EXPECT_EQ(controller.delegate(), &delegate);
}

}  // namespace
