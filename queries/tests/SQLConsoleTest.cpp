// The SQL console: its warning sheets with their texts, the statements it runs and the rows it
// shows, the database's error text shown as it is, the fence around what is typed, and a run
// that goes on off the window's thread with a Stop.

#include "core/data/KTDatabase.h"
#include "core/tests/KTFullDisk.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "platform/testing/KTTestWait.h"
#include "queries/DVSQLRunner.h"
#include "queries/DVSQLView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

const char* const kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// Whether a connection reads the database file: another one is refused its exclusive lock.
bool readLockHeld(const QString& path)
{
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(probe);
        return false;
    }
    sqlite3_busy_timeout(probe, 0);
    const int rc = sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(probe);
    return rc == SQLITE_BUSY;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<KTDatabase>(dir.filePath("MainDatabase"));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        ASSERT_TRUE(db->open());
        addTable("People", {"id:Primary Key", "Name:Text", "Age:Number", "Pets:Relationship"});
        addTable("Pets", {"id:Primary Key", "Owner:Relationship"});
        db->executeQuery("INSERT INTO People (Name, Age) VALUES ('Ann', 30), ('Bob', 41), ('Cy', 7)");
        db->executeQuery("CREATE TABLE DV_Private (x)");
        KTDict line{{"Start Table", "People"}, {"Start Field", "Pets"}, {"End Table", "Pets"}, {"End Field", "Owner"}};
        doc.relationships().set("Lines", KTList{line});
    }
    void TearDown() override
    {
        console.reset();
        doc.setDatabase(nullptr);
    }

    void addTable(const QString& name, const QStringList& fieldsAndTypes)
    {
        KTList fields = KTList::make();
        for (const QString& f : fieldsAndTypes)
            fields.append(KTDict{{"Name", f.section(':', 0, 0)}, {"Type", f.section(':', 1)}});
        const KTDict design{{"Name", name}, {"Fields", fields}};
        ASSERT_TRUE(db->createTableFromDesign(design)) << db->lastError().toStdString();
        doc.tables().append(design);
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
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    // Lets the window's thread take the result of the run going on.
    static bool finished(DVSQLView* c)
    {
        return KTTestWait::until([&] { return !c->isRunning(); });
    }

    // Lets the event loop run, deferred deletes included, until the sheet has gone.
    static bool gone(const QPointer<DVSQLView>& sheet)
    {
        return KTTestWait::until([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        });
    }

    // Types the text, presses Execute and waits for the run (and the answer to the warning).
    void run(DVSQLView* c, const QString& sql, const char* answerToWarning = nullptr)
    {
        c->textView()->setPlainText(sql);
        c->execute();
        ASSERT_TRUE(finished(c)) << sql.toStdString();
        if (answerToWarning) {
            QMessageBox* ask = c->currentAlert();
            ASSERT_TRUE(ask) << sql.toStdString();
            EXPECT_EQ(ask->text(), "Are you sure you know what you are doing?");
            answer(ask, answerToWarning);
            ASSERT_TRUE(finished(c)) << sql.toStdString();
        }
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

// Should a statement hold the window's thread (and so the document's connection), this
// interrupts the document's connection after the far guard of the tests' waits, so that the test
// fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(sqlite3* db, int ms = KTTestWait::guardMs())
        : thread_([this, db, ms] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return over_; }))
                  sqlite3_interrupt(db);
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread thread_;
};

}  // namespace

