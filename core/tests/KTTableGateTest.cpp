// The gate under a document's database decides each statement by the login's rules as they are
// when the statement is prepared: a decision made for one login never carries over to the next,
// and trust of the program's own work covers only the tables it names.
#include "core/data/KTTableGate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class TableGate : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("gate.sqlite"));
    sqlite3* db = nullptr;
    KTTableGate* gate = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE Open1 (id INTEGER PRIMARY KEY, v); CREATE TABLE Shut (id INTEGER PRIMARY KEY, v);"
                         "INSERT INTO Open1 (v) VALUES (1); INSERT INTO Shut (v) VALUES (2);",
                     nullptr, nullptr, nullptr);
        gate = KTTableGate::forPath(path);
        KTTableGate::install(db, path);
    }
    void TearDown() override
    {
        gate->setRules(KTLoginRules::everything());
        sqlite3_close(db);
    }

    bool runs(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        const int prepared = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (prepared == SQLITE_OK)
            sqlite3_step(st);
        sqlite3_finalize(st);
        return prepared == SQLITE_OK;
    }

    static KTLoginRules readerOf(const QString& table, bool write = false)
    {
        QHash<QString, bool> permissions{{QStringLiteral("Table/%1/data/Read").arg(table), true}};
        if (write)
            permissions.insert(QStringLiteral("Table/%1/data/Write").arg(table), true);
        return KTLoginRules::user({{QStringLiteral("Tables"), false}}, permissions);
    }
};

TEST_F(TableGate, EachStatementNeedsItsRightOverTheTablesItNames)
{
    gate->setRules(readerOf(QStringLiteral("Open1")));
    struct Case {
        const char* sql;
        bool allowed;
    };
    const Case cases[] = {
        {"SELECT v FROM Open1", true},
        {"SELECT v FROM Shut", false},
        {"SELECT o.v FROM Open1 o JOIN Shut s ON s.id = o.id", false},
        {"SELECT v FROM open1", true},  // SQLite's names ignore case, so do the rights
        {"INSERT INTO Open1 (v) VALUES (3)", false},
        {"UPDATE Open1 SET v = 4", false},
        {"DELETE FROM Open1", false},
        {"CREATE TABLE Another (x)", false},
        {"DROP TABLE Open1", false},
        {"ALTER TABLE Open1 ADD COLUMN w", false},
        {"CREATE INDEX i ON Open1 (v)", false},
        {"CREATE VIEW w AS SELECT v FROM Open1", false},
        {"CREATE TEMP TABLE scratch (x)", true},
        {"SELECT name FROM sqlite_master", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs(c.sql), c.allowed) << c.sql;
}

TEST_F(TableGate, ANewLoginIsDecidedAfreshOnTheSameThread)
{
    gate->setRules(readerOf(QStringLiteral("Open1")));
    EXPECT_TRUE(runs("SELECT v FROM Open1"));
    EXPECT_FALSE(runs("SELECT v FROM Shut"));
    gate->setRules(readerOf(QStringLiteral("Shut")));
    EXPECT_FALSE(runs("SELECT v FROM Open1"));
    EXPECT_TRUE(runs("SELECT v FROM Shut"));
    gate->setRules(KTLoginRules::nothing());
    EXPECT_FALSE(runs("SELECT v FROM Shut"));
    gate->setRules(KTLoginRules::everything());
    EXPECT_TRUE(runs("DELETE FROM Shut"));
}

TEST_F(TableGate, TrustCoversOnlyTheNamedTablesAndEndsWithItsScope)
{
    gate->setRules(readerOf(QStringLiteral("Open1")));
    EXPECT_FALSE(runs("UPDATE Open1 SET v = 5"));
    {
        KTTableGate::Trusted trusted({QStringLiteral("Open1")});
        EXPECT_TRUE(runs("UPDATE Open1 SET v = 5"));
        EXPECT_FALSE(runs("UPDATE Shut SET v = 5"));
    }
    EXPECT_FALSE(runs("UPDATE Open1 SET v = 6"));
    KTTableGate::clearLastRefusal();
    EXPECT_FALSE(runs("SELECT v FROM Shut"));
    ASSERT_TRUE(KTTableGate::lastRefusal().has_value());
    EXPECT_EQ(KTTableGate::lastRefusal()->right, KTTableGate::Right::Open);
    EXPECT_EQ(KTTableGate::lastRefusal()->table, QStringLiteral("Shut"));
}

}  // namespace
