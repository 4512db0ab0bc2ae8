// Paged table access: page boundaries, single rows outside the page, counting the whole table.
#include "core/data/DVDBTable.h"
#include "core/data/KTCursorController.h"
#include "core/tests/KTDatabaseTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds the table the paging tests read. In a fresh table the ids start at 1, so zero-based row n
// holds id n + 1 and the value "vn"; expected values below are worked out from that. One
// transaction around the loop spares a commit for each insert.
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
    // Each case gives the row count, the page to open, then the expected page count, first row and
    // row count. With 2000 rows a page, 4500 rows make 3 pages and page 2 holds the 500 rows from
    // 4000. Exactly 4000 rows make 2 pages, with no empty third one. Page 5 of 4500 rows is not
    // pulled back to the last page: it starts at 10000 and is empty.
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
        // Even an empty page must have a cursor, and the next line dereferences it.
        ASSERT_TRUE(table.cursor());
        EXPECT_EQ(table.cursor()->rowCount(), c.count);
        // The row argument counts from the start of the table, not of the page, so page 2 is asked
        // for row 4000 rather than row 0.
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
    // Rows run from 0 to 4499, so 4500 is the first one past the end. Rows out of range and
    // unknown columns both give a null string.
    EXPECT_TRUE(table.dbValueForColumn("Value", 4500).isNull());
    EXPECT_TRUE(table.dbValueForColumn("Value", -1).isNull());
    EXPECT_TRUE(table.dbValueForColumn("Missing", 10).isNull());

    // A filtering query still pages by the table's own row count.
    table.setQuery("SELECT * FROM `Big Table` WHERE `id` <= 10 ORDER BY `id`");
    table.setPage(0);
    // The 4500 rows of the table still give 3 pages and a range of 2000, while the cursor holds
    // just the 10 rows that match. Code that walks a page must therefore take its limit from the
    // cursor, not from the range.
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

// Every value of a page, row by row, as the page's own cursor holds them.
QStringList pageValues(const DVDBTable& table)
{
    return table.cursor() ? table.cursor()->valuesForColumn("Big Table.Value") : QStringList();
}

TEST(DVDBTable, RowIdPagesMatchOffsetPages)
{
    // Row ids without gaps, with gaps, and with the first rows gone.
    const QString deletes[] = {QString(), "DELETE FROM `Big Table` WHERE `id` % 3 = 0 OR `id` BETWEEN 2100 AND 2600",
                               "DELETE FROM `Big Table` WHERE `id` <= 2500"};
    for (const QString& del : deletes) {
        KTDatabaseFixture f;
        fill(*f.db, 6500);
        if (!del.isEmpty())
            f.db->executeQuery(del);
        // Without ORDER BY the table pages by row id; with it, by offset. The second table serves
        // as the reference for the first.
        DVDBTable plain(f.db.get(), "Big Table", "SELECT * FROM `Big Table`");
        DVDBTable offset(f.db.get(), "Big Table", "SELECT * FROM `Big Table` ORDER BY `id`");
        ASSERT_TRUE(plain.pagesByRowId());
        ASSERT_FALSE(offset.pagesByRowId());
        EXPECT_EQ(plain.numberOfPages(), offset.numberOfPages());
        // Out of order on purpose: a jump back walks from the nearest position known.
        for (int page : {2, 0, 3, 1, 4}) {
            plain.setPage(page);
            offset.setPage(page);
            EXPECT_EQ(pageValues(plain), pageValues(offset)) << del.toStdString() << " page " << page;
        }
        // Back on page 0, the rows asked for next lie outside the page. After a delete the last
        // row is 3999, so 4444 is past the end and both tables must agree on that too.
        plain.setPage(0);
        const qint64 last = f.db->rowCountForTable("Big Table") - 1;
        for (qint64 row : {qint64(2001), qint64(4444), last, last + 1})
            EXPECT_EQ(plain.dbValueForColumn("Value", row), offset.dbValueForColumn("Value", row)) << row;
    }
}

TEST(DVDBTable, KeptRowCountFollowsChanges)
{
    KTDatabaseFixture f;
    fill(*f.db, 2500);
    DVDBTable table(f.db.get(), "Big Table", "SELECT * FROM `Big Table`");
    table.setPage(1);
    EXPECT_EQ(table.range().length, 500);

    // Writes here: an insert and a delete change the count, a rolled-back insert does not.
    f.db->executeQuery("INSERT INTO `Big Table` (`Value`) VALUES ('new')");
    EXPECT_EQ(f.db->rowCountForTable("Big Table"), 2501);
    f.db->executeQuery("DELETE FROM `Big Table` WHERE `id` <= 10");
    table.update();
    // 2500 rows plus one less ten leave 2491, so page 1 holds 491. The first row is now id 11,
    // which moves row 2000 to id 2011, "v2010".
    EXPECT_EQ(table.range().length, 491);
    EXPECT_EQ(table.dbValueForColumn("Value", 2000), "v2010");
    f.db->beginTransaction();
    f.db->executeQuery("INSERT INTO `Big Table` (`Value`) VALUES ('gone')");
    // The count includes the insert that is not yet committed, and must drop back after the
    // rollback.
    EXPECT_EQ(f.db->rowCountForTable("Big Table"), 2492);
    f.db->rollback();
    EXPECT_EQ(f.db->rowCountForTable("Big Table"), 2491);

    // Writes by another connection to the same file.
    DBDatabase other(f.db->path());
    ASSERT_TRUE(other.open());
    other.executeQuery("DELETE FROM `Big Table` WHERE `id` > 2400");
    ASSERT_TRUE(other.lastSucceeded()) << other.lastError().toStdString();
    table.update();
    EXPECT_EQ(table.numberOfPages(), 2);
    // Ids 11 to 2400 remain, which is 2390 rows; the row inserted above had a higher id and went
    // as well. The last value belongs to id 2400.
    EXPECT_EQ(table.range().length, 2390 - 2000);
    EXPECT_EQ(pageValues(table).last(), "v2399");
}

TEST(DVDBTable, CursorControllerStartsEmpty)
{
    KTCursorController controller;
    EXPECT_TRUE(controller.tableName().isEmpty());
    // isEmpty() is also true for a null string, so this second check pins down that the name is
    // empty but not null.
    EXPECT_FALSE(controller.tableName().isNull());
    EXPECT_TRUE(controller.queryString().isEmpty());
    QObject delegate;
    controller.setDelegate(&delegate);
    EXPECT_EQ(controller.delegate(), &delegate);
}

}  // namespace