TEST_F(Console, SelectRunsAtOnceOtherStatementsAskFirst)
{
    DVSQLView* c = openTab();
    run(c, "select Name, Age, Age * 2 AS Twice FROM People ORDER BY id");
    EXPECT_FALSE(c->currentAlert());
    EXPECT_EQ(headers(), QStringList({"People.Name", "People.Age", "Twice"}));
    EXPECT_EQ(c->rowCount(), 3);
    EXPECT_EQ(c->data(c->index(1, 0)).toString(), "Bob");

    // The warning is decided for every statement of the text, not by its first word alone.
    struct Case {
        const char* sql;
        bool asks;
        const char* answer;
        int adults;  // rows with Age >= 18 afterwards
    } cases[] = {
        {"UPDATE People SET Age = 1", true, "Take me out of this death trap!", 2},
        {" SELECT * FROM People", true, "Take me out of this death trap!", 2},
        {"select 1; DELETE FROM People", true, "Take me out of this death trap!", 2},
        {"SELECT 1; -- and then\n UPDATE People SET Age = 99", true, "Take me out of this death trap!", 2},
        {"SELECT 1; SELECT Name FROM People; PRAGMA table_info(People)", false, nullptr, 2},
        {"SELECT 1; UPDATE People SET Age = 50 WHERE Name = 'Cy'", true, "Completely Sure", 3},
    };
    for (const Case& k : cases) {
        c->textView()->setPlainText(k.sql);
        c->execute();
        ASSERT_TRUE(finished(c)) << k.sql;
        QMessageBox* ask = c->currentAlert();
        if (!k.asks) {
            EXPECT_FALSE(ask) << k.sql;
            continue;
        }
        ASSERT_TRUE(ask) << k.sql;
        EXPECT_EQ(ask->text(), "Are you sure you know what you are doing?");
        EXPECT_EQ(ask->informativeText(), "This query doesn't seem to be a SELECT statement. It will probably corrupt your "
                                          "database so I hope that's what you want.");
        EXPECT_EQ(ask->defaultButton()->text(), "Completely Sure");
        EXPECT_EQ(count("Age >= 18"), 2) << "nothing runs while the sheet is up: " << k.sql;
        answer(ask, k.answer);
        ASSERT_TRUE(finished(c)) << k.sql;
        EXPECT_EQ(count("Age >= 18"), k.adults) << k.sql;
    }
    // The confirmed text ends with an UPDATE: a single empty column and no error.
    EXPECT_EQ(headers(), QStringList({""}));
    EXPECT_EQ(c->rowCount(), 0);
    EXPECT_FALSE(c->currentAlert());
    EXPECT_TRUE(doc.isDocumentEdited());

    // A PRAGMA asks too, then shows its rows.
    run(c, "PRAGMA table_info(People)", "Completely Sure");
    EXPECT_EQ(c->rowCount(), 4);
    EXPECT_TRUE(headers().contains("name"));
}

TEST_F(Console, RowsAreShownWhenThePreparedStatementHasThem)
{
    DVSQLRunner runner(db->path());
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
        const DVSQLRunner::Result r = runner.run(c.sql);
        EXPECT_EQ(r.errorCode, 0) << c.sql << " " << r.error.toStdString();
        EXPECT_EQ(r.hasResult, c.rows >= 0) << c.sql;
        if (c.rows >= 0) {
            EXPECT_EQ(r.rows.size(), c.rows) << c.sql;
            EXPECT_EQ(r.columns, c.columns) << c.sql;
        }
    }
}

// What one statement may hold is bounded: values by SQLite's length limit, the rows kept for the
// grid by a count (with a note that more exist), each shown value by a length.
TEST_F(Console, WhatAStatementHoldsIsBounded)
{
    DVSQLRunner runner(db->path());
    DVSQLRunner::Result r = runner.run("SELECT zeroblob(999999999), zeroblob(999999999), zeroblob(999999999)");
    EXPECT_EQ(r.errorCode, SQLITE_TOOBIG);
    EXPECT_EQ(r.error, "string or blob too big");

    // Rows without end: the first ones are kept and the run ends.
    r = runner.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c");
    EXPECT_EQ(r.errorCode, 0) << r.error.toStdString();
    EXPECT_EQ(r.rows.size(), DVSQLRunner::kMaxRows);
    EXPECT_TRUE(r.moreRows);
    EXPECT_EQ(r.note, QString("Only the first %1 rows of the result are shown.").arg(DVSQLRunner::kMaxRows));
    EXPECT_EQ(r.value(DVSQLRunner::kMaxRows - 1, 0), QString::number(DVSQLRunner::kMaxRows));

    r = runner.run("SELECT zeroblob(50000000) AS blob, printf('%.*c', 5000000, 'x') AS text, 'é' || printf('%.*c', 5000, 'é')");
    ASSERT_EQ(r.errorCode, 0) << r.error.toStdString();
    EXPECT_FALSE(r.moreRows);
    EXPECT_EQ(r.value(0, 0), "(50000000 bytes of data)");
    EXPECT_EQ(r.value(0, 1), QString(DVSQLRunner::kMaxCellBytes, 'x') + "…");
    const QString accents = r.value(0, 2);
    EXPECT_TRUE(accents.endsWith("…"));
    EXPECT_FALSE(accents.contains(QChar::ReplacementCharacter)) << "cut inside a character";
    EXPECT_LE(accents.toUtf8().size(), DVSQLRunner::kMaxCellBytes + 3);

    // The console's limits are its own: the document's connection reads and writes long values.
    db->executeQuery("CREATE TABLE Big (b); INSERT INTO Big VALUES (zeroblob(67108865))");
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    r = runner.run("SELECT length(b) FROM Big");
    EXPECT_EQ(r.value(0, 0), "67108865");
}

