// The SQLite object layer: cursors and their column names, bound values, errors told from
// empty results, transactions and the table helpers.
#include "core/data/DBDatabase.h"

#include "core/tests/KTFullDisk.h"

#include "platform/testing/KTTestFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Failures name texts as texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class DBDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<DBDatabase>(dir.filePath(QStringLiteral("test.sqlite")));
        ASSERT_TRUE(db->open());
    }
    QTemporaryDir dir;
    std::unique_ptr<DBDatabase> db;
};

TEST_F(DBDatabaseTest, NewDatabaseGetsRegistryTableOnlyWhenEmpty)
{
    auto cursor = db->executeQuery(QStringLiteral("PRAGMA table_info(DBL_SchemaTable)"));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->valuesForColumn(QStringLiteral("name")),
              (QStringList{"DBL_TableIdentifier", "DBL_ColumnIdentifier", "DBL_DatatypeIdentifier"}));

    // Reopening a database that holds tables adds nothing.
    db->executeQuery(QStringLiteral("DROP TABLE DBL_SchemaTable; CREATE TABLE t (a TEXT)"));
    db->close();
    EXPECT_FALSE(db->executeQuery(QStringLiteral("SELECT 1")));
    EXPECT_NE(db->lastErrorCode(), 0);
    ASSERT_TRUE(db->open());
    auto tables = db->executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->valuesForColumn(QStringLiteral("sqlite_master.name")), QStringList{"t"});
}

TEST_F(DBDatabaseTest, CursorNamesColumnsAndReadsNullAsText)
{
    ASSERT_FALSE(db->executeQuery(QStringLiteral(
        "CREATE TABLE `My Table` (id INTEGER PRIMARY KEY, `first name` TEXT, n REAL);"
        "INSERT INTO `My Table` (`first name`, n) VALUES ('Ann', 1.5);"
        "INSERT INTO `My Table` (`first name`, n) VALUES (NULL, 2)")));
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    EXPECT_EQ(db->lastInsertRowId(), 2);

    auto cursor = db->executeQuery(QStringLiteral("  select id, `first name`, COUNT(*) OVER () FROM `My Table` ORDER BY id"));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->rowCount(), 2);
    EXPECT_EQ(cursor->columnCount(), 3);
    QStringList names = cursor->columnNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"COUNT(*) OVER ()", "My Table.first name", "My Table.id"}));
    EXPECT_EQ(cursor->rowAtIndex(0).stringForColumn(QStringLiteral("My Table.first name")), "Ann");
    EXPECT_EQ(cursor->rowAtIndex(1).stringForColumn(QStringLiteral("My Table.first name")), "<null>");
    EXPECT_TRUE(cursor->rowAtIndex(1).stringForColumn(QStringLiteral("first name")).isNull());
    EXPECT_TRUE(cursor->rowAtIndex(2).isNull());
    EXPECT_EQ(cursor->valuesForColumn(QStringLiteral("My Table.id")), (QStringList{"1", "2"}));

    // An empty text is no NULL; texts beyond ASCII come back whole.
    auto texts = db->executeQuery(QStringLiteral("SELECT '', NULL, ?"), {QString::fromUtf8("Zoë \u00e9t\u00e9")});
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->rowAtIndex(0).isNullAt(0));
    EXPECT_TRUE(texts->rowAtIndex(0).stringAt(0).isEmpty());
    EXPECT_FALSE(texts->rowAtIndex(0).stringAt(0).isNull());
    EXPECT_TRUE(texts->rowAtIndex(0).isNullAt(1));
    EXPECT_EQ(texts->rowAtIndex(0).stringAt(2), QString::fromUtf8("Zoë \u00e9t\u00e9"));
}

