// The SQL console: its warning sheets with their texts, the statements it runs and the rows it
// shows, the database's error text shown as it is, and the fence around what is typed.

#include "core/data/KTDatabase.h"
#include "core/document/MyDocument.h"
#include "platform/KTList.h"
#include "queries/DVSQLRunner.h"
#include "queries/DVSQLView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<KTDatabase>(dir.filePath("MainDatabase"));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        ASSERT_TRUE(db->open());
        KTList fields = KTList::make();
        for (const char* f : {"id:Primary Key", "Name:Text", "Age:Number"})
            fields.append(KTDict{{"Name", QString(f).section(':', 0, 0)}, {"Type", QString(f).section(':', 1)}});
        const KTDict design{{"Name", "People"}, {"Fields", fields}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        doc.tables().append(design);
        db->executeQuery("INSERT INTO People (Name, Age) VALUES ('Ann', 30), ('Bob', 41), ('Cy', 7)");
        db->executeQuery("CREATE TABLE DV_Private (x)");
    }
    void TearDown() override
    {
        console.reset();
        doc.setDatabase(nullptr);
    }

    // A console tab whose opening warning has been read.
    DVSQLView* openTab()
    {
        console = std::make_unique<DVSQLView>(db.get(), nullptr, false, &doc);
        QMessageBox* warning = console->currentAlert();
        EXPECT_TRUE(warning);
        if (warning) {
            EXPECT_EQ(warning->text(), "Warning - unsupported feature");
            EXPECT_EQ(warning->informativeText(), "SQL View is an unsupported development feature. Use at your own risk.");
            answer(warning, "OK");
        }
        return console.get();
    }

    static void answer(QMessageBox* box, const QString& title)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    QStringList headers() const
    {
        QStringList names;
        for (int c = 0; c < console->columnCount(); ++c)
            names << console->headerData(c, Qt::Horizontal).toString();
        return names;
    }

    int count(const QString& where = QString())
    {
        DBCursorRef c = db->executeQuery("SELECT COUNT(*) FROM People" + (where.isEmpty() ? QString() : " WHERE " + where));
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    std::unique_ptr<DVSQLView> console;
};

}  // namespace

TEST_F(Console, SelectRunsAtOnceOtherStatementsAskFirst)
{
    DVSQLView* c = openTab();
    c->textView()->setPlainText("select Name, Age, Age * 2 AS Twice FROM People ORDER BY id");
    c->execute();
    EXPECT_FALSE(c->currentAlert());
    EXPECT_EQ(headers(), QStringList({"People.Name", "People.Age", "Twice"}));
    EXPECT_EQ(c->rowCount(), 3);
    EXPECT_EQ(c->data(c->index(1, 0)).toString(), "Bob");

    struct Case {
        const char* sql;
        const char* answer;
        int adults;  // rows with Age >= 18 afterwards
    } cases[] = {
        {"UPDATE People SET Age = 1", "Take me out of this death trap!", 2},
        {" SELECT * FROM People", "Take me out of this death trap!", 2},
        {"UPDATE People SET Age = 50 WHERE Name = 'Cy'", "Completely Sure", 3},
    };
    for (const Case& k : cases) {
        c->textView()->setPlainText(k.sql);
        c->execute();
        QMessageBox* ask = c->currentAlert();
        ASSERT_TRUE(ask) << k.sql;
        EXPECT_EQ(ask->text(), "Are you sure you know what you are doing?");
        EXPECT_EQ(ask->informativeText(), "This query doesn't seem to be a SELECT statement. It will probably corrupt your "
                                          "database so I hope that's what you want.");
        EXPECT_EQ(ask->defaultButton()->text(), "Completely Sure");
        EXPECT_EQ(count("Age >= 18"), 2) << "nothing runs while the sheet is up";
        answer(ask, k.answer);
        EXPECT_EQ(count("Age >= 18"), k.adults) << k.sql;
    }
    // The confirmed UPDATE shows a single empty column and no error.
    EXPECT_EQ(headers(), QStringList({""}));
    EXPECT_EQ(c->rowCount(), 0);
    EXPECT_FALSE(c->currentAlert());
    EXPECT_TRUE(doc.isDocumentEdited());

    // A PRAGMA asks too, then shows its rows.
    c->textView()->setPlainText("PRAGMA table_info(People)");
    c->execute();
    answer(c->currentAlert(), "Completely Sure");
    EXPECT_EQ(c->rowCount(), 3);
    EXPECT_TRUE(headers().contains("name"));
}