// An endless statement runs off the window's thread, shows that it runs and ends on Stop; closing
// the console ends a running statement.
TEST_F(Console, LongStatementsRunAsideAndStop)
{
    DVSQLView* c = openTab();
    c->textView()->setPlainText(kEndless);
    c->execute();  // a text that does not begin with SELECT asks first
    QMessageBox* ask = c->currentAlert();
    ASSERT_TRUE(ask);
    {
        // Run on the window's thread, the endless statement would have ended (interrupted by the
        // watchdog) before the answer came back.
        const Watchdog watchdog(db->handle());
        answer(ask, "Completely Sure");
        ASSERT_TRUE(c->isRunning()) << "the statement ran on the window's thread";
    }
    EXPECT_TRUE(c->stopButton()->isEnabled());
    EXPECT_FALSE(c->executeButton()->isEnabled());
    EXPECT_FALSE(c->progressBar()->isHidden());
    // The window's thread goes on: its timers fire and the document's connection answers.
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    EXPECT_TRUE(KTTestWait::until([&] { return ticked; }));
    EXPECT_TRUE(c->isRunning());
    EXPECT_TRUE(c->statusLabel()->text().startsWith("Running…")) << c->statusLabel()->text().toStdString();
    EXPECT_EQ(count(), 3);

    c->stopButton()->click();
    ASSERT_TRUE(finished(c)) << "Stop did not end the statement";
    EXPECT_EQ(c->statusLabel()->text(), "Stopped.");
    EXPECT_FALSE(c->currentAlert()) << "a stop is no error";
    EXPECT_TRUE(c->result().stopped);
    EXPECT_TRUE(c->result().droppedTables.isEmpty()) << "a stopped statement dropped nothing";
    EXPECT_TRUE(c->executeButton()->isEnabled());
    EXPECT_TRUE(c->progressBar()->isHidden());

    // Closing while a statement reads: it ends, and its read lock with it (the statement never
    // ends by itself: only the close's stop lets the document's connection write again).
    c->textView()->setPlainText("SELECT count(*) FROM People a, People b, (" + QString(kEndless) + ")");
    c->execute();
    ASSERT_TRUE(KTTestWait::until([&] { return !c->isRunning() || readLockHeld(db->path()); }));
    ASSERT_TRUE(c->isRunning());
    console.reset();
    EXPECT_TRUE(KTTestWait::until([&] { return !readLockHeld(db->path()); }));
    db->executeQuery("DELETE FROM People WHERE Name = 'Cy'");
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
}

TEST_F(Console, ErrorsShowTheDatabaseMessageAsItIs)
{
    DVSQLView* c = openTab();
    run(c, "SELECT * FROM \"100% <b>x</b> %@ %s\"");
    QMessageBox* error = c->currentAlert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "There was an error when executing the query");
    EXPECT_EQ(error->informativeText(), "no such table: 100% <b>x</b> %@ %s");
    EXPECT_EQ(error->buttons().size(), 1);
    EXPECT_EQ(headers(), QStringList({""}));
}