// A table's change stamp stays while nothing touches its rows, and moves with whatever may have
// changed them, whichever way it came.
TEST_F(DBDatabaseTest, ATablesChangeStampMovesWithEveryChangeOfItsRowsAndOnlyThen)
{
    db->executeQuery("CREATE TABLE t (a TEXT); CREATE TABLE other (b TEXT); INSERT INTO t VALUES ('1'), ('2'); "
                     "CREATE TABLE keyed (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID; INSERT INTO keyed VALUES ('a', '1')");
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    auto raw = [this](const char* sql) {
        ASSERT_EQ(sqlite3_exec(db->handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<Case> cases{
        {"a read", [&] { db->executeQuery("SELECT * FROM t"); }, false},
        {"another table's rows", [&] { db->executeQuery("INSERT INTO other VALUES ('x')"); }, false},
        {"another table's rows, raw", [&] { raw("DELETE FROM other WHERE b = 'x'"); }, false},
        {"an insert", [&] { db->executeQuery("INSERT INTO t VALUES ('3')"); }, true},
        {"a raw insert", [&] { raw("INSERT INTO t VALUES ('4')"); }, true},
        {"an update", [&] { db->executeQuery("UPDATE t SET a = 'x' WHERE a = '4'"); }, true},
        {"a delete", [&] { db->executeQuery("DELETE FROM t WHERE a = 'x'"); }, true},
        {"a table emptied at once", [&] { db->executeQuery("DELETE FROM t"); }, true},
        {"a rollback",
         [&] {
             db->beginTransaction();
             db->executeQuery("INSERT INTO other VALUES ('y')");
             db->rollback();
         },
         true},
        {"a change of the schema", [&] { db->executeQuery("CREATE TABLE third (c TEXT)"); }, true},
        // SQLite tells of no row of a table without row ids: any table may have changed.
        {"a table without row ids", [&] { db->executeQuery("UPDATE keyed SET v = '2'"); }, true},
        {"another connection's commit",
         [&] {
             sqlite3* other = nullptr;
             ASSERT_EQ(DBDatabase::openConnection(db->path(), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
             sqlite3_exec(other, "INSERT INTO other VALUES ('z')", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         },
         true},
    };
    for (const Case& c : cases) {
        const quint64 before = db->changeStampOfTable("T");  // names in any letter case
        const quint64 all = db->changeStampOfDatabase();
        c.change();
        EXPECT_EQ(db->changeStampOfTable("t") != before, c.moves) << c.what;
        EXPECT_EQ(db->changeStampOfDatabase() != all, c.moves || std::string(c.what) != "a read") << c.what;
    }
}

TEST_F(DBDatabaseTest, BoundValuesAreNeverSql)
{
    db->executeQuery(QStringLiteral("CREATE TABLE t (a TEXT, b REAL, c BLOB)"));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    db->executeQuery(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                     {hostile, 2.5, QByteArray("\x00\x01", 2)});
    ASSERT_TRUE(db->lastSucceeded());
    auto cursor = db->executeQuery(QStringLiteral("SELECT a, b, typeof(c), length(c) FROM t WHERE a = ?"), {hostile});
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->rowCount(), 1);
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(0), hostile);
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(1), "2.5");
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(2), "blob");
    EXPECT_EQ(cursor->rowAtIndex(0).stringAt(3), "2");
}

TEST_F(DBDatabaseTest, ErrorIsToldFromEmptyResult)
{
    db->executeQuery(QStringLiteral("CREATE TABLE t (a TEXT)"));
    auto empty = db->executeQuery(QStringLiteral("SELECT a FROM t"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rowCount(), 0);
    EXPECT_TRUE(db->lastSucceeded());
    EXPECT_TRUE(db->lastError().isEmpty());

    EXPECT_FALSE(db->executeQuery(QStringLiteral("SELECT nope FROM t")));
    EXPECT_NE(db->lastErrorCode(), 0);
    EXPECT_FALSE(db->lastError().isEmpty());

    // A failing statement in a run of several stops the run and is reported.
    db->executeQuery(QStringLiteral("INSERT INTO t VALUES ('1'); INSERT INTO missing VALUES (1); INSERT INTO t VALUES ('3')"));
    EXPECT_FALSE(db->lastSucceeded());
    EXPECT_EQ(db->rowCountForTable(QStringLiteral("t")), 1);
    EXPECT_TRUE(db->lastSucceeded());

    // A NUL byte ends the text: what comes before runs, what comes after never does (and the
    // run ends instead of looping on it).
    for (const char* after : {"", " ", "; INSERT INTO t VALUES ('9')"}) {
        const QString sql = QStringLiteral("INSERT INTO t VALUES ('2');") + QChar(0) + QString::fromLatin1(after);
        db->executeQuery(sql);
        EXPECT_TRUE(db->lastSucceeded()) << after;
    }
    auto rows = db->executeQuery(QStringLiteral("SELECT a FROM t ORDER BY a"));
    EXPECT_EQ(rows->valuesForColumn(QStringLiteral("t.a")), (QStringList{"1", "2", "2", "2"}));
}

TEST_F(DBDatabaseTest, TransactionsNestAsOneAndRollBack)
{
    db->executeQuery(QStringLiteral("CREATE TABLE t (a TEXT)"));
    EXPECT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->beginExclusiveTransaction());  // already open: does nothing
    EXPECT_TRUE(db->inTransaction());
    db->executeQuery(QStringLiteral("INSERT INTO t VALUES ('a')"));
    EXPECT_TRUE(db->commit());
    EXPECT_FALSE(db->inTransaction());

    EXPECT_TRUE(db->beginExclusiveTransaction());
    db->executeQuery(QStringLiteral("INSERT INTO t VALUES ('b')"));
    EXPECT_TRUE(db->rollback());
    EXPECT_EQ(db->rowCountForTable(QStringLiteral("t")), 1);
}

// A held transaction holds only the writes made as its own: any other write, schema change or
// savepoint commits it first, and a savepoint's work stays its own (taken back alone).
TEST_F(DBDatabaseTest, AHeldTransactionHoldsOnlyItsOwnWrites)
{
    db->executeQuery(QStringLiteral("CREATE TABLE t (a TEXT)"));
    db->executeQuery(QStringLiteral("CREATE TABLE gone (a TEXT)"));
    DBDatabase other(db->path());  // sees what is committed
    ASSERT_TRUE(other.open());
    auto committed = [&](const QString& sql) {
        const DBCursorRef c = other.executeQuery(sql);
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(nothing)");
    };
    auto ownWrite = [&](const QString& value) {
        const DBDatabase::OwnWrites own(db.get());
        db->executeQuery(QStringLiteral("INSERT INTO t VALUES (?)"), {value});
    };
    struct Case {
        const char* name;
        QStringList statements;
        const char* check;  // a query of the committed database
        const char* expected;
    };
    const Case cases[] = {
        {"a row", {"INSERT INTO t VALUES ('other')"}, "SELECT COUNT(*) FROM t WHERE a = 'other'", "1"},
        {"a new table", {"CREATE TABLE fresh (a TEXT)"}, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'fresh'", "1"},
        {"a rename", {"ALTER TABLE fresh RENAME TO renamed"}, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'renamed'",
         "1"},
        {"a drop", {"DROP TABLE gone"}, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'gone'", "0"},
        {"a savepoint kept", {"SAVEPOINT s", "CREATE TABLE saved (a TEXT)", "RELEASE s"},
         "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'saved'", "1"},
        {"a savepoint taken back", {"SAVEPOINT s", "CREATE TABLE fleeting (a TEXT)", "ROLLBACK TO s", "RELEASE s"},
         "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'fleeting'", "0"},
    };
    int held = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(db->beginHeldTransaction()) << c.name;
        ownWrite(QStringLiteral("held %1").arg(++held));
        ownWrite(QStringLiteral("held %1").arg(++held));
        EXPECT_TRUE(db->holdsTransaction()) << c.name << ": its own writes join it";
        db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM t"));  // a read joins it too
        EXPECT_TRUE(db->holdsTransaction()) << c.name;
        EXPECT_EQ(committed("SELECT COUNT(*) FROM t WHERE a LIKE 'held %'"), QString::number(held - 2)) << c.name;
        for (const QString& statement : c.statements) {
            db->executeQuery(statement);
            EXPECT_TRUE(db->lastSucceeded()) << c.name << ": " << statement.toStdString() << ": "
                                             << db->lastError().toStdString();
        }
        EXPECT_FALSE(db->inTransaction()) << c.name;
        EXPECT_EQ(committed("SELECT COUNT(*) FROM t WHERE a LIKE 'held %'"), QString::number(held)) << c.name;
        EXPECT_EQ(committed(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected)) << c.name;
    }
}

// A read held by another connection keeps a commit out of a file without a write-ahead log. The
// held transaction's failed commit is never forgotten: it stays open and held, nothing of anyone
// else joins it (their work fails instead), a copy refuses to leave it out, and it commits once
// the reader is gone. With the log, the same commit goes through at once and the copy is still
// a plain single file.
TEST_F(DBDatabaseTest, AHeldCommitThatMeetsAReaderIsNeverForgotten)
{
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "write-ahead log" : "rollback journal");
        const QString path = dir.filePath(logged ? QStringLiteral("logged.sqlite") : QStringLiteral("plain.sqlite"));
        DBDatabase base(path);
        ASSERT_TRUE(base.open());
        if (logged)
            ASSERT_TRUE(base.useWriteAheadLog());
        base.executeQuery(QStringLiteral("CREATE TABLE t (a TEXT)"));
        sqlite3_busy_timeout(base.handle(), 0);
        auto committed = [&] {
            DBDatabase other(path);
            const DBCursorRef c = other.open() ? other.executeQuery(QStringLiteral("SELECT group_concat(a) FROM t")) : nullptr;
            return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(nothing)");
        };

        ASSERT_TRUE(base.beginHeldTransaction());
        {
            const DBDatabase::OwnWrites own(&base);
            base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('run')"));
        }
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString copy = dir.filePath(logged ? QStringLiteral("logged-copy") : QStringLiteral("plain-copy"));
        if (logged) {
            EXPECT_TRUE(base.commitHeldTransaction());
        } else {
            EXPECT_FALSE(base.commitHeldTransaction());
            EXPECT_TRUE(base.holdsTransaction()) << "the failed commit leaves the run's writes held";
            EXPECT_FALSE(base.heldWritesLost());
            base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('person')"));
            EXPECT_FALSE(base.lastSucceeded()) << "another's write never joins the run's";
            EXPECT_FALSE(base.beginTransaction());
            EXPECT_FALSE(base.rollback());
            EXPECT_TRUE(base.holdsTransaction()) << "a rollback never takes the run's writes back";
            QString why;
            EXPECT_FALSE(base.copyTo(copy, &why));
            EXPECT_TRUE(why.contains(QStringLiteral("running script"))) << why.toStdString();
            EXPECT_FALSE(QFileInfo::exists(copy));
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            EXPECT_TRUE(base.commitHeldTransaction());
        }
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(committed(), QStringLiteral("run"));
        base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('person')"));
        EXPECT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
        // Copied while the other program still reads, and once it has let go.
        QString why;
        EXPECT_TRUE(base.copyTo(copy, &why)) << why.toStdString();
        sqlite3_close(reader);
        const QString later = copy + QStringLiteral("-later");
        EXPECT_TRUE(base.copyTo(later, &why)) << why.toStdString();
        for (const QString& made : {copy, later}) {
            QFile file(made);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray header = file.read(20);
            EXPECT_EQ(int(header.at(18)), 1) << "a plain single file";
            EXPECT_EQ(int(header.at(19)), 1);
            EXPECT_FALSE(QFileInfo::exists(made + QStringLiteral("-wal")));
            DBDatabase copied(made);
            ASSERT_TRUE(copied.open());
            const DBCursorRef rows = copied.executeQuery(QStringLiteral("SELECT group_concat(a) FROM t"));
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->rowAtIndex(0).stringAt(0), QStringLiteral("run,person"));
        }
    }
}