TEST_F(Console, RowsAreShownWhenThePreparedStatementHasThem)
{
    DVSQLRunner runner(db.get());
    struct Case {
        const char* sql;
        int rows;  // -1: no result
        QStringList columns;
    } cases[] = {
        {"WITH big AS (SELECT * FROM People WHERE Age > 20) SELECT Name FROM big", 2, {"People.Name"}},
        {"-- the youngest\nSELECT Name FROM People ORDER BY Age LIMIT 1", 1, {"People.Name"}},
        {"/* two */ SELECT 1 AS one; ", 1, {"one"}},
        {"UPDATE People SET Age = Age; SELECT COUNT(*) AS n FROM People", 1, {"n"}},
        {"SELECT 1; UPDATE People SET Age = Age", -1, {}},
        {"   ", -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(runner.run(c.sql)) << c.sql << " " << runner.lastError().toStdString();
        EXPECT_EQ(runner.hasResult(), c.rows >= 0) << c.sql;
        if (c.rows >= 0) {
            EXPECT_EQ(runner.rowCount(), c.rows) << c.sql;
            EXPECT_EQ(runner.columnNames(), c.columns) << c.sql;
        }
    }
    // A long result is read a batch at a time.
    EXPECT_TRUE(runner.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) SELECT x FROM c"));
    EXPECT_EQ(runner.rowCount(), DVSQLRunner::kBatch);
    EXPECT_TRUE(runner.canFetchMore());
    runner.fetchMore();
    EXPECT_EQ(runner.rowCount(), 2 * DVSQLRunner::kBatch);
    EXPECT_EQ(runner.value(300, 0), "301");
    runner.finish();
    EXPECT_FALSE(runner.canFetchMore());
}

// A result read part-way holds the connection's read: it stops reading when the program drops a
// table, and a DROP typed here has the other half-read results let go first.
TEST_F(Console, HalfReadResultsNeverLockOutADrop)
{
    db->executeQuery("CREATE TABLE Many (x); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
                     "INSERT INTO Many SELECT x FROM c");
    const char* many = "SELECT x FROM Many";
    DVSQLRunner runner(db.get());
    ASSERT_TRUE(runner.run(many));
    ASSERT_TRUE(runner.canFetchMore());
    db->executeQuery("CREATE TABLE Gone (x)");
    db->executeQuery("DROP TABLE Gone");
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    EXPECT_FALSE(runner.canFetchMore());
    EXPECT_EQ(runner.rowCount(), DVSQLRunner::kBatch) << "the rows read so far stay";

    ASSERT_TRUE(runner.run(many));
    DVSQLRunner typed(db.get());
    EXPECT_TRUE(typed.run("CREATE TABLE Gone (x); DROP TABLE Gone")) << typed.lastError().toStdString();
    EXPECT_FALSE(runner.canFetchMore());
}

TEST_F(Console, ErrorsShowTheDatabaseMessageAsItIs)
{
    DVSQLView* c = openTab();
    c->textView()->setPlainText("SELECT * FROM \"100% <b>x</b> %@ %s\"");
    c->execute();
    QMessageBox* error = c->currentAlert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "There was an error when executing the query");
    EXPECT_EQ(error->informativeText(), "no such table: 100% <b>x</b> %@ %s");
    EXPECT_EQ(error->buttons().size(), 1);
    EXPECT_EQ(headers(), QStringList({""}));
}

TEST_F(Console, TheFenceRefusesWhatCouldHarmTheDocument)
{
    DVSQLRunner runner(db.get());
    const char* refused[] = {
        "ATTACH DATABASE 'x.db' AS other",
        "DETACH DATABASE main",
        "SELECT load_extension('libevil')",
        "INSERT INTO DV_Private VALUES (1)",
        "DELETE FROM dv_private",
        "UPDATE DV_Private SET x = 2",
        "DROP TABLE DV_Private",
        "ALTER TABLE DV_Private RENAME TO Mine",
        "CREATE TABLE DV_Shadow (x)",
        "INSERT INTO sqlite_sequence VALUES ('People', 99)",
        "CREATE TRIGGER t AFTER INSERT ON People BEGIN DELETE FROM People; END",
        "PRAGMA writable_schema = 1",
        "UPDATE sqlite_master SET sql = ''",
    };
    for (const char* sql : refused) {
        EXPECT_FALSE(runner.run(sql)) << sql;
        EXPECT_NE(runner.lastErrorCode(), 0) << sql;
    }
    EXPECT_EQ(count(), 3);
    // Ordinary work goes on: the user's own tables, reading the internal ones.
    for (const char* sql : {"CREATE TABLE Scratch (x)", "INSERT INTO Scratch VALUES (1)", "SELECT * FROM DV_Private",
                            "DROP TABLE Scratch", "DELETE FROM People WHERE Name = 'Cy'"})
        EXPECT_TRUE(runner.run(sql)) << sql << ": " << runner.lastError().toStdString();
    EXPECT_EQ(count(), 2);
    // The fence is only up while the console runs: the program's own writes still work.
    db->executeQuery("INSERT INTO DV_Private VALUES (5)");
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    int defensive = -1;
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(defensive, 0);
}

TEST_F(Console, TheCommandSheetRunsWithoutAskingAndReportsNothing)
{
    for (bool ok : {false, true}) {
        auto* sheet = DVSQLView::openCommandSheet(db.get(), nullptr, &doc);
        ASSERT_TRUE(sheet->currentAlert());
        EXPECT_EQ(sheet->currentAlert()->text(), "Warning - unsupported feature");
        answer(sheet->currentAlert(), "OK");
        QApplication::processEvents();
        ASSERT_TRUE(sheet->miniWindow());
        EXPECT_TRUE(sheet->miniWindow()->isVisible());
        sheet->miniTextField()->setText("DELETE FROM People WHERE Name = 'Ann'");
        QPointer<DVSQLView> alive(sheet);
        if (ok)
            sheet->miniOKButton();
        else
            sheet->miniCancelButton();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive);
        EXPECT_EQ(count(), ok ? 2 : 3);
    }
}
