// The link store: the list texts of relationship fields, the limits of each relationship kind,
// both sides of a link changed together or not at all, and the stored lists as another program
// reads them.
#include "core/data/DVRelationshipManager.h"
#include "core/data/KTLinkIndex.h"
#include "core/data/RelationshipDefinition.h"
#include "core/tests/KTDatabaseTestSupport.h"
#include "core/tests/KTFullDisk.h"
#include "platform/testing/KTTestWait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QHash>
#include <functional>
#include <QRandomGenerator>
#include <QSet>

namespace {

using Store = DVRelationshipManager;
namespace RD = RelationshipDefinition;

// Authors (start side, field "Books") and Books (end side, field "Writers"), five rows each.
struct Links : KTDatabaseFixture {
    Links()
    {
        // The file is thrown away after the test: no need to wait for the disk.
        db->executeQuery("PRAGMA synchronous = OFF");
        db->executeQuery("CREATE TABLE `Authors` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Name` TEXT, `Books` TEXT);"
                         "CREATE TABLE `Books` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Title` TEXT, `Writers` TEXT)");
        for (int i = 1; i <= 5; ++i) {
            db->executeQuery("INSERT INTO `Authors` (`Name`) VALUES (?)", {QString("A%1").arg(i)});
            db->executeQuery("INSERT INTO `Books` (`Title`) VALUES (?)", {QString("B%1").arg(i)});
        }
    }

    static KTDict line(const QString& kind, bool endsInTable = false)
    {
        KTDict l = RD::makeLine("Authors", "Books", "Books", endsInTable ? QString() : QString("Writers"), 0);
        if (kind.isNull())
            l.remove(RD::kRelationshipType);
        else
            l.set(RD::kRelationshipType, kind);
        return l;
    }

    // The stored text of a row's list ("NULL" for SQL NULL).
    QString stored(const QString& table, int id)
    {
        const QString field = table == "Authors" ? "Books" : "Writers";
        DBCursorRef c = db->executeQuery(QString("SELECT `%1` FROM `%2` WHERE `id` = ?").arg(field, table), {id});
        if (!c || c->rowCount() == 0)
            return "missing";
        const DBRow row = c->rowAtIndex(0);
        return row.isNullAt(0) ? "NULL" : row.stringAt(0);
    }
    void store(const QString& table, int id, const QVariant& text)
    {
        const QString field = table == "Authors" ? "Books" : "Writers";
        db->executeQuery(QString("UPDATE `%1` SET `%2` = ? WHERE `id` = ?").arg(table, field), {text, id});
        ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    }
    int rows(const QString& table)
    {
        DBCursorRef c = db->executeQuery(QString("SELECT COUNT(*) FROM `%1`").arg(table));
        return c ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
    // Makes every UPDATE and DELETE of a table fail, as a full disk or a lock would.
    void breakWrites(const QString& table)
    {
        for (const char* what : {"UPDATE", "DELETE"}) {
            db->executeQuery(QString("CREATE TRIGGER `broken_%1_%2` BEFORE %2 ON `%1` BEGIN "
                                     "SELECT RAISE(ABORT, 'injected failure'); END").arg(table, what));
            ASSERT_TRUE(db->lastSucceeded());
        }
    }
    void mendWrites(const QString& table)
    {
        db->executeQuery(QString("DROP TRIGGER `broken_%1_UPDATE`; DROP TRIGGER `broken_%1_DELETE`").arg(table));
    }
};

TEST(RelationshipLinkStore, ListTextsReadAndGrow)
{
    // A stored list as read, and after row 5 is linked to it.
    struct Case {
        QVariant text;
        QString raw;  // null: reads as empty
        QStringList ids;
        QString afterAdd;
    } cases[] = {
        {QString("3,12,7"), "3,12,7", {"3", "12", "7"}, "3,12,7,5"},
        {QString(""), QString(), {}, "5"},
        {QString("(null)"), QString(), {}, "5"},
        {QString("<null>"), QString(), {}, "5"},
        {QVariant(), QString(), {}, "5"},  // SQL NULL
    };
    Links f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        f.store("Authors", 1, c.text);
        f.store("Books", 5, QVariant());
        Store links(f.db.get(), Links::line("2"));
        EXPECT_EQ(links.rawRowIndexesOfRowAtParentIndex("1"), c.raw);
        EXPECT_EQ(links.rawRowIndexesOfRowAtParentIndex("1").isNull(), c.raw.isNull());
        EXPECT_EQ(links.rowIndexesOfRowAtParentIndex("1"), c.ids);
        EXPECT_EQ(links.addRowIndexToRowAtParentIndex("5", "1"), Store::Linked);
        EXPECT_EQ(f.stored("Authors", 1), c.afterAdd);
        EXPECT_EQ(f.stored("Books", 5), "1");
    }