// What befell the file is told in the words of the whole program: a read the disk refused is a
// failed read (never "disk I/O error" alone, nor damage), and the statement runs once the disk
// reads again.
TEST_F(Console, AReadTheDiskRefusedIsToldAsAFailedRead)
{
    KTFullDisk disk;
    DVSQLView* c = openTab();
    run(c, "SELECT Name FROM People ORDER BY id");  // the console's connection is open and has read
    ASSERT_FALSE(c->currentAlert());
    const int before = disk.failedReads();
    disk.setUnreadable(true);
    run(c, "SELECT Name FROM People ORDER BY id");
    disk.setUnreadable(false);
    EXPECT_GT(disk.failedReads(), before) << "the rows were not read from the disk";
    QMessageBox* error = c->currentAlert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "There was an error when executing the query");
    EXPECT_EQ(error->informativeText(), DBDatabase::failureText(SQLITE_IOERR_READ, "disk I/O error"));
    answer(error, "OK");
    run(c, "SELECT Name FROM People ORDER BY id");
    EXPECT_FALSE(c->currentAlert());
    EXPECT_EQ(c->rowCount(), 3);
}

TEST_F(Console, TheFenceRefusesWhatCouldHarmTheDocument)
{
    // Made before the fence existed, or by a hostile package.
    db->executeQuery("CREATE VIEW DV_Shadow AS SELECT 1");
    DVSQLRunner runner(db->path());
    struct Refused {
        const char* sql;
        const char* why;  // the message, when the fence gives its own
    } refused[] = {
        {"ATTACH DATABASE 'x.db' AS other", nullptr},
        {"DETACH DATABASE main", nullptr},
        {"SELECT load_extension('libevil')", "load_extension() is not available in the SQL console."},
        {"SELECT fts3_tokenizer('simple')", "fts3_tokenizer() is not available in the SQL console."},
        {"SELECT fts3_tokenizer('simple', x'4141414141414141')", nullptr},
        {"INSERT INTO DV_Private VALUES (1)",
         "“DV_Private” is one of the document's own tables: the SQL console reads it but does not change it."},
        {"DELETE FROM dv_private", nullptr},
        {"UPDATE DV_Private SET x = 2", nullptr},
        {"DROP TABLE DV_Private", nullptr},
        {"DROP VIEW DV_Private", nullptr},
        {"ALTER TABLE DV_Private RENAME TO Mine", nullptr},
        {"CREATE TABLE DV_Shadow2 (x)", nullptr},
        {"CREATE VIEW DV_View AS SELECT 1",
         "“DV_View”: names beginning with DV_, DBL_ or sqlite_ are kept for the document's own tables."},
        {"CREATE UNIQUE INDEX u ON DV_Private (x)", nullptr},
        {"CREATE INDEX DV_Index ON People (Name)", nullptr},
        {"CREATE TEMP VIEW DV_Tables AS SELECT 1", nullptr},
        {"CREATE TEMP VIEW People AS SELECT 1 AS id",
         "“People” is the name of a table or view of the document: a temporary object may not take it."},
        {"CREATE TEMP TABLE people (x)", nullptr},
        {"CREATE TEMP VIEW dv_shadow AS SELECT 2", nullptr},
        {"CREATE VIRTUAL TABLE temp.Pets USING fts4(x)", nullptr},
        {"CREATE TEMP TABLE Spare (x); ALTER TABLE Spare RENAME TO Pets", nullptr},
        // A table's design names it and its fields.
        {"ALTER TABLE People RENAME TO Folk",
         "The SQL console only adds columns with ALTER TABLE: rename tables and rename or remove fields in the table "
         "designer, where the table's design follows."},
        {"ALTER TABLE People RENAME COLUMN Name TO Called", nullptr},
        {"ALTER TABLE \"People\" DROP COLUMN Age", nullptr},
        {"ALTER TABLE /* add */ People RENAME TO Folk", nullptr},
        {"INSERT INTO sqlite_sequence VALUES ('People', 99)", nullptr},
        {"DELETE FROM sqlite_sequence", nullptr},
        {"CREATE TRIGGER t AFTER INSERT ON People BEGIN DELETE FROM People; END", nullptr},
        {"PRAGMA writable_schema = 1", nullptr},
        {"PRAGMA locking_mode = EXCLUSIVE", nullptr},
        {"UPDATE sqlite_master SET sql = ''", nullptr},
    };
    for (const Refused& r : refused) {
        const DVSQLRunner::Result result = runner.run(r.sql);
        EXPECT_NE(result.errorCode, 0) << r.sql;
        EXPECT_FALSE(result.error.isEmpty()) << r.sql;
        if (r.why)
            EXPECT_EQ(result.error, r.why) << r.sql;
    }
    EXPECT_EQ(count(), 3);
    // Ordinary work goes on: the person's own tables, views and indexes, temporary objects of
    // their own names, reading the internal tables, and dropping a view named like ours.
    for (const char* sql : {"CREATE TABLE Scratch (x)", "INSERT INTO Scratch VALUES (1)", "SELECT * FROM DV_Private",
                            "CREATE VIEW Adults AS SELECT * FROM People WHERE Age >= 18", "CREATE INDEX ByName ON People (Name)",
                            "ALTER TABLE People ADD COLUMN Extra TEXT", "-- one more\n/* and */ alter table main.`People` add Extra2",
                            "CREATE TEMP VIEW Recent AS SELECT * FROM DV_Private", "SELECT * FROM Recent",
                            "DROP VIEW DV_Shadow", "DROP TABLE Scratch", "DELETE FROM People WHERE Name = 'Cy'"}) {
        const DVSQLRunner::Result result = runner.run(sql);
        EXPECT_EQ(result.errorCode, 0) << sql << ": " << result.error.toStdString();
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db->columnsForTable("People"), QStringList({"id", "Name", "Age", "Pets", "Extra", "Extra2"}));
    // The console's temporary objects live on its own connection: never seen by the document's.
    db->executeQuery("SELECT * FROM Recent");
    EXPECT_FALSE(db->lastSucceeded());
    // The fence is the console's only: the program's own writes still work, its connection is
    // not in defensive mode and keeps its length limit.
    db->executeQuery("INSERT INTO DV_Private VALUES (5)");
    EXPECT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    int defensive = -1;
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(defensive, 0);
}

