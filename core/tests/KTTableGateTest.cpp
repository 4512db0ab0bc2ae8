// The gate under a document's database decides each statement by the login's rules as they are
// when the statement is prepared: a decision made for one login never carries over to the next,
// and trust of the program's own work covers only the tables it names.
#include "core/data/KTTableGate.h"
#include "core/data/KTTableName.h"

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

// The link index's triggers write the document's own table and read json_each() for whoever
// writes the lists, and go with their table for whoever may delete or rebuild it: no login that
// may do that needs to administer the document. Other triggers still need an administrator.
TEST_F(TableGate, TheLinkIndexIsKeptForEveryLoginThatWritesTheLists)
{
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE DV_LinkIndex (list, linked, holder);"
                           "CREATE TRIGGER \"DV_LinkIndex_1_update\" AFTER UPDATE OF v ON Open1 BEGIN INSERT INTO "
                           "DV_LinkIndex SELECT 1, value, NEW.id FROM json_each('[' || NEW.v || ']'); END;"
                           "CREATE TRIGGER Other AFTER UPDATE OF v ON Shut BEGIN SELECT 1; END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QHash<QString, bool> permissions{{"Table/Open1/data/Read", true}, {"Table/Open1/data/Write", true},
                                     {"Table/Open1/design/Delete", true}, {"Table/Shut/data/Read", true},
                                     {"Table/Shut/design/Delete", true}};
    gate->setRules(KTLoginRules::user({{QStringLiteral("Tables"), false}}, permissions));
    EXPECT_TRUE(runs("UPDATE Open1 SET v = '7,8'"));
    EXPECT_TRUE(runs("DROP TABLE Open1"));
    EXPECT_FALSE(runs("DROP TABLE Shut"));
    gate->setRules(KTLoginRules::everything());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(linked) FROM DV_LinkIndex", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "7,8");
    sqlite3_finalize(st);
}

// Two names are one table exactly when SQLite takes them for one: ASCII letters without regard to
// case, every other character as it is, however alike it looks or folds in Unicode. The naming
// rule of a new or renamed table is ASCII, and never a bookkeeping name.
TEST(TableNames, OneTableExactlyWhenSQLiteTakesThemForOne)
{
    struct Same {
        const char* a;
        const char* b;
        bool same;
    };
    const Same pairs[] = {
        {"Contacts", "CONTACTS", true},   {"ärzte", "äRZTE", true},       {"ärzte", "Ärzte", false},
        {"k", "K", true},                 {"k", "\u212A", false},         {"sqlite_pay", "\u017Fqlite_pay", false},
        {"DV_Tables", "dv_tables", true}, {"DV_Tables", "DV_Table\u017F", false}, {"ß", "ss", false},
        {"a", "a ", false},
    };
    for (const Same& p : pairs)
        EXPECT_EQ(KTTableName::same(QString::fromUtf8(p.a), QString::fromUtf8(p.b)), p.same) << p.a << " / " << p.b;
    EXPECT_EQ(KTTableName::folded(QString::fromUtf8("ÄrZTE \u212A")), QString::fromUtf8("Ärzte \u212A"));

    struct Name {
        const char* name;
        bool bookkeeping;
        bool suitable;
    };
    const Name names[] = {
        {"Contacts", false, true},        {"First-Name_2 x", false, true},  {"Ärzte", false, false},
        {"\u212A", false, false},         {"a/x", false, false},            {"a`b", false, false},
        {"", false, false},               {"sqlite_pay", true, false},      {"SQLITE_x", true, false},
        {"\u017Fqlite_pay", false, false}, {"DV_Tables", true, false},      {"dv_searchindex", true, false},
        {"DBL_SCHEMATABLE", true, false}, {"DV_Table\u017F", false, false}, {"DV_Tablesx", false, true},
    };
    for (const Name& n : names) {
        const QString name = QString::fromUtf8(n.name);
        EXPECT_EQ(KTTableName::isBookkeeping(name), n.bookkeeping) << n.name;
        EXPECT_EQ(KTTableGate::isBookkeeping(name), n.bookkeeping) << n.name;
        EXPECT_EQ(KTTableName::isSuitable(name), n.suitable) << n.name;
    }
}