// A full disk makes SQLite take back the whole held transaction, whichever statement meets it:
// one of the run's own writes (its pages no longer fit the cache), another's write or a copy
// that commits it first, or its own commit. Every write of it is then lost, and asking by the
// transaction's number says so, also after a later transaction of the run was committed.
TEST_F(DBDatabaseTest, AHeldTransactionTakenBackLosesEveryWriteOfItWhoeverMetTheFailure)
{
    KTFullDisk disk;
    const QString path = dir.filePath(QStringLiteral("full.sqlite"));
    DBDatabase base(path);
    ASSERT_TRUE(base.open());
    ASSERT_TRUE(base.useWriteAheadLog());
    base.executeQuery(QStringLiteral("CREATE TABLE t (a TEXT); PRAGMA cache_size = 20"));
    ASSERT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
    auto rows = [&] {
        const DBCursorRef c = base.executeQuery(QStringLiteral("SELECT COUNT(*) FROM t"));
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    };
    auto ownWrite = [&](int bytes) {
        const DBDatabase::OwnWrites own(&base);
        base.executeQuery(QStringLiteral("INSERT INTO t VALUES (hex(randomblob(?)))"), {bytes});
        return base.lastSucceeded();
    };
    const struct {
        const char* name;
        std::function<void()> meetTheFullDisk;
    } cases[] = {
        {"the run's own write", [&] {
             int tries = 0;
             while (ownWrite(2000) && ++tries < 1000) {}
             EXPECT_LT(tries, 1000) << "the cache never spilled";
         }},
        {"another's write", [&] {
             base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('person')"));
             EXPECT_FALSE(base.lastSucceeded());
         }},
        {"a copy", [&] {
             QString why;
             EXPECT_FALSE(base.copyTo(dir.filePath(QStringLiteral("copy")), &why));
         }},
        {"its own commit", [&] { EXPECT_FALSE(base.commitHeldTransaction()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = rows();
        ASSERT_TRUE(base.beginHeldTransaction());
        const quint64 number = base.heldTransactionNumber();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(ownWrite(10));
        EXPECT_EQ(base.heldOutcome(number), DBDatabase::HeldOutcome::Open);
        disk.setFull(true);
        c.meetTheFullDisk();
        disk.setFull(false);
        EXPECT_FALSE(base.holdsTransaction());
        EXPECT_EQ(rows(), before) << "every write of it went";
        QString why;
        EXPECT_EQ(base.heldOutcome(number, &why), DBDatabase::HeldOutcome::Lost);
        EXPECT_TRUE(why.contains(QStringLiteral("disk is full"))) << why.toStdString();

        // The next transaction commits; the loss of the one before stays told.
        ASSERT_TRUE(base.beginHeldTransaction());
        const quint64 next = base.heldTransactionNumber();
        EXPECT_NE(next, number);
        ASSERT_TRUE(ownWrite(10));
        EXPECT_TRUE(base.commitHeldTransaction());
        EXPECT_EQ(base.heldOutcome(next), DBDatabase::HeldOutcome::Committed);
        EXPECT_EQ(base.heldOutcome(number), DBDatabase::HeldOutcome::Lost);
        EXPECT_EQ(rows(), before + 1);
    }
}

// A read that fails on a failing disk (an I/O error) makes SQLite take back the whole transaction
// it ran in, the held one too, whoever stepped it: this object, or a reader stepping straight on
// the connection (a grid's rows, a script's table read, a report). Every write of it is told lost
// with that failure, and what begins next is a transaction of its own: a person's work asked to
// be taken back is taken back, never committed as the run's writes would be.
TEST_F(DBDatabaseTest, AHeldTransactionAFailedReadTookBackIsToldLostAndNeverTakenForTheNextOne)
{
    KTFullDisk disk;
    const QString path = dir.filePath(QStringLiteral("failing.sqlite"));
    DBDatabase base(path);
    ASSERT_TRUE(base.open());
    ASSERT_TRUE(base.useWriteAheadLog());
    // A table larger than the page cache: reading it goes to the disk.
    base.executeQuery(QStringLiteral("CREATE TABLE big (a BLOB); CREATE TABLE t (a TEXT); "
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                     "INSERT INTO big SELECT randomblob(300) FROM n; PRAGMA cache_size = 10"));
    ASSERT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
    auto rows = [&] {
        const DBCursorRef c = base.executeQuery(QStringLiteral("SELECT COUNT(*) FROM t"));
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    };
    const QString readBig = QStringLiteral("SELECT sum(length(a)) FROM big");
    const struct {
        const char* name;
        std::function<void()> failedRead;
    } doors[] = {
        {"a query stepped straight on the connection", [&] {
             sqlite3_stmt* stmt = nullptr;
             ASSERT_EQ(sqlite3_prepare_v2(base.handle(), readBig.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_step(stmt) & 0xff, SQLITE_IOERR);
             sqlite3_finalize(stmt);
         }},
        {"a query of the object", [&] {
             base.executeQuery(readBig);
             EXPECT_FALSE(base.lastSucceeded());
         }},
    };
    const struct {
        const char* name;
        std::function<void()> takenBack;
    } nextWork[] = {
        {"a begin and a rollback", [&] {
             ASSERT_TRUE(base.beginTransaction());
             base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('person')"));
             EXPECT_TRUE(base.rollback());
         }},
        {"a savepoint rolled back to", [&] {
             base.executeQuery(QStringLiteral("SAVEPOINT person; INSERT INTO t VALUES ('person'); ROLLBACK TO person; "
                                              "RELEASE person"));
             EXPECT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
         }},
    };
    for (const auto& door : doors) {
        for (const auto& next : nextWork) {
            SCOPED_TRACE(std::string(door.name) + ", then " + next.name);
            const int before = rows();
            ASSERT_TRUE(base.beginHeldTransaction());
            const quint64 number = base.heldTransactionNumber();
            for (int i = 0; i < 20; ++i) {
                const DBDatabase::OwnWrites own(&base);
                base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('run')"));
                ASSERT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
            }
            const int failedBefore = disk.failedReads();
            disk.setUnreadable(true);
            door.failedRead();
            disk.setUnreadable(false);
            ASSERT_GT(disk.failedReads(), failedBefore) << "the read did not reach the disk";
            EXPECT_FALSE(base.holdsTransaction());

            next.takenBack();
            EXPECT_FALSE(base.inTransaction());
            EXPECT_EQ(rows(), before) << "the run's writes went with the failure, the person's with the rollback";
            QString why;
            EXPECT_EQ(base.heldOutcome(number, &why), DBDatabase::HeldOutcome::Lost);
            EXPECT_TRUE(why.contains(QStringLiteral("could not be read: the disk answered with an error"))) << why.toStdString();
        }
    }
}

// A read the disk refuses (EIO, which SQLite's own layer answers as a damaged file) is told as a
// failed read, by its extended result code, wherever it is met: a query, a count (never answered
// as an empty table, nor kept), a copy of the file. The file itself is whole.
TEST_F(DBDatabaseTest, AReadTheDiskRefusedIsToldAsAFailedReadNotAsDamage)
{
    KTFullDisk disk;
    DBDatabase base(dir.filePath(QStringLiteral("failing.sqlite")));
    ASSERT_TRUE(base.open());
    ASSERT_TRUE(base.useWriteAheadLog());
    // Larger than the page cache: reading it goes to the disk.
    base.executeQuery(QStringLiteral("CREATE TABLE big (a BLOB); "
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                     "INSERT INTO big SELECT randomblob(300) FROM n; PRAGMA cache_size = 10"));
    ASSERT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
    const struct {
        const char* door;
        std::function<bool()> failed;  // the read failed, and said so
    } doors[] = {
        {"a query", [&] { return !base.executeQuery(QStringLiteral("SELECT sum(length(a)) FROM big")); }},
        {"a count", [&] { return base.rowCountForTable(QStringLiteral("big")) == 0 && !base.lastSucceeded(); }},
        {"a copy of the file", [&] { return !base.copyTo(dir.filePath(QStringLiteral("copy%1.sqlite").arg(disk.failedReads()))); }},
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        base.executeQuery(QStringLiteral("PRAGMA shrink_memory"));  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        const bool failed = d.failed();
        disk.setUnreadable(false);
        ASSERT_GT(disk.failedReads(), before) << "the read did not reach the disk";
        EXPECT_TRUE(failed);
        if (std::string(d.door) != "a copy of the file") {
            EXPECT_EQ(base.lastErrorCode(), SQLITE_IOERR_READ) << base.lastError().toStdString();
            EXPECT_EQ(base.lastFailure(), DBDatabase::Failure::ReadFailed);
            EXPECT_FALSE(base.lastFailureText().contains(QStringLiteral("damaged"))) << base.lastFailureText().toStdString();
        }
    }
    EXPECT_EQ(base.rowCountForTable(QStringLiteral("big")), 3000) << "the failed count was not kept";
    const DBCursorRef check = base.executeQuery(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->rowAtIndex(0).stringAt(0), QStringLiteral("ok"));
}

// Every failure is told in its own words, by SQLite's extended result code: a read that failed
// (the disk, the memory, another writer) never as damage, and damage never as a failed read.
TEST(DBDatabaseFailures, EachFailureIsToldInItsOwnWords)
{
    using F = DBDatabase::Failure;
    const struct {
        int code;
        F failure;
        const char* words;
        bool failedRead;  // what was read before it may still be shown
    } cases[] = {
        {SQLITE_IOERR_READ, F::ReadFailed, "could not be read: the disk answered with an error", true},
        {SQLITE_IOERR_SHORT_READ, F::ReadFailed, "could not be read: the disk answered with an error", true},
        {SQLITE_IOERR_CORRUPTFS, F::ReadFailed, "could not be read: the disk answered with an error", true},
        {SQLITE_IOERR_WRITE, F::DiskError, "could not be written to or read", true},
        {SQLITE_IOERR_FSYNC, F::DiskError, "could not be written to or read", true},
        {SQLITE_NOMEM, F::NoMemory, "not enough memory", true},
        {SQLITE_IOERR_NOMEM, F::NoMemory, "not enough memory", true},
        {SQLITE_BUSY, F::Busy, "is busy", true},
        {SQLITE_BUSY_SNAPSHOT, F::Busy, "is busy", true},
        {SQLITE_CORRUPT, F::Damaged, "is damaged", true},
        {SQLITE_CORRUPT_INDEX, F::Damaged, "is damaged", true},
        {SQLITE_NOTADB, F::Damaged, "is damaged", true},
        {SQLITE_FULL, F::DiskFull, "The disk is full", false},
        {SQLITE_AUTH, F::NotAllowed, "not allowed", false},
        {SQLITE_ERROR, F::Other, "The database answered", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString text = QString::fromUtf8(sqlite3_errstr(c.code));
        EXPECT_EQ(DBDatabase::failureOf(c.code, text), c.failure);
        const QString words = DBDatabase::failureText(c.code, text);
        EXPECT_TRUE(words.contains(QLatin1String(c.words))) << words.toStdString();
        EXPECT_EQ(words.contains(QStringLiteral("damaged")), c.failure == F::Damaged) << words.toStdString();
        EXPECT_EQ(DBDatabase::isFailedRead(c.failure), c.failedRead);
    }
}

// A long transaction (an import's) holds only its own work: anyone else's write, or anything
// that would begin, end or nest a transaction, is refused while it is open, and a run's writes
// cannot begin their held transaction (they wait); its rollback takes back its own work alone.
TEST_F(DBDatabaseTest, ALongTransactionHoldsOnlyItsOwnWork)
{
    db->executeQuery(QStringLiteral("CREATE TABLE t (a TEXT)"));
    ASSERT_TRUE(db->beginLongTransaction());
    {
        const DBDatabase::OwnWrites own(db.get());
        db->executeQuery(QStringLiteral("CREATE TABLE imported (b TEXT); INSERT INTO imported VALUES ('x')"));
        ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    }
    for (const char* other : {"INSERT INTO t VALUES ('person')", "CREATE TABLE mine (c TEXT)", "SAVEPOINT s", "COMMIT",
                              "ROLLBACK", "BEGIN", "DELETE FROM imported"}) {
        db->executeQuery(QString::fromLatin1(other));
        EXPECT_FALSE(db->lastSucceeded()) << other;
        EXPECT_EQ(db->lastError(), DBDatabase::busyWithLongTransactionText()) << other;
        EXPECT_TRUE(db->holdsLongTransaction()) << other;
    }
    EXPECT_FALSE(db->beginHeldTransaction());
    EXPECT_TRUE(db->inTransaction()) << "the run's writes wait: the transaction is another's";
    EXPECT_FALSE(db->beginTransaction());
    EXPECT_FALSE(db->commit());
    EXPECT_FALSE(db->rollback());
    EXPECT_TRUE(db->holdsLongTransaction());
    const DBCursorRef read = db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM imported"));
    ASSERT_TRUE(read) << "reads go on";
    EXPECT_EQ(read->rowAtIndex(0).stringAt(0), QStringLiteral("1"));
    {
        const DBDatabase::OwnWrites own(db.get());
        EXPECT_TRUE(db->rollback());
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(db->columnsForTable(QStringLiteral("imported")).isEmpty());
    db->executeQuery(QStringLiteral("INSERT INTO t VALUES ('person')"));
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
}

TEST_F(DBDatabaseTest, NamesAndQuotes)
{
    // Any name SQLite can hold is quoted and read; a new column's name follows the name rule.
    struct Case {
        QString name;
        bool quotable;
        bool rule;
    } cases[] = {{"Contacts", true, true},      {"First Name", true, true}, {"a-b_c 9", true, true},
                 {"Größe", true, true},         {"", false, false},         {"a`b", true, false},
                 {"x'y", true, false},          {"t; DROP", true, false},   {"Prix €", true, false},
                 {"a/b", true, false},          {"x.y", true, false},       {"q\"t", true, false},
                 {"line\nbreak", true, false},  {"trailing ", true, true},  {QString::fromUtf8("\xF0\x9D\x84\x9E"), true, false},
                 {QString(1, QChar(0)), false, false},
                 {QString("a") + QChar(0xD834), false, false},
                 {QString(QChar(0xDD1E)) + "b", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(DBDatabase::isValidIdentifier(c.name), c.quotable) << c.name.toStdString();
        EXPECT_EQ(DBDatabase::followsNameRule(c.name), c.rule) << c.name.toStdString();
    }
    // A table of each quotable name is made, written and read back through the quoted name.
    for (const Case& c : cases) {
        if (!c.quotable)
            continue;
        const QString q = DBDatabase::quoteIdentifier(c.name);
        db->executeQuery(QStringLiteral("CREATE TABLE %1 (%1 TEXT)").arg(q));
        ASSERT_TRUE(db->lastSucceeded()) << c.name.toStdString() << db->lastError().toStdString();
        db->executeQuery(QStringLiteral("INSERT INTO %1 (%1) VALUES (?)").arg(q), {c.name});
        EXPECT_EQ(db->columnsForTable(c.name), QStringList{c.name});
        EXPECT_EQ(db->rowCountForTable(c.name), 1);
        const DBCursorRef read = db->executeQuery(QStringLiteral("SELECT %1 FROM %1").arg(q));
        ASSERT_TRUE(read && read->rowCount() == 1) << c.name.toStdString();
        EXPECT_EQ(read->rowAtIndex(0).stringAt(0), c.name);
        db->executeQuery(QStringLiteral("DROP TABLE %1").arg(q));
    }
    EXPECT_EQ(DBDatabase::quoteIdentifier(QStringLiteral("a`b")), "`a``b`");
    EXPECT_EQ(DBDatabase::escapeQuotes(QStringLiteral("it's")), "it''s");
    EXPECT_TRUE(DBDatabase::escapeQuotes(QString()).isNull());
}

TEST_F(DBDatabaseTest, TableHelpers)
{
    // Column names come from the schema, so names with spaces and odd CREATE text are whole.
    db->executeQuery(QStringLiteral("CREATE TABLE `People` (`id` INTEGER PRIMARY KEY, `First Name` TEXT DEFAULT 'a,b',"
                                    "  `Age` REAL)"));
    EXPECT_EQ(db->columnsForTable(QStringLiteral("People")), (QStringList{"id", "First Name", "Age"}));
    EXPECT_TRUE(db->columnsForTable(QStringLiteral("Missing")).isEmpty());
    EXPECT_EQ(db->rowCountForTable(QStringLiteral("Missing")), 0);
    EXPECT_FALSE(db->lastSucceeded());

    EXPECT_TRUE(db->createTable(QStringLiteral("Plain"), {"a", "b c"}, {"TEXT", "INTEGER"}));
    EXPECT_EQ(db->columnsForTable(QStringLiteral("Plain")), (QStringList{"a", "b c"}));
    EXPECT_FALSE(db->createTable(QStringLiteral("Keyed"), {"id"}, {"INTEGER PRIMARY KEY AUTOINCREMENT"}));
    EXPECT_TRUE(db->columnsForTable(QStringLiteral("Keyed")).isEmpty());
}

TEST_F(DBDatabaseTest, KeptStatementsFollowSchemaAndBindings)
{
    db->executeQuery("CREATE TABLE t (a TEXT)");
    const QString select = "SELECT * FROM t ORDER BY rowid";
    EXPECT_EQ(db->executeQuery(select)->orderedColumnNames(), QStringList{"t.a"});
    // The statement kept for the text above holds no lock and sees the new columns.
    db->executeQuery("DROP TABLE t; CREATE TABLE t (a TEXT, b TEXT)");
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    EXPECT_EQ(db->executeQuery(select)->orderedColumnNames(), (QStringList{"t.a", "t.b"}));

    // Values bound to one call never reach the next; a failing run does not spoil the text.
    const QString insert = "INSERT INTO t VALUES (?, ?)";
    db->executeQuery(insert, {"1", "2"});
    db->executeQuery(insert, {"3"});
    db->executeQuery("CREATE UNIQUE INDEX one_a ON t (a)");
    db->executeQuery(insert, {"3", "x"});
    EXPECT_FALSE(db->lastSucceeded());
    db->executeQuery(insert, {"4", "5"});
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    auto rows = db->executeQuery(select);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->valuesForColumn("t.b"), (QStringList{"2", "<null>", "5"}));
    EXPECT_EQ(db->rowCountForTable("t"), 3);
}

// A reader holding a statement of the connection stepped part-way, as the data grid does.
class HalfReadStatement : public DBOpenReader {
public:
    explicit HalfReadStatement(DBDatabase* db)
    {
        setOpenReaderDatabase(db);
        sqlite3_prepare_v2(db->handle(), "SELECT a FROM kept", -1, &stmt_, nullptr);
        sqlite3_step(stmt_);
    }
    ~HalfReadStatement() override { sqlite3_finalize(stmt_); }
    void releaseStatements() override
    {
        ++released;
        sqlite3_reset(stmt_);
    }
    bool isOpen() const { return sqlite3_stmt_busy(stmt_) != 0; }
    void stepAgain() { sqlite3_step(stmt_); }
    void leave() { setOpenReaderDatabase(nullptr); }

    int released = 0;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

TEST_F(DBDatabaseTest, OpenReadersLetGoBeforeTheSchemaChangesAndOnlyThen)
{
    db->executeQuery("CREATE TABLE kept (a TEXT); INSERT INTO kept VALUES ('1'), ('2'), ('3')");
    struct Case {
        const char* sql;
        bool releases;
    } cases[] = {
        {"DROP TABLE gone", true},
        {"  /* the old one */ -- really\n drop table gone", true},
        {"ALTER TABLE gone RENAME TO went", true},
        {"VACUUM", true},
        {"SELECT * FROM gone", false},
        {"INSERT INTO gone VALUES (1)", false},
        {"UPDATE gone SET x = 2", false},
        {"CREATE INDEX gone_x ON gone (x)", false},
        {"CREATE TABLE dropped (x)", false},
    };
    for (const Case& c : cases) {
        db->executeQuery("DROP TABLE IF EXISTS gone; DROP TABLE IF EXISTS went; CREATE TABLE gone (x)");
        HalfReadStatement reader(db.get());
        ASSERT_TRUE(reader.isOpen());
        db->executeQuery(QString::fromUtf8(c.sql));
        EXPECT_TRUE(db->lastSucceeded()) << c.sql << ": " << db->lastError().toStdString();
        EXPECT_EQ(reader.released, c.releases ? 1 : 0) << c.sql;
        EXPECT_EQ(reader.isOpen(), !c.releases) << c.sql;
        EXPECT_EQ(DBDatabase::needsReadersReleased(c.sql), c.releases) << c.sql;
    }

    // A rollback of a schema change aborts open statements: readers let go first.
    HalfReadStatement reader(db.get());
    db->executeQuery("SAVEPOINT s");
    db->executeQuery("CREATE TABLE fleeting (x)");
    reader.stepAgain();
    db->executeQuery("ROLLBACK TO s");
    db->executeQuery("RELEASE s");
    EXPECT_EQ(reader.released, 1);
    db->beginTransaction();
    reader.stepAgain();
    db->rollback();
    EXPECT_EQ(reader.released, 2);

    // A reader that left, or was destroyed, is not told; nor is one whose database is gone.
    reader.leave();
    EXPECT_EQ(reader.openReaderDatabase(), nullptr);
    {
        HalfReadStatement gone(db.get());
    }
    db->executeQuery("DROP TABLE gone");
    EXPECT_EQ(reader.released, 2);
    auto other = std::make_unique<DBDatabase>(dir.filePath("other.sqlite"));
    ASSERT_TRUE(other->open());
    other->executeQuery("CREATE TABLE kept (a TEXT)");
    auto outliving = std::make_unique<HalfReadStatement>(other.get());
    EXPECT_EQ(outliving->openReaderDatabase(), other.get());
    other.reset();
    EXPECT_EQ(outliving->openReaderDatabase(), nullptr);
}

// With the write-ahead log, a reader of the connection stepped part-way (a grid streaming its
// rows) keeps an old snapshot once another connection (the SQL console) has committed: the
// connection's next write, a transaction begun for writing included, still goes through, the
// reader letting go for it.
TEST_F(DBDatabaseTest, AWriteAfterAnotherConnectionsCommitGoesPastAnOpenReader)
{
    ASSERT_TRUE(db->useWriteAheadLog());
    db->executeQuery("CREATE TABLE kept (a TEXT); INSERT INTO kept VALUES ('1'), ('2'), ('3')");
    for (const char* write : {"INSERT INTO kept VALUES ('mine')", "BEGIN"}) {
        HalfReadStatement reader(db.get());
        ASSERT_TRUE(reader.isOpen());
        DBDatabase console(db->path());
        ASSERT_TRUE(console.open());
        console.executeQuery("INSERT INTO kept VALUES ('console')");
        ASSERT_TRUE(console.lastSucceeded()) << console.lastError().toStdString();
        if (qstrcmp(write, "BEGIN") == 0)
            EXPECT_TRUE(db->beginLongTransaction()) << db->lastError().toStdString();
        else
            db->executeQuery(QString::fromLatin1(write));
        EXPECT_TRUE(db->lastSucceeded()) << write << ": " << db->lastError().toStdString();
        EXPECT_EQ(reader.released, 1) << write;
        if (db->inTransaction()) {
            const DBDatabase::OwnWrites own(db.get());
            db->executeQuery("INSERT INTO kept VALUES ('long')");
            EXPECT_TRUE(db->commit()) << db->lastError().toStdString();
        }
    }
    EXPECT_EQ(db->rowCountForTable("kept"), 7);
}

// fts3_tokenizer('simple', x'4141414141414141') would make the next FTS table call that
// address. Neither the document's connection nor any other the program opens takes it.
TEST_F(DBDatabaseTest, ConnectionsRefuseTokenizerAddresses)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(DBDatabase::openConnection(db->path(), SQLITE_OPEN_READONLY, &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close_v2(other); });
    sqlite3* missing = reinterpret_cast<sqlite3*>(1);
    EXPECT_NE(DBDatabase::openConnection(dir.filePath("none/x.sqlite"), SQLITE_OPEN_READONLY, &missing), SQLITE_OK);
    EXPECT_EQ(missing, nullptr);

    for (sqlite3* handle : {db->handle(), other}) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT fts3_tokenizer('simple', x'4141414141414141')", -1, &stmt, nullptr),
                  SQLITE_OK);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        ASSERT_EQ(rc, SQLITE_ERROR) << "the tokenizer was replaced: an FTS table would now jump to 0x4141414141414141";
        int on = -1;
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &on);
        EXPECT_EQ(on, 0);
    }
    // The built-in tokenizer still serves full-text tables.
    db->executeQuery("CREATE VIRTUAL TABLE ft USING fts3(a, tokenize=simple); INSERT INTO ft VALUES ('hello world')");
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    auto hits = db->executeQuery("SELECT a FROM ft WHERE ft MATCH 'world'");
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->rowCount(), 1);
}

TEST_F(DBDatabaseTest, CopyHoldsTheCommittedDatabase)
{
    db->executeQuery("CREATE TABLE t (a TEXT)");
    db->executeQuery("INSERT INTO t VALUES ('one'), ('two')");
    // Idle: the file's bytes; with a transaction open: through the backup API.
    for (const bool pending : {false, true}) {
        const QString target = dir.filePath(pending ? "pending.sqlite" : "idle.sqlite");
        if (pending) {
            db->beginTransaction();
            db->executeQuery("UPDATE t SET a = 'changed' WHERE a = 'one'");
        }
        QString error;
        ASSERT_TRUE(db->copyTo(target, &error)) << error.toStdString();
        if (pending)
            EXPECT_TRUE(db->inTransaction());
        db->rollback();
        EXPECT_FALSE(db->copyTo(target, &error));  // never over an existing file
        DBDatabase copy(target);
        ASSERT_TRUE(copy.open());
        auto rows = copy.executeQuery("SELECT a FROM t ORDER BY rowid");
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->valuesForColumn("t.a"), (QStringList{"one", "two"}));  // what was committed
        EXPECT_EQ(copy.executeQuery("PRAGMA integrity_check")->rowAtIndex(0).stringAt(0), "ok");
    }
    // The working connection goes on as before.
    db->executeQuery("INSERT INTO t VALUES ('three')");
    EXPECT_TRUE(db->lastSucceeded());
    EXPECT_EQ(db->rowCountForTable("t"), 3);
}

// What another program finds in the database: the sqlite3 tool opens the file, answers the query
// and closes it again (as a last connection, it would checkpoint and delete the log).
QString answerOfAnotherProgram(const QString& path, const QString& sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, sql});
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
        return QStringLiteral("(failed: %1)").arg(QString::fromUtf8(sqlite.readAllStandardError()));
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