// The document is marked changed only for writes that landed in it: a transaction the text leaves
// open is rolled back, and so is one it rolls back itself or a statement that fails; temporary
// tables are not the document's.
TEST_F(Console, OnlyWritesThatLandMarkTheDocumentChanged)
{
    DVSQLView* c = openTab();
    const struct {
        const char* sql;
        bool changed;
        int people;  // rows afterwards
    } cases[] = {
        {"BEGIN; INSERT INTO People (Name) VALUES ('Dee')", false, 3},
        {"BEGIN; INSERT INTO People (Name) VALUES ('Dee'); ROLLBACK", false, 3},
        {"INSERT INTO People (id, Name) VALUES (1, 'Twice')", false, 3},
        {"UPDATE People SET Age = 31 WHERE Name = 'Ann'; BEGIN; DELETE FROM People", true, 3},
        {"BEGIN; INSERT INTO People (Name) VALUES ('Dee'); COMMIT", true, 4},
        {"INSERT INTO People (Name) VALUES ('Eve'); SELECT * FROM Nowhere", true, 5},
        // Temporary tables are the console's own: nothing of them is stored in the document.
        {"CREATE TEMP TABLE Scratch (x); INSERT INTO Scratch VALUES (1); DROP TABLE Scratch", false, 5},
        {"BEGIN; CREATE TEMP TABLE Scratch (x); INSERT INTO Scratch SELECT id FROM People; COMMIT", false, 5},
        {"BEGIN; INSERT INTO temp.Scratch VALUES (2); INSERT INTO People (Name) VALUES ('Fay'); COMMIT", true, 6},
    };
    for (const auto& k : cases) {
        doc.setChanged(false);
        run(c, k.sql, "Completely Sure");
        if (QMessageBox* error = c->currentAlert())
            answer(error, "OK");
        EXPECT_EQ(doc.isDocumentEdited(), k.changed) << k.sql;
        EXPECT_EQ(count(), k.people) << k.sql;
    }
}