    // A row that does not exist reads as empty.
    Store links(f.db.get(), Links::line("2"));
    EXPECT_TRUE(links.rawRowIndexesOfRowAtChildIndex("99").isNull());
    EXPECT_TRUE(links.rowIndexesOfRowAtChildIndex("99").isEmpty());
}

TEST(RelationshipLinkStore, RemovalTakesEveryOccurrenceFromBothSides)
{
    struct Case {
        QString own, theirs, id, ownAfter, theirsAfter;
    } cases[] = {
        {"3,12,7", "4,1", "3", "12,7", "4"},
        {"3", "1", "3", "", ""},
        {"3,7,3", "1,1", "3", "7", ""},      // a list damaged by older writers loses both
        {"7,12", "4", "3", "7,12", "4"},     // not linked: both lists stay
        {"7", "1", "3", "7", ""},           // half a link left by an older writer goes too
        {"(null)", "", "3", "(null)", ""},  // empty stays empty
    };
    Links f;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.own + " - " + c.id).toStdString());
        f.store("Authors", 1, c.own);
        f.store("Books", 3, c.theirs);
        Store links(f.db.get(), Links::line("2"));
        EXPECT_EQ(links.removeRowIndexFromRowAtParentIndex(c.id, "1"), Store::Linked);
        EXPECT_EQ(f.stored("Authors", 1), c.ownAfter);
        EXPECT_EQ(f.stored("Books", 3), c.theirsAfter);
        EXPECT_TRUE(links.lastError().isEmpty());
    }
}

TEST(RelationshipLinkStore, KindRules)
{
    // Author 1 and book 1 are the pair; their lists are set first, then the add is made from
    // one side (Parent: book 1 added to author 1; Child: author 1 added to book 1).
    struct Case {
        QString kind;  // null: no "Relationship Type"
        bool endsInTable;
        Store::Side side;
        QString author, book;
        Store::Result result;
    } cases[] = {
        {"1", false, Store::Parent, "", "", Store::Linked},
        {"1", false, Store::Parent, "2", "", Store::Refused},       // a start row holds one id
        {"1", false, Store::Parent, "", "2,3", Store::Linked},      // an end row any number
        {"1", false, Store::Child, "2", "", Store::Refused},        // the start row is full
        {"1", false, Store::Child, "1", "", Store::Refused},        // even with this very book
        {"1", false, Store::Child, "", "2,3", Store::Linked},
        {"0", false, Store::Parent, "", "", Store::Linked},
        {"0", false, Store::Parent, "", "2", Store::Refused},       // either row full refuses
        {"0", false, Store::Child, "2", "", Store::Refused},
        {"0", false, Store::Child, "", "3", Store::Refused},
        {"2", false, Store::Parent, "2,3", "4", Store::Linked},     // many-to-many: no limit
        {"-1", false, Store::Child, "2", "3", Store::Linked},       // unknown kind: no limit
        {"7", false, Store::Parent, "2", "3", Store::Linked},
        {"1x", false, Store::Parent, "2", "", Store::Refused},      // leading integer 1
        {"abc", false, Store::Parent, "", "3", Store::Refused},     // integer value 0
        {QString(), false, Store::Parent, "2", "", Store::Refused}, // missing: one-to-one
        {"1", true, Store::Parent, "2", "", Store::Refused},        // ending in its table
        {"1", true, Store::Parent, "", "", Store::Linked},
        {"0", true, Store::Parent, "2", "", Store::Refused},
    };
    Links f;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("kind %1%2, %3, author '%4', book '%5'")
                         .arg(c.kind.isNull() ? "none" : c.kind, c.endsInTable ? " in table" : "",
                              c.side == Store::Parent ? "parent" : "child", c.author, c.book)
                         .toStdString());
        f.store("Authors", 1, c.author);
        f.store("Books", 1, c.book);
        Store links(f.db.get(), Links::line(c.kind, c.endsInTable));
        const Store::Result result =
            c.side == Store::Parent ? links.addRowIndexToRowAtParentIndex("1", "1") : links.addRowIndexToRowAtChildIndex("1", "1");
        EXPECT_EQ(result, c.result);
        const auto grown = [](const QString& list) { return list.isEmpty() ? QString("1") : list + ",1"; };
        if (c.result == Store::Refused) {
            EXPECT_EQ(f.stored("Authors", 1), c.author);
            EXPECT_EQ(f.stored("Books", 1), c.book);
        } else {
            EXPECT_EQ(f.stored("Authors", 1), c.author.split(',').contains("1") ? c.author : grown(c.author));
            EXPECT_EQ(f.stored("Books", 1), c.endsInTable ? c.book : grown(c.book));
        }
    }
}