// Tables whose names only look like a given one or a bookkeeping one, made by a stored document or
// the SQL editor, are tables of their own to SQLite and to the gate: a login given Read and Write
// on "ärzte" and "k" alone reads and writes neither "Ärzte" nor "K" (the Kelvin sign), and
// "ſqlite_pay" and "DV_Tableſ" are held to their rights like any table. Asked on a second
// connection to the file, as every connection the program opens carries the gate.
TEST_F(TableGate, LookAlikeNamesAreTablesOfTheirOwn)
{
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE \"ärzte\" (v); CREATE TABLE \"Ärzte\" (v); CREATE TABLE k (v);"
                           "CREATE TABLE \"\u212A\" (v); CREATE TABLE \"\u017Fqlite_pay\" (v);"
                           "CREATE TABLE \"DV_Table\u017F\" (v); CREATE TABLE DV_Tables (v);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    gate->setRules(KTLoginRules::user({{QStringLiteral("Tables"), false}},
                                      {{QString::fromUtf8("Table/ärzte/data/Read"), true},
                                       {QString::fromUtf8("Table/ärzte/data/Write"), true},
                                       {QStringLiteral("Table/k/data/Read"), true},
                                       {QStringLiteral("Table/k/data/Write"), true}}));
    sqlite3* second = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &second, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    KTTableGate::install(second, path);
    const auto runsOn = [](sqlite3* connection, const QString& sql) {
        sqlite3_stmt* st = nullptr;
        const int prepared = sqlite3_prepare_v2(connection, sql.toUtf8().constData(), -1, &st, nullptr);
        if (prepared == SQLITE_OK)
            sqlite3_step(st);
        sqlite3_finalize(st);
        return prepared == SQLITE_OK;
    };
    struct Case {
        const char* sql;
        bool allowed;
    };
    const Case cases[] = {
        {"SELECT v FROM \"ärzte\"", true},
        {"INSERT INTO \"äRZTE\" (v) VALUES (1)", true},  // the same table to SQLite
        {"SELECT v FROM \"Ärzte\"", false},
        {"INSERT INTO \"Ärzte\" (v) VALUES (1)", false},
        {"SELECT v FROM K", true},
        {"SELECT v FROM \"\u212A\"", false},
        {"UPDATE \"\u212A\" SET v = 2", false},
        {"SELECT v FROM \"\u017Fqlite_pay\"", false},
        {"INSERT INTO \"\u017Fqlite_pay\" (v) VALUES (1)", false},
        {"SELECT v FROM \"DV_Table\u017F\"", false},
        {"DELETE FROM \"DV_Table\u017F\"", false},
        {"SELECT v FROM dv_tables", true},  // the document's own bookkeeping
    };
    for (const Case& c : cases)
        EXPECT_EQ(runsOn(second, QString::fromUtf8(c.sql)), c.allowed) << c.sql;
    sqlite3_close(second);
}

// Of two switches SQLite reads as one table's, the refusal holds, whatever order they come in.
TEST(TableNames, TwoSwitchesOfOneTableRefuseWhenEitherRefuses)
{
    using Right = KTDocumentRights::Right;
    for (bool first : {true, false}) {
        const KTLoginRules rules = KTLoginRules::user(
            {{QStringLiteral("Tables"), true}},
            {{QStringLiteral("Table/Contacts/data/Read"), first}, {QStringLiteral("Table/CONTACTS/data/Read"), !first},
             {QString::fromUtf8("Table/Ärzte/data/Read"), false}});
        EXPECT_FALSE(rules.allows(Right::Open, QStringLiteral("Table"), QStringLiteral("contacts"))) << first;
        EXPECT_FALSE(rules.allows(Right::Open, QStringLiteral("Table"), QString::fromUtf8("Ärzte")));
        // "ärzte" is another table: it has no switch and follows the section.
        EXPECT_TRUE(rules.allows(Right::Open, QStringLiteral("Table"), QString::fromUtf8("ärzte")));
    }
}

}  // namespace