// A table of the document dropped in the console (AUTOINCREMENT and all) leaves the document as
// a delete from the source list does: its design, its relationship lines, its search entries.
TEST_F(Console, ADroppedTableLeavesTheDocument)
{
    DVSQLView* c = openTab();
    ASSERT_TRUE(db->executeQuery("SELECT name FROM sqlite_sequence WHERE name = 'People'")->rowCount() == 1);
    doc.setChanged(false);
    run(c, "DROP TABLE People", "Completely Sure");
    EXPECT_FALSE(c->currentAlert()) << (c->currentAlert() ? c->currentAlert()->informativeText().toStdString() : "");
    EXPECT_TRUE(db->columnsForTable("People").isEmpty());
    EXPECT_EQ(db->tablesList(), QStringList({"Pets"}));
    EXPECT_EQ(doc.relationships().list("Lines").count(), 0);
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(db->executeQuery("SELECT name FROM sqlite_sequence WHERE name = 'People'")->rowCount(), 0);

    // A table without a design, and a failed drop, leave the designs alone.
    run(c, "CREATE TABLE Loose (x); DROP TABLE Loose; DROP TABLE Nowhere", "Completely Sure");
    ASSERT_TRUE(c->currentAlert());
    EXPECT_EQ(c->currentAlert()->informativeText(), "no such table: Nowhere");
    EXPECT_EQ(db->tablesList(), QStringList({"Pets"}));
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
        EXPECT_TRUE(gone(alive));
        EXPECT_EQ(count(), ok ? 2 : 3);
    }

    // An endless command keeps the sheet, whose Cancel is now Stop.
    auto* sheet = DVSQLView::openCommandSheet(db.get(), nullptr, &doc);
    answer(sheet->currentAlert(), "OK");
    QApplication::processEvents();
    sheet->miniTextField()->setText(kEndless);
    QPointer<DVSQLView> alive(sheet);
    sheet->miniOKButton();
    ASSERT_TRUE(sheet->isRunning());
    EXPECT_TRUE(sheet->miniWindow()->isVisible());
    auto* cancel = sheet->miniWindow()->findChild<QPushButton*>("miniCancelButton");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Stop");
    cancel->click();
    EXPECT_TRUE(gone(alive));
}

// Lists the console writes along a line that ends in its table stay known to the link index (its
// triggers write the document's own table for the console): a pet deleted afterwards leaves them.
// A table holding such lists is dropped with the index's triggers.
TEST_F(Console, ListsWrittenInTheConsoleLeaveADeletedRow)
{
    doc.relationships().set("Lines", KTList{KTDict{{"Start Table", "People"}, {"Start Field", "Pets"}, {"End Table", "Pets"},
                                                   {"Ends In Table", "1"}}});
    db->executeQuery("INSERT INTO Pets (id) VALUES (1), (2), (3)");
    db->executeQuery("UPDATE People SET Pets = '1,2' WHERE Name = 'Ann'");
    ASSERT_TRUE(db->deleteFromTable("Pets", "1"));  // the index is made
    DVSQLRunner runner(db->path());
    DVSQLRunner::Result result = runner.run("UPDATE People SET Pets = '3,2' WHERE Name = 'Ann'", true);
    ASSERT_EQ(result.errorCode, 0) << result.error.toStdString();
    ASSERT_TRUE(db->deleteFromTable("Pets", "3"));
    DBCursorRef ann = db->executeQuery("SELECT Pets FROM People WHERE Name = 'Ann'");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->rowAtIndex(0).stringAt(0), "2");
    result = runner.run("DROP TABLE People", true);
    EXPECT_EQ(result.errorCode, 0) << result.error.toStdString();
}