QString firstAnswer(DBDatabase& db, const QString& sql)
{
    const DBCursorRef c = db.executeQuery(sql);
    return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(failed: %1)").arg(db.lastError());
}

// Copies of the working database, made as Save makes them (its bytes while idle, the backup API
// while a write is pending), never drop the locks this process holds on its file: another program
// that then opens and closes the file leaves the log in place, and every connection goes on
// writing and reading what the others wrote; the next copy holds all of it.
TEST_F(DBDatabaseTest, CopiesKeepTheLocksOfTheConnections)
{
    const QString path = dir.filePath(QStringLiteral("working.sqlite"));
    DBDatabase base(path);
    ASSERT_TRUE(base.open());
    ASSERT_TRUE(base.useWriteAheadLog());
    base.executeQuery(QStringLiteral("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('one')"));
    ASSERT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
    DBDatabase reader(path);  // a connection of its own, as the SQL editor's or the search's
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(firstAnswer(reader, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("1"));
    ASSERT_TRUE(KTTestFiles::holdsLockOn(path));

    int copies = 0;
    for (const bool pending : {false, true, false}) {
        SCOPED_TRACE(pending ? "a write pending" : "idle");
        if (pending) {
            ASSERT_TRUE(base.beginTransaction());
            base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('pending')"));
        }
        QString why;
        ASSERT_TRUE(base.copyTo(dir.filePath(QStringLiteral("copy-%1.sqlite").arg(++copies)), &why)) << why.toStdString();
        if (pending)
            ASSERT_TRUE(base.rollback());
        EXPECT_TRUE(KTTestFiles::holdsLockOn(path)) << "the copy dropped the connections' locks";
    }

    EXPECT_EQ(answerOfAnotherProgram(path, QStringLiteral("SELECT count(*) FROM t;")), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "another program took the log away";
    base.executeQuery(QStringLiteral("INSERT INTO t VALUES ('two')"));
    EXPECT_TRUE(base.lastSucceeded()) << base.lastError().toStdString();
    EXPECT_EQ(firstAnswer(reader, QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("one,two"));
    reader.executeQuery(QStringLiteral("INSERT INTO t VALUES ('three')"));
    EXPECT_TRUE(reader.lastSucceeded()) << reader.lastError().toStdString();
    EXPECT_EQ(firstAnswer(base, QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("one,two,three"));
    EXPECT_EQ(answerOfAnotherProgram(path, QStringLiteral("SELECT group_concat(a) FROM t;")), QStringLiteral("one,two,three"));

    const QString last = dir.filePath(QStringLiteral("last.sqlite"));
    QString why;
    ASSERT_TRUE(base.copyTo(last, &why)) << why.toStdString();
    DBDatabase copy(last);
    ASSERT_TRUE(copy.open());
    EXPECT_EQ(firstAnswer(copy, QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("one,two,three"));
    EXPECT_EQ(firstAnswer(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// SQLite's default file layer with every flush (xSync) of a file counted, standing in as the
// default for the connections opened while it lives.
class FlushCounter {
public:
    FlushCounter()
    {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "flush-counter";
        vfs_.xOpen = &FlushCounter::open;
        current() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FlushCounter()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        current() = nullptr;
    }
    int flushes() const { return flushes_; }

private:
    // The real file's methods, its xSync counted; the files keep the real layout and state.
    struct Methods {
        sqlite3_io_methods methods;
        const sqlite3_io_methods* real;
    };
    static FlushCounter*& current()
    {
        static FlushCounter* counter = nullptr;
        return counter;
    }
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        FlushCounter* self = current();
        const int rc = self->real_->xOpen(self->real_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods)
            return rc;
        for (const std::unique_ptr<Methods>& known : self->methods_)
            if (known->real == file->pMethods) {
                file->pMethods = &known->methods;
                return rc;
            }
        auto wrapped = std::make_unique<Methods>(Methods{*file->pMethods, file->pMethods});
        wrapped->methods.xSync = [](sqlite3_file* f, int syncFlags) {
            ++current()->flushes_;
            return reinterpret_cast<const Methods*>(f->pMethods)->real->xSync(f, syncFlags);
        };
        file->pMethods = &wrapped->methods;
        self->methods_.push_back(std::move(wrapped));
        return rc;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::vector<std::unique_ptr<Methods>> methods_;
    int flushes_ = 0;
};

// A working copy, freshly copied and so far unflushed, is never flushed to the disk: not when it
// is switched to the write-ahead log, not at a commit, not when Save moves the log into the file
// to copy it (the copy is flushed by the save itself, outside the database).
TEST_F(DBDatabaseTest, TheWorkingCopyIsNeverFlushed)
{
    const QString path = dir.filePath(QStringLiteral("fresh.sqlite"));
    {
        DBDatabase made(path);
        ASSERT_TRUE(made.open());
        made.executeQuery(QStringLiteral("CREATE TABLE t (a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < 1000) INSERT INTO t SELECT printf('row %d', i) FROM n"));
        ASSERT_TRUE(made.lastSucceeded()) << made.lastError().toStdString();
    }
    const FlushCounter counter;
    DBDatabase working(path);
    ASSERT_TRUE(working.open());
    ASSERT_TRUE(working.useWriteAheadLog());
    EXPECT_EQ(counter.flushes(), 0) << "switching to the log flushed the file";
    EXPECT_EQ(firstAnswer(working, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    working.executeQuery(QStringLiteral("UPDATE t SET a = 'changed' WHERE rowid = 1"));
    ASSERT_TRUE(working.lastSucceeded()) << working.lastError().toStdString();
    QString why;
    ASSERT_TRUE(working.copyTo(dir.filePath(QStringLiteral("saved.sqlite")), &why)) << why.toStdString();
    EXPECT_EQ(counter.flushes(), 0) << "a commit or the copy flushed the working copy";
    DBDatabase saved(dir.filePath(QStringLiteral("saved.sqlite")));
    ASSERT_TRUE(saved.open());
    EXPECT_EQ(firstAnswer(saved, QStringLiteral("SELECT a FROM t WHERE rowid = 1")), QStringLiteral("changed"));
}

}  // namespace

// A closed database (its document closed while a view of it still has a turn) answers every call
// with nothing and a failure: no call reaches a connection that is gone.
TEST_F(DBDatabaseTest, AClosedDatabaseAnswersEveryCallWithNothing)
{
    ASSERT_TRUE(db->createTable(QStringLiteral("t"), {QStringLiteral("a")}, {QStringLiteral("TEXT")}));
    db->close();
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"executeQuery", [&] { return !db->executeQuery(QStringLiteral("SELECT * FROM t")) && !db->lastSucceeded(); }},
        {"executeQuery with bindings", [&] { return !db->executeQuery(QStringLiteral("INSERT INTO t VALUES (?)"), {1}); }},
        {"integersForQuery", [&] { return db->integersForQuery(QStringLiteral("SELECT 1")).empty(); }},
        {"rowCountForTable", [&] { return db->rowCountForTable(QStringLiteral("t")) <= 0; }},
        {"columnsForTable", [&] { return db->columnsForTable(QStringLiteral("t")).isEmpty(); }},
        {"changeStampOfTable", [&] { db->changeStampOfTable(QStringLiteral("t")); return true; }},
        {"changeStampOfDatabase", [&] { db->changeStampOfDatabase(); return true; }},
        {"rowSetVersion", [&] { db->rowSetVersion(); return true; }},
        {"beginTransaction", [&] { return !db->beginTransaction() && !db->inTransaction(); }},
        {"commit", [&] { db->commit(); return !db->inTransaction(); }},
        {"lastInsertRowId", [&] { return db->lastInsertRowId() == 0 && db->changes() == 0; }},
        {"createTable", [&] { return !db->createTable(QStringLiteral("u"), {QStringLiteral("a")}, {QStringLiteral("TEXT")}); }},
        {"save", [&] { return !db->save(); }},
        {"copyTo", [&] { return !db->copyTo(dir.filePath(QStringLiteral("copy.sqlite"))); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(call()) << name;
    EXPECT_FALSE(db->isOpen());
}
