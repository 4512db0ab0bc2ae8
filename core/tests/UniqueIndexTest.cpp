// Indexes of Unique fields: present after a table is made, after a field becomes Unique, after
// table and field renames and a rebuild, and on opening a document written without them.
#include "core/tests/KTDatabaseTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QStringList indexesOf(KTDatabase& db, const QString& table)
{
    DBCursorRef c = db.executeQuery(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name", {table});
    return c ? c->valuesForColumn("sqlite_master.name") : QStringList();
}

// The plan SQLite chooses for the validated write's lookup.
QString lookupPlan(KTDatabase& db, const QString& table, const QString& column)
{
    const QByteArray sql = QString("EXPLAIN QUERY PLAN SELECT %1 FROM %2 WHERE %1 = 'x' AND `id` IS NOT 1 LIMIT 1")
                               .arg(KTDatabase::quoteIdentifier(column), KTDatabase::quoteIdentifier(table))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    QString plan;
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return plan;
}

KTDict design(const QString& name, const QList<KTDict>& fields)
{
    KTList list = KTList::make();
    list.append(KTDatabaseFixture::field("id", "Primary Key"));
    for (const KTDict& f : fields)
        list.append(f);
    return KTDict{{"Name", name}, {"Fields", list}};
}

TEST(UniqueIndex, MadeWithTheTableAndFollowsTheDesign)
{
    KTDatabaseFixture f;
    const KTDict unique{{"Unique", true}};
    KTDict people = design("People", {f.field("Code", "Text", unique), f.field("Note", "Text")});
    ASSERT_TRUE(f.db->createTableFromDesign(people));
    f.db->createTableDesign(people);
    EXPECT_EQ(indexesOf(*f.db, "People"), QStringList{"KTUnique:People.Code"});
    EXPECT_TRUE(lookupPlan(*f.db, "People", "Code").contains("KTUnique:People.Code")) << lookupPlan(*f.db, "People", "Code").toStdString();

    // A field that becomes Unique gets its index; one that stops being Unique loses it.
    KTDict changed = design("People", {f.field("Code", "Text"), f.field("Note", "Text", unique)});
    f.db->updateTableDesign("People", changed);
    EXPECT_EQ(indexesOf(*f.db, "People"), QStringList{"KTUnique:People.Note"});

    // An index of the user's own name is left alone; a failed write's error is kept.
    f.db->executeQuery("CREATE INDEX `Mine` ON `People` (`Code`)");
    f.db->executeQuery("SELECT * FROM `Nowhere`");
    ASSERT_FALSE(f.db->lastSucceeded());
    f.db->updateTableDesign("People", people);
    EXPECT_FALSE(f.db->lastSucceeded());
    EXPECT_EQ(indexesOf(*f.db, "People"), (QStringList{"KTUnique:People.Code", "Mine"}));

    // Unique still refuses a value another row holds, and only that.
    f.db->executeQuery("INSERT INTO `People` (`Code`) VALUES ('a'), ('b')");
    EXPECT_TRUE(f.db->insertNativeValue("a", "People", "Code", "2"));
    EXPECT_FALSE(f.db->insertNativeValue("c", "People", "Code", "2"));
}

TEST(UniqueIndex, KeptThroughRenamesAndRebuilds)
{
    KTDatabaseFixture f;
    KTDict people = design("People", {f.field("Code", "Text", KTDict{{"Unique", true}})});
    ASSERT_TRUE(f.db->createTableFromDesign(people));
    f.db->createTableDesign(people);
    f.db->executeQuery("INSERT INTO `People` (`Code`) VALUES ('a'), ('b')");

    // Table rename: the index is named after the new table, the old name is gone.
    f.db->executeQuery("ALTER TABLE `People` RENAME TO `Folk`");
    f.db->renameTableDesign("People", "Folk");
    EXPECT_EQ(indexesOf(*f.db, "Folk"), QStringList{"KTUnique:Folk.Code"});

    // Field rename.
    f.db->executeQuery("ALTER TABLE `Folk` RENAME COLUMN `Code` TO `Key`");
    f.db->fieldDesign("Folk", "Code").set("Name", "Key");
    f.db->renameField("Code", "Key", "Folk");
    EXPECT_EQ(indexesOf(*f.db, "Folk"), QStringList{"KTUnique:Folk.Key"});

    // A rebuild through a copy of the table: the designer asks for the indexes again.
    f.db->executeQuery("CREATE TABLE `Folk copy` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Key` TEXT);"
                       "INSERT INTO `Folk copy` SELECT `id`, `Key` FROM `Folk`; DROP TABLE `Folk`;"
                       "ALTER TABLE `Folk copy` RENAME TO `Folk`");
    ASSERT_TRUE(f.db->lastSucceeded()) << f.db->lastError().toStdString();
    EXPECT_TRUE(indexesOf(*f.db, "Folk").isEmpty());
    EXPECT_TRUE(f.db->updateUniqueIndexes("Folk"));
    EXPECT_EQ(indexesOf(*f.db, "Folk"), QStringList{"KTUnique:Folk.Key"});
    EXPECT_FALSE(f.db->updateUniqueIndexes("Nowhere"));
}

TEST(UniqueIndex, AddedOnOpenToOlderDocuments)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("Old.kelto");
    {
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        KTDatabase* db = doc->database();
        db->createTableDesign(design("Items", {KTDatabaseFixture::field("Code", "Text", KTDict{{"Unique", true}})}));
        // As an older version made it: the table without any index.
        db->executeQuery("CREATE TABLE `Items` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Code` TEXT)");
        db->executeQuery("INSERT INTO `Items` (`Code`) VALUES ('a')");
        ASSERT_TRUE(indexesOf(*db, "Items").isEmpty());
        QString error;
        ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    MyDocument reopened;
    QString error;
    ASSERT_TRUE(reopened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    EXPECT_EQ(indexesOf(*reopened.database(), "Items"), QStringList{"KTUnique:Items.Code"});
    EXPECT_TRUE(reopened.database()->insertNativeValue("a", "Items", "Code", "2"));
    reopened.close();
}

}  // namespace