TEST(RelationshipLinkStore, NeverLinksTheSameIdTwice)
{
    Links f;
    Store links(f.db.get(), Links::line("2"));
    EXPECT_EQ(links.addRowIndexToRowAtParentIndex("3", "1"), Store::Linked);
    EXPECT_EQ(links.addRowIndexToRowAtParentIndex("3", "1"), Store::Linked);
    EXPECT_EQ(links.addRowIndexToRowAtChildIndex("1", "3"), Store::Linked);
    EXPECT_EQ(f.stored("Authors", 1), "3");
    EXPECT_EQ(f.stored("Books", 3), "1");

    // A half link left by an older writer is completed, not doubled.
    f.store("Books", 4, "2");
    EXPECT_EQ(links.addRowIndexToRowAtChildIndex("2", "4"), Store::Linked);
    EXPECT_EQ(f.stored("Books", 4), "2");
    EXPECT_EQ(f.stored("Authors", 2), "4");
}

TEST(RelationshipLinkStore, LineEndingInItsTableKeepsOneSide)
{
    Links f;
    f.store("Books", 2, "untouched");
    Store links(f.db.get(), Links::line("2", true));
    EXPECT_FALSE(links.hasInverse());
    EXPECT_EQ(links.addRowIndexToRowAtParentIndex("2", "1"), Store::Linked);
    EXPECT_EQ(f.stored("Authors", 1), "2");
    EXPECT_EQ(f.stored("Books", 2), "untouched");
    // From the end side there is no list to read or write; the start row still gets the link.
    EXPECT_TRUE(links.rawRowIndexesOfRowAtChildIndex("2").isNull());
    EXPECT_EQ(links.addRowIndexToRowAtChildIndex("3", "2"), Store::Linked);
    EXPECT_EQ(f.stored("Authors", 3), "2");
    EXPECT_EQ(f.stored("Books", 2), "untouched");
    EXPECT_EQ(links.removeRowIndexFromRowAtParentIndex("2", "1"), Store::Linked);
    EXPECT_EQ(f.stored("Authors", 1), "");
    EXPECT_EQ(f.stored("Books", 2), "untouched");
}

TEST(RelationshipLinkStore, FailureHalfWayChangesNeitherSide)
{
    // The last write of each change fails: the first one is taken back, the store answers
    // Failed with the statement's error, and an outer transaction of the caller survives.
    struct Case {
        const char* name;
        QString broken;  // the table whose UPDATE fails
        bool outerTransaction;
        std::function<Store::Result(Store&)> change;
    } cases[] = {
        {"add from parent", "Books", false, [](Store& s) { return s.addRowIndexToRowAtParentIndex("2", "1"); }},
        {"add from child", "Authors", false, [](Store& s) { return s.addRowIndexToRowAtChildIndex("1", "2"); }},
        {"remove from parent", "Books", false, [](Store& s) { return s.removeRowIndexFromRowAtParentIndex("3", "1"); }},
        {"remove from child", "Authors", false, [](Store& s) { return s.removeRowIndexToRowAtChildIndex("1", "3"); }},
        {"add inside caller's transaction", "Books", true,
         [](Store& s) { return s.addRowIndexToRowAtParentIndex("2", "1"); }},
        {"new row", "Books", false, [](Store& s) { return s.addNewRow("1", Store::Parent); }},
        {"delete linked row", "Authors", false, [](Store& s) { return s.deleteLinkedRow("1", "3", Store::Child); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Links f;
        f.store("Authors", 1, "3");
        f.store("Books", 3, "1");
        f.breakWrites(c.broken);
        if (c.outerTransaction) {
            ASSERT_TRUE(f.db->beginTransaction());
            f.db->executeQuery("UPDATE `Authors` SET `Name` = 'kept' WHERE `id` = 5");
        }
        Store links(f.db.get(), Links::line("2"));
        EXPECT_EQ(c.change(links), Store::Failed);
        EXPECT_TRUE(links.lastError().contains("injected failure")) << links.lastError().toStdString();
        EXPECT_EQ(f.stored("Authors", 1), "3");
        EXPECT_EQ(f.stored("Books", 3), "1");
        EXPECT_EQ(f.stored("Books", 2), "NULL");
        EXPECT_EQ(f.rows("Books"), 5);
        EXPECT_EQ(f.rows("Authors"), 5);
        EXPECT_EQ(f.db->inTransaction(), c.outerTransaction);
        if (c.outerTransaction) {
            ASSERT_TRUE(f.db->commit());
            DBCursorRef name = f.db->executeQuery("SELECT `Name` FROM `Authors` WHERE `id` = 5");
            EXPECT_EQ(name->rowAtIndex(0).stringAt(0), "kept");
        }
    }
}

// A list the disk would not give is never taken for an empty one. Only the first read of each
// change fails, as a disk failing for a moment does: a store that went on would write the new
// list over the ids it did not read (losing links), or half a removal, or a new row. Each
// change answers Failed with the words of a failed read and changes nothing; a read answers
// no list and tells that it failed.
TEST(RelationshipLinkStore, AListThatCannotBeReadIsNeverTakenForAnEmptyOne)
{
    KTFullDisk disk;
    Links f;
    f.store("Authors", 1, "3,2");
    f.store("Books", 3, "1");
    f.store("Books", 2, "1");
    const QString failedRead = QStringLiteral("could not be read: the disk answered with an error");
    const struct {
        const char* name;
        std::function<Store::Result(Store&)> change;
    } changes[] = {
        {"add from parent", [](Store& s) { return s.addRowIndexToRowAtParentIndex("5", "1"); }},
        {"add from child", [](Store& s) { return s.addRowIndexToRowAtChildIndex("1", "5"); }},
        {"remove from parent", [](Store& s) { return s.removeRowIndexFromRowAtParentIndex("3", "1"); }},
        {"new row", [](Store& s) { return s.addNewRow("1", Store::Parent); }},
        {"delete linked row", [](Store& s) { return s.deleteLinkedRow("3", "1", Store::Parent); }},
    };
    Store links(f.db.get(), Links::line("2"));
    const auto failingOnce = [&](const std::function<void()>& work) {
        f.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.failNextReads(1);
        work();
        disk.failNextReads(0);
        ASSERT_GT(disk.failedReads(), before) << "the read did not reach the disk";
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        Store::Result result = Store::Linked;
        failingOnce([&] { result = c.change(links); });
        EXPECT_EQ(result, Store::Failed);
        EXPECT_TRUE(links.lastError().contains(failedRead)) << links.lastError().toStdString();
        EXPECT_EQ(f.stored("Authors", 1), "3,2");
        EXPECT_EQ(f.stored("Books", 3), "1");
        EXPECT_EQ(f.stored("Books", 2), "1");
        EXPECT_EQ(f.stored("Books", 5), "NULL");
        EXPECT_EQ(f.rows("Books"), 5);
        EXPECT_FALSE(f.db->inTransaction());
    }

    // Reads: no list, and said to have failed; a one-to-one makes no new row on a list not read.
    bool failed = false;
    QString raw = "stale";
    failingOnce([&] { raw = links.rawRowIndexesOfRowAtParentIndex("1", &failed); });
    EXPECT_TRUE(raw.isNull());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(links.lastError().contains(failedRead)) << links.lastError().toStdString();
    QStringList ids{"stale"};
    failingOnce([&] { ids = links.rowIndexesOfRowAtParentIndex("1", &failed); });
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(failed);
    Store oneToOne(f.db.get(), Links::line("0"));
    bool refused = false;
    failingOnce([&] { refused = oneToOne.wouldRefuseNewRow("4", Store::Parent, &failed); });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(failed);
    // Read whole, the same answers.
    EXPECT_EQ(links.rawRowIndexesOfRowAtParentIndex("1", &failed), "3,2");
    EXPECT_FALSE(failed);
    EXPECT_FALSE(oneToOne.wouldRefuseNewRow("4", Store::Parent, &failed));
    EXPECT_FALSE(failed);
}

TEST(RelationshipLinkStore, MissingRowsAndBrokenLinesFail)
{
    Links f;
    Store links(f.db.get(), Links::line("2"));
    EXPECT_EQ(links.addRowIndexToRowAtParentIndex("99", "1"), Store::Failed);  // no such book
    EXPECT_EQ(links.addRowIndexToRowAtChildIndex("1", "99"), Store::Failed);   // no such book
    EXPECT_EQ(f.stored("Authors", 1), "NULL");

    KTDict wrongField = Links::line("2");
    wrongField.set(RD::kEndField, "Nope`; DROP TABLE `Authors");
    Store broken(f.db.get(), wrongField);
    EXPECT_EQ(broken.addRowIndexToRowAtParentIndex("2", "1"), Store::Failed);
    EXPECT_FALSE(broken.lastError().isEmpty());
    EXPECT_EQ(f.stored("Authors", 1), "NULL");
    EXPECT_EQ(f.rows("Authors"), 5);

    Store noLine(f.db.get(), KTDict());
    EXPECT_EQ(noLine.addRowIndexToRowAtParentIndex("2", "1"), Store::Failed);
    EXPECT_TRUE(noLine.rawRowIndexesOfRowAtParentIndex("1").isNull());
}

TEST(RelationshipLinkStore, NewRowsAreLinkedOrNotMade)
{
    Links f;
    Store oneToMany(f.db.get(), Links::line("1"));
    QString made;
    EXPECT_EQ(oneToMany.addNewRow("1", Store::Parent, &made), Store::Linked);
    EXPECT_EQ(made, "6");
    EXPECT_EQ(f.stored("Authors", 1), "6");
    EXPECT_EQ(f.stored("Books", 6), "1");

    // The start row is full now: the refused add makes no row.
    made = "stale";
    EXPECT_EQ(oneToMany.addNewRow("1", Store::Parent, &made), Store::Refused);
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(f.rows("Books"), 6);

    // From the child side with the caller's own insert; an insert that fails leaves nothing.
    const auto named = [](KTDatabase* db, const QString& table) {
        db->executeQuery(QString("INSERT INTO `%1` (`Name`) VALUES ('new')").arg(table));
        return db->lastSucceeded() ? QString::number(db->lastInsertRowId()) : QString();
    };
    EXPECT_EQ(oneToMany.addNewRow("2", Store::Child, &made, named), Store::Linked);
    EXPECT_EQ(f.stored("Books", 2), made);
    EXPECT_EQ(f.stored("Authors", made.toInt()), "2");
    const auto failing = [](KTDatabase* db, const QString&) {
        db->executeQuery("INSERT INTO `Authors` (`Nowhere`) VALUES (1)");
        return QString();
    };
    EXPECT_EQ(oneToMany.addNewRow("2", Store::Child, &made, failing), Store::Failed);
    EXPECT_EQ(f.rows("Authors"), 6);
    EXPECT_EQ(f.stored("Books", 2), "6");
}

TEST(RelationshipLinkStore, DeletingALinkedRowLeavesNoIdBehind)
{
    Links f;
    Store links(f.db.get(), Links::line("2"));
    for (const char* author : {"1", "2", "3"})
        ASSERT_EQ(links.addRowIndexToRowAtParentIndex("4", author), Store::Linked);
    ASSERT_EQ(links.addRowIndexToRowAtParentIndex("5", "1"), Store::Linked);
    EXPECT_EQ(links.deleteLinkedRow("4", "1", Store::Parent), Store::Linked);
    EXPECT_EQ(f.stored("Books", 4), "missing");
    EXPECT_EQ(f.stored("Authors", 1), "5");
    EXPECT_EQ(f.stored("Authors", 2), "");
    EXPECT_EQ(f.stored("Authors", 3), "");
    EXPECT_EQ(f.stored("Books", 5), "1");
}

TEST(RelationshipLinkStore, BoundIdListSelectsWhatTheTextListSelects)
{
    // Ids as they may stand in old lists: the bound form must pick the same rows as the quoted
    // IN text the views used to build.
    Links f;
    const QStringList ids{"3", " 4", "4a", "", "007", "1e0", "2 ", "5.0", "-1", "99", "x'y"};
    QStringList quoted;
    for (const QString& id : ids)
        quoted << "'" + DBDatabase::escapeQuotes(id) + "'";
    DBCursorRef text = f.db->executeQuery("SELECT `id` FROM `Books` WHERE id IN (" + quoted.join(',') + ") ORDER BY `id`");
    DBCursorRef bound = f.db->executeQuery("SELECT `id` FROM `Books` WHERE " + Store::idListCondition() + " ORDER BY `id`",
                                           {Store::idListBinding(ids)});
    ASSERT_TRUE(text && bound);
    EXPECT_EQ(bound->valuesForColumn("Books.id"), text->valuesForColumn("Books.id"));
    EXPECT_EQ(bound->valuesForColumn("Books.id"), (QStringList{"1", "2", "3", "4", "5"}));
    DBCursorRef none = f.db->executeQuery("SELECT COUNT(*) FROM `Books` WHERE " + Store::idListCondition(),
                                          {Store::idListBinding({})});
    EXPECT_EQ(none->rowAtIndex(0).stringAt(0), "0");
}

// ---- The stored lists as another program sees them ----------------------------------------------

using IdLists = QHash<qint64, QStringList>;

// Every row's list of one table, read with the SQLite library on its own connection.
IdLists readWithSqlite(const QString& path, const char* table, const char* field, QString* error)
{
    IdLists lists;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return lists;
    }
    const QByteArray sql = QString("SELECT id, \"%1\" FROM \"%2\"").arg(field, table).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        *error = sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const QString list = text ? QString::fromUtf8(text) : QString();
        lists.insert(sqlite3_column_int64(stmt, 0), list.isEmpty() ? QStringList() : list.split(','));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return lists;
}

TEST(RelationshipLinkStore, EveryLinkIsMirroredOnDisk)
{
    // A scripted session of adds, removals, new rows, deletions and failing changes on a
    // many-to-many line; then another connection reads the file.
    Links f;
    Store links(f.db.get(), Links::line("2"));
    QRandomGenerator random(19);
    int failures = 0;
    for (int step = 0; step < 400; ++step) {
        const int authors = f.rows("Authors");
        const int books = f.rows("Books");
        const QString author = QString::number(1 + random.bounded(authors + 1));
        const QString book = QString::number(1 + random.bounded(books + 1));
        const bool broken = step % 37 == 36;
        if (broken)
            f.breakWrites(step % 2 ? "Authors" : "Books");
        Store::Result result = Store::Linked;
        switch (random.bounded(6)) {
        case 0: case 1: result = links.addRowIndexToRowAtParentIndex(book, author); break;
        case 2: result = links.addRowIndexToRowAtChildIndex(author, book); break;
        case 3: result = links.removeRowIndexFromRowAtParentIndex(book, author); break;
        case 4: result = links.addNewRow(author, Store::Parent); break;
        case 5: result = step % 3 ? links.removeRowIndexToRowAtChildIndex(author, book)
                                  : links.deleteLinkedRow(book, author, Store::Parent); break;
        }
        failures += result == Store::Failed;
        if (broken)
            f.mendWrites(step % 2 ? "Authors" : "Books");
    }
    EXPECT_GT(failures, 0);

    QString error;
    const IdLists authorLists = readWithSqlite(f.db->path(), "Authors", "Books", &error);
    const IdLists bookLists = readWithSqlite(f.db->path(), "Books", "Writers", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    int linkCount = 0;
    for (auto [own, other, ownName] : {std::tuple{&authorLists, &bookLists, "author"},
                                       std::tuple{&bookLists, &authorLists, "book"}}) {
        for (auto it = own->begin(); it != own->end(); ++it) {
            EXPECT_EQ(QSet<QString>(it.value().begin(), it.value().end()).size(), it.value().size())
                << ownName << " " << it.key() << " holds an id twice: " << it.value().join(',').toStdString();
            for (const QString& id : it.value()) {
                ++linkCount;
                ASSERT_TRUE(other->contains(id.toLongLong())) << ownName << " " << it.key() << " names missing row " << id.toStdString();
                EXPECT_TRUE(other->value(id.toLongLong()).contains(QString::number(it.key())))
                    << ownName << " " << it.key() << " -> " << id.toStdString() << " is not mirrored";
            }
        }
    }
    EXPECT_GT(linkCount, 100);
}

}  // namespace

namespace {

// Loans linked both to Members (Members.Loans and Loans.Member) and to Books (Books.Loans and
// Loans.Book), many to many, and named by Notes.About along a line that ends in Loans (no list
// on the loans' side). Loan n is linked to member n, to book n and to book 3, and named by note n.
struct Lending : KTDatabaseFixture {
    Lending()
    {
        db->executeQuery("PRAGMA synchronous = OFF");
        for (const char* sql :
             {"CREATE TABLE Members (id INTEGER PRIMARY KEY AUTOINCREMENT, Loans TEXT)",
              "CREATE TABLE Books (id INTEGER PRIMARY KEY AUTOINCREMENT, Loans TEXT)",
              "CREATE TABLE Loans (id INTEGER PRIMARY KEY AUTOINCREMENT, Member TEXT, Book TEXT)",
              "CREATE TABLE Notes (id INTEGER PRIMARY KEY AUTOINCREMENT, About TEXT)"})
            db->executeQuery(sql);
        for (int i = 1; i <= 3; ++i)
            for (const char* table : {"Members", "Books", "Loans", "Notes"})
                db->executeQuery(QString("INSERT INTO %1 DEFAULT VALUES").arg(table));
        KTList lines = KTList::make();
        lines.append(RD::makeLine("Members", "Loans", "Loans", "Member", RD::ManyToMany));
        lines.append(RD::makeLine("Books", "Loans", "Loans", "Book", RD::ManyToMany));
        lines.append(RD::makeLine("Notes", "About", "Loans", QString(), RD::ManyToMany));
        doc.setRelationships(KTDict{{RD::kLines, lines}});
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            EXPECT_EQ(Store(db.get(), lines.dictAt(0)).addRowIndex(n, n, Store::Parent), Store::Linked);
            EXPECT_EQ(Store(db.get(), lines.dictAt(1)).addRowIndex(n, n, Store::Parent), Store::Linked);
            EXPECT_EQ(Store(db.get(), lines.dictAt(1)).addRowIndex(n, "3", Store::Parent), Store::Linked);
            EXPECT_EQ(Store(db.get(), lines.dictAt(2)).addRowIndex(n, n, Store::Parent), Store::Linked);
        }
    }
    KTDict line(int i) { return doc.relationships().list(RD::kLines).dictAt(i); }
    // The first value a query gives, as text.
    std::string stored(const char* sql)
    {
        DBCursorRef c = db->executeQuery(sql);
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0).toStdString() : "none";
    }
    // The tables and triggers of the link index in the database.
    int linkIndexObjects()
    {
        DBCursorRef c = db->executeQuery("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'DV\\_Link%' ESCAPE '\\'");
        return c ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
    int rows(const QString& table)
    {
        DBCursorRef c = db->executeQuery(QString("SELECT COUNT(*) FROM `%1`").arg(table));
        return c ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
    // Every list of the other tables, "table id:list" joined by spaces.
    QString lists()
    {
        DBCursorRef c = db->executeQuery(
            "SELECT group_concat(t || ' ' || id || ':' || coalesce(l, ''), '  ') FROM ("
            "SELECT 'M' AS t, id, Loans AS l FROM Members UNION ALL SELECT 'B', id, Loans FROM Books "
            "UNION ALL SELECT 'N', id, About FROM Notes ORDER BY 1, 2)");
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : "none";
    }
};

}  // namespace

// A row deleted by any way the program deletes one (a nested list of either side, Delete Record,
// a form, a script) leaves its id in no list of any line: on its own line, on the other lines of
// its table, along a line that ends in its table. A list that cannot be changed keeps the row and
// every list as they were. A table that goes takes the ids of its rows out of every list.
TEST(RelationshipLinkStore, ARowDeletedLeavesItsIdInNoListOfAnyLine)
{
    const QString linked = "B 1:1  B 2:2  B 3:1,2,3  M 1:1  M 2:2  M 3:3  N 1:1  N 2:2  N 3:3";
    struct Case {
        const char* what;
        std::function<bool(Lending&)> remove;  // deletes loan 2
    } cases[] = {
        {"the member's nested list", [](Lending& f) { return Store(f.db.get(), f.line(0)).deleteLinkedRow("2", "2", Store::Parent) == Store::Linked; }},
        {"the book's nested list", [](Lending& f) { return Store(f.db.get(), f.line(1)).deleteLinkedRow("2", "3", Store::Parent) == Store::Linked; }},
        {"Delete Record, a form or a script", [](Lending& f) { return f.db->deleteFromTable("Loans", "2") && f.db->changes() == 1; }},
        {"inside a script's transaction", [](Lending& f) {
             f.db->beginTransaction();
             const bool deleted = f.db->deleteFromTable("Loans", "2");
             return f.db->commit() && deleted;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lending f;
        ASSERT_EQ(f.lists(), linked);
        EXPECT_TRUE(c.remove(f));
        EXPECT_EQ(f.lists(), "B 1:1  B 2:  B 3:1,3  M 1:1  M 2:  M 3:3  N 1:1  N 2:  N 3:3");
        EXPECT_EQ(f.rows("Loans"), 2);
    }

    {
        SCOPED_TRACE("a list that cannot be changed");
        Lending f;
        f.db->executeQuery("CREATE TRIGGER broken BEFORE UPDATE ON Notes BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
        EXPECT_FALSE(f.db->deleteFromTable("Loans", "2"));
        EXPECT_FALSE(f.db->lastSucceeded());
        EXPECT_EQ(f.lists(), linked);
        EXPECT_EQ(f.rows("Loans"), 3);
        EXPECT_EQ(Store(f.db.get(), f.line(0)).deleteLinkedRow("2", "2", Store::Parent), Store::Failed);
        EXPECT_EQ(f.lists(), linked);
        EXPECT_EQ(f.rows("Loans"), 3);
        EXPECT_EQ(f.linkIndexObjects(), 0) << "the index made for the delete goes back with it";
        EXPECT_FALSE(f.db->dropTable("Loans"));
        EXPECT_EQ(f.lists(), linked);
        EXPECT_EQ(f.rows("Loans"), 3);
    }
    {
        SCOPED_TRACE("the table of loans going");
        Lending f;
        ASSERT_TRUE(f.db->deleteFromTable("Loans", "2"));  // the index of Notes.About is made
        EXPECT_GT(f.linkIndexObjects(), 2);
        EXPECT_TRUE(f.db->dropTable("Loans"));
        EXPECT_EQ(f.lists(), "B 1:  B 2:  B 3:  M 1:  M 2:  M 3:  N 1:  N 2:  N 3:");
        EXPECT_EQ(f.rows("Loans"), -1);
        EXPECT_EQ(f.linkIndexObjects(), 2) << "the emptied lists keep no index and no trigger";
    }
}

// The rows whose lists name a deleted row, where its side keeps no list (Notes.About names loans),
// are found through the link index, whoever wrote the lists since it was made: another program
// adding, appending, replacing, moving a row or replacing it on a conflict, lists that are not
// plain ids, a trigger of the index dropped meanwhile (the index is then made anew), writes while
// the stored rows are still being read in, and a delete before they all are.
TEST(RelationshipLinkStore, TheRowsNamingADeletedRowAreFoundWhoeverWroteTheirLists)
{
    constexpr int kAll = -1;
    struct Case {
        const char* what;
        int readFirst;          // rows read into the index before another program writes (kAll: all)
        bool readRest;          // whether the rest are read in before the delete
        const char* sql;        // run by another program
        const char* notesAfter;  // once loan 2 is deleted
    } cases[] = {
        {"a note added", kAll, true, "INSERT INTO Notes (About) VALUES ('3,2')", "1:  2:  3:3  4:3"},
        {"a link added at the end", kAll, true, "UPDATE Notes SET About = About || ',2' WHERE id = 3", "1:  2:  3:3"},
        {"a list replaced", kAll, true, "UPDATE Notes SET About = '2,3' WHERE id = 3", "1:  2:  3:3"},
        {"a note given another id", kAll, true, "UPDATE Notes SET id = 10, About = '3,2' WHERE id = 1", "2:  3:3  10:3"},
        {"a note replaced on a conflict", kAll, true, "INSERT OR REPLACE INTO Notes (id, About) VALUES (3, '2,3')", "1:  2:  3:3"},
        {"ids among other texts", kAll, true, "UPDATE Notes SET About = 'x,2, 2,02,\"2\",2' WHERE id = 3",
         "1:  2:  3:x, 2,02,\"2\""},
        {"an id inside a quoted text", kAll, true, "UPDATE Notes SET About = '\"a,2,b\"' WHERE id = 3", "1:  2:  3:\"a,b\""},
        {"a trigger of the index dropped", kAll, true,
         "DROP TRIGGER DV_LinkIndex_1_update; UPDATE Notes SET About = '2,3' WHERE id = 3", "1:  2:  3:3"},
        {"lists written while the rows are read in", 1, true,
         "UPDATE Notes SET About = '2,3' WHERE id = 1; UPDATE Notes SET About = '2,3' WHERE id = 3", "1:3  2:  3:3"},
        {"a delete before every row is read in", 0, false, "UPDATE Notes SET About = '2,3' WHERE id = 3", "1:  2:  3:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lending f;
        KTDatabase* db = f.db.get();
        ASSERT_TRUE(db->deleteFromTable("Loans", "1"));  // the first delete makes the index
        const auto readIn = [db](int rows) {
            for (int read = 0; rows == kAll || read < rows; ++read)
                if (KTLinkIndex::buildSlice(db, 1) != KTLinkIndex::More)
                    return;
        };
        readIn(c.readFirst);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db->path().toUtf8().constData(), &other), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(other);
        if (c.readRest)
            readIn(kAll);
        EXPECT_EQ(f.stored("SELECT count(*) FROM DV_LinkLists WHERE pending IS NULL"), c.readRest ? "1" : "0");
        ASSERT_TRUE(db->deleteFromTable("Loans", "2")) << db->lastError().toStdString();
        EXPECT_EQ(f.stored("SELECT group_concat(id || ':' || coalesce(About, ''), '  ') FROM (SELECT id, About FROM Notes "
                           "ORDER BY id)"),
                  c.notesAfter);
    }
}

// The rows stored before the index are read in a slice at a time, then written into it in its
// own order, each slice of writing in a transaction of its own and never inside one someone holds
// (a script's); a failure left for its caller to read is left as it was.
TEST(RelationshipLinkStore, TheIndexIsReadInOnlyBetweenOtherWork)
{
    Lending f;
    KTDatabase* db = f.db.get();
    ASSERT_TRUE(db->deleteFromTable("Loans", "1"));
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::Later);
    ASSERT_TRUE(db->commit());
    db->executeQuery("SELECT nothing FROM nowhere");
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::Later);
    EXPECT_FALSE(db->lastSucceeded());
    db->executeQuery("SELECT 1");
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::More);  // notes 1 and 2 read
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::More);  // note 3 read
    EXPECT_EQ(f.stored("SELECT count(*) FROM DV_LinkIndex"), "0");
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::Later);
    ASSERT_TRUE(db->commit());
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::More);  // written, the index whole
    EXPECT_EQ(KTLinkIndex::buildSlice(db, 2), KTLinkIndex::Done);
    EXPECT_EQ(f.stored("SELECT count(*) FROM DV_LinkLists WHERE pending IS NULL"), "1");
    EXPECT_EQ(f.stored("SELECT group_concat(linked || '@' || holder, ' ') FROM DV_LinkIndex"), "2@2 3@3");
    // The builder the delete woke does the same between events.
    ASSERT_TRUE(db->deleteFromTable("Loans", "2"));
    db->executeQuery("UPDATE DV_LinkLists SET pending = 0");
    KTLinkIndex::wakeBuilder(db);
    EXPECT_TRUE(KTTestWait::until([&] { return !KTLinkIndex::isBuilding(db); }));
    EXPECT_EQ(f.stored("SELECT count(*) FROM DV_LinkLists WHERE pending IS NULL"), "1");
    EXPECT_EQ(f.stored("SELECT group_concat(linked || '@' || holder, ' ') FROM DV_LinkIndex"), "3@3");
}
