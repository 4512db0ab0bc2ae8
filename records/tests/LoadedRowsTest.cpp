// A sorted or filtered result that SQLite cannot give within the grid's step budget: its ids are
// read off the window's thread and come in while the grid goes on. The rows shown are those of
// the same SELECT in plain SQLite, in its order, each once.

#include "core/tests/KTFullDisk.h"
#include "platform/KTSettings.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"
#include "RecordsTestSupport.h"

#include <QLocale>
#include <QSet>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

constexpr int kRows = 6000;

// A step budget far below the sort of the test table, so that the loader takes every query.
struct SmallBudget {
    SmallBudget() { old = DVTableRowCache::setStepBudget(2000); }
    ~SmallBudget() { DVTableRowCache::setStepBudget(old); }
    int old;
};

bool waitUntilCounted(DVTableRowCache& cache)
{
    return KTTestWait::until([&] { return cache.isCounted(); });
}

QList<qint64> sqlIds(KTDatabase& db, const QString& sql, const QVariantList& bindings = {})
{
    QList<qint64> ids;
    DBCursorRef c = db.executeQuery(sql, bindings);
    for (int i = 0; c && i < c->rowCount(); ++i)
        ids << c->rowAtIndex(i).stringAt(0).toLongLong();
    return ids;
}

}  // namespace

TEST(LoadedRows, RowsComeInTheOrderOfTheQueryEachOnce)
{
    SmallBudget budget;
    RecordsDocument doc;
    doc.addNumberedTable("Big", kRows);
    struct Case {
        const char* what;
        QString where;
        QVariantList bindings;
        QString order;
        bool someAtOnce;  // the rows met within the budget are shown before the loader's
    } cases[] = {
        {"sorted by title, descending", "", {}, " ORDER BY Title DESC, id", false},
        {"filtered", " WHERE Title LIKE ?", {"%7%"}, "", true},
        {"filtered and sorted", " WHERE Title LIKE ?", {"%3%"}, " ORDER BY Price DESC, id", false},
        {"a filter no row meets", " WHERE Title LIKE ?", {"%x%"}, "", false},
    };
    for (const Case& c : cases) {
        DVTableRowCache cache(doc.db.get());
        int expectedFirst = 0;
        bool inOrder = true;
        cache.setCountListener([&](int first, int last, const std::function<void()>& apply) {
            inOrder = inOrder && first == expectedFirst && last >= first;
            apply();
            expectedFirst = last + 1;
        });
        DVTableRowCache::Query q;
        q.select = "SELECT Title, id FROM Big" + c.where + c.order;
        q.ids = "SELECT id FROM Big" + c.where + c.order;
        q.bindings = c.bindings;
        q.byId = "SELECT Title, id FROM Big WHERE id = ?";
        q.idColumn = 1;
        ASSERT_TRUE(cache.setQuery(q)) << c.what;
        EXPECT_TRUE(cache.isLoading()) << c.what;
        EXPECT_EQ(cache.rowCount() > 0, c.someAtOnce) << c.what;
        expectedFirst = cache.rowCount();
        ASSERT_TRUE(waitUntilCounted(cache)) << c.what;
        EXPECT_FALSE(cache.isLoading());
        EXPECT_TRUE(inOrder) << c.what;

        const QList<qint64> expected = sqlIds(*doc.db, q.ids, c.bindings);
        ASSERT_EQ(cache.rowCount(), expected.size()) << c.what;
        for (int r = 0; r < cache.rowCount(); ++r) {
            ASSERT_EQ(cache.idAt(r), expected[r]) << c.what << " row " << r;
            ASSERT_EQ(cache.value(r, 0).value_or(QString()), QString("Row %1").arg(expected[r])) << c.what << " row " << r;
        }
        EXPECT_LE(cache.cachedPages(), DVTableRowCache::kMaxPages);
    }
}

// The grid stays usable while the rows come: it scrolls, and a record added meanwhile is shown
// last, once, whether the loader met it or not.
TEST(LoadedRows, AddingAndScrollingWhileTheRowsCome)
{
    SmallBudget budget;
    RecordsDocument doc;
    doc.addNumberedTable("Big", kRows);
    DVTableEditView view("Big", doc.db.get(), nullptr);
    view.refresh();
    view.tableViewDidClickTableColumn(1);  // by title
    ASSERT_TRUE(view.rowCache().isLoading());
    view.addButton(nullptr);
    ASSERT_TRUE(KTTestWait::until([&] { return view.rowCount() >= 2; }));
    view.tableView()->scrollToBottom();
    EXPECT_EQ(view.objectValue("Title", 0, true).toString(), "Row 1");
    ASSERT_TRUE(waitUntilCounted(view.rowCache()));
    ASSERT_EQ(view.rowCount(), kRows + 1);
    const QList<qint64> sorted = sqlIds(*doc.db, "SELECT id FROM Big WHERE id <= ? ORDER BY Title, id", {kRows});
    QSet<qint64> seen;
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(view.rowidAt(r), sorted[r]) << r;
        seen.insert(view.rowidAt(r));
    }
    EXPECT_EQ(view.rowidAt(kRows), kRows + 1);
    EXPECT_EQ(seen.size(), kRows);
}

// Rows taken out of the batches after the first: each deletion takes out the row it names, and
// the rows after it, in its batch and every later one, move up one.
TEST(LoadedRows, DeletingRowsOfLaterBatches)
{
    constexpr int kBig = 50000;  // read aside long enough for the grid to take a first batch
    SmallBudget budget;
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    RecordsDocument doc;
    doc.addNumberedTable("Big", kBig);
    DVTableEditView view("Big", doc.db.get(), nullptr);
    view.refresh();
    int batches = 0;
    QObject::connect(&view, &QAbstractItemModel::rowsInserted, [&] { ++batches; });
    view.tableViewDidClickTableColumn(2);  // by price: the order of the ids
    // Whether the grid takes the first batch before the rest is read depends on the threads:
    // the query runs again until it did.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_TRUE(waitUntilCounted(view.rowCache()));
        if (batches >= 2)
            break;
        batches = 0;
        view.requery();
    }
    ASSERT_GE(batches, 2);  // a first screen's batch, then the rest
    QList<qint64> expected;
    for (qint64 id = 1; id <= kBig; ++id)
        expected << id;
    for (int row : {300, 20000, kBig - 3, 300, 0}) {
        view.tableView()->selectRow(row);
        view.removeButton(nullptr);
        expected.removeAt(row);
    }
    ASSERT_EQ(view.rowCount(), expected.size());
    for (int r = 0; r < view.rowCount(); ++r)
        ASSERT_EQ(view.rowidAt(r), expected[r]) << "row " << r;
    EXPECT_EQ(view.objectValue("Title", 20000, true).toString(), QString("Row %1").arg(expected[20000]));
    EXPECT_EQ(sqlIds(*doc.db, "SELECT id FROM Big ORDER BY id"), expected);
    KTSettings::standard().remove("DVPromptWhenDelete");
}

// Stop while the rows come, read aside or stepped on the window's thread: the rows read so far
// stay, in the query's order, and the bar says that only they are shown; the next query reads
// every row again.
TEST(LoadedRows, StopKeepsTheRowsReadSoFar)
{
    RecordsDocument doc;
    doc.addNumberedTable("Big", kRows);
    const QList<qint64> sorted = sqlIds(*doc.db, "SELECT id FROM Big ORDER BY Title, id");
    for (bool aside : {true, false}) {
        std::optional<SmallBudget> budget;
        if (aside)
            budget.emplace();
        DVTableEditView view("Big", doc.db.get(), nullptr);
        view.refresh();
        view.tableViewDidClickTableColumn(1);  // by title
        ASSERT_EQ(view.rowCache().isLoading(), aside);
        ASSERT_FALSE(view.rowCache().isCounted());
        EXPECT_TRUE(view.loadingText().startsWith(QString("Reading rows")));
        view.stopLoading();
        EXPECT_TRUE(view.rowCache().isCounted());
        EXPECT_FALSE(view.rowCache().isLoading());
        ASSERT_TRUE(view.rowCache().wasStopped());
        // Aside, the first batch may not have come yet; stepped, the rows counted at once are in.
        const int shown = view.rowCount();
        ASSERT_LT(shown, kRows) << aside;
        if (!aside)
            EXPECT_EQ(shown, DVTableRowCache::kCountedAtOnce);
        for (int r = shown - 1; r >= 0; --r)  // from the end: rows behind the stopped statement
            ASSERT_EQ(view.rowidAt(r), sorted[r]) << aside << " row " << r;
        if (shown > 0)
            EXPECT_EQ(view.objectValue("Title", shown - 1, true).toString(), QString("Row %1").arg(sorted[shown - 1]));
        EXPECT_FALSE(view.loadingIndicator()->isHidden());
        EXPECT_EQ(view.loadingText(), QString("Stopped: the first %1 rows are shown").arg(QLocale().toString(shown)));
        EXPECT_TRUE(view.loadingIndicator()->findChild<QWidget*>("stopLoadingButton")->isHidden());
        waitFor(100);  // nothing more comes in
        EXPECT_EQ(view.rowCount(), shown);

        view.requery();
        EXPECT_TRUE(view.loadingIndicator()->isHidden());
        ASSERT_TRUE(waitUntilCounted(view.rowCache()));
        EXPECT_FALSE(view.rowCache().wasStopped());
        EXPECT_EQ(view.rowCount(), kRows);
    }
}

// What ends a load early: the grid taken down (no batch may reach it afterwards), a new query
// (whose rows alone are shown), or a write to the document, which never waits for the load's
// read: the load starts again past the rows it gave and completes.
TEST(LoadedRows, ALoadEndsWithItsGridItsQueryOrAWrite)
{
    SmallBudget budget;
    RecordsDocument doc;
    doc.addNumberedTable("Big", kRows);
    enum Action { Closed, SortedAgain, Written };
    for (const Action action : {Closed, SortedAgain, Written}) {
        auto view = std::make_unique<DVTableEditView>("Big", doc.db.get(), nullptr);
        view->refresh();
        view->tableViewDidClickTableColumn(2);  // by price
        ASSERT_TRUE(view->rowCache().isLoading()) << action;
        if (action == Closed) {
            view.reset();
            waitFor(50);
            continue;
        }
        bool descending = false;
        if (action == SortedAgain) {
            view->tableViewDidClickTableColumn(2);  // descending
            descending = true;
        } else {
            // No patience for a lock: the write fails if the loader still reads.
            sqlite3_busy_timeout(doc.db->handle(), 0);
            doc.db->executeQuery("UPDATE Big SET Title = 'written' WHERE id = ?", {kRows});
            EXPECT_TRUE(doc.db->lastSucceeded()) << doc.db->lastError().toStdString();
            sqlite3_busy_timeout(doc.db->handle(), 2000);
            EXPECT_TRUE(view->rowCache().isLoading());
        }
        ASSERT_TRUE(waitUntilCounted(view->rowCache())) << action;
        ASSERT_EQ(view->rowCount(), kRows) << action;
        for (int r = 0; r < kRows; ++r)
            ASSERT_EQ(view->rowidAt(r), descending ? kRows - r : r + 1) << action << " row " << r;
        EXPECT_EQ(view->objectValue("Title", descending ? 0 : kRows - 1, true).toString(), action == Written ? "written" : QString("Row %1").arg(kRows));
    }
}

// Reads that fail (a failing disk) are never taken for the rows' end or for rows deleted behind
// the grid's back, in whichever way the rows are read: a query run again keeps the rows it
// showed (kept rows, read no further), a refresh that only reads the values again shows a page
// as it was read, and a page never read shows blank. Each is told as the read that failed, by its
// code. With the disk reading again, the next query reads every row.
TEST(LoadedRows, ReadsThatFailKeepWhatWasShownAndAreNeverTakenForDeletedRows)
{
    KTFullDisk disk;
    RecordsDocument doc;
    doc.addNumberedTable("Big", 3000);
    const auto query = [](bool byKey) {
        DVTableRowCache::Query q;
        q.select = byKey ? "SELECT Title, id FROM Big ORDER BY id" : "SELECT Title, id FROM Big ORDER BY Title, id";
        q.byId = "SELECT Title, id FROM Big WHERE id = ?";
        q.idColumn = 1;
        q.table = "Big";
        if (byKey) {
            q.keysetPage = "SELECT Title, id FROM Big WHERE rowid >= ? ORDER BY rowid";
            q.keysetIds = "SELECT rowid FROM Big WHERE rowid >= ? ORDER BY rowid";
        }
        return q;
    };
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "in the order of the ids" : "sorted by title");
        const auto failing = [&](const std::function<void()>& read) {
            doc.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
            const int before = disk.failedReads();
            disk.setUnreadable(true);
            read();
            disk.setUnreadable(false);
            EXPECT_GT(disk.failedReads(), before) << "the read did not reach the disk";
        };
        DVTableRowCache cache(doc.db.get());
        int told = 0;
        cache.setFailureListener([&] { ++told; });
        const DVTableRowCache::Query q = query(byKey);
        ASSERT_TRUE(cache.setQuery(q));
        cache.countAll();
        ASSERT_EQ(cache.rowCount(), 3000);
        const QString first = cache.value(0, 0).value_or(QString());
        ASSERT_FALSE(first.isEmpty());

        // The values read again at a refresh: a page held shows as it was, one never read blank.
        ASSERT_TRUE(cache.keepRowsFor(q));
        failing([&] {
            EXPECT_EQ(cache.value(0, 0).value_or(QString()), first);
            EXPECT_FALSE(cache.value(2999, 0).has_value());
        });
        EXPECT_EQ(cache.readFailure().code, SQLITE_IOERR_READ) << cache.readFailure().text.toStdString();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(cache.missedRows(), 0);
        EXPECT_FALSE(cache.keepRowsFor(q)) << "rows a read failed for are read again";

        // The query run again: the rows shown stay, as they were, and nothing more is read.
        failing([&] { EXPECT_TRUE(cache.setQuery(q)); });
        EXPECT_TRUE(cache.showsKeptRows());
        EXPECT_EQ(cache.rowCount(), 3000);
        EXPECT_EQ(cache.value(0, 0).value_or(QString()), first);
        EXPECT_EQ(cache.readFailure().code, SQLITE_IOERR_READ);
        EXPECT_EQ(cache.missedRows(), 0);

        // The disk reads again: every row is read.
        ASSERT_TRUE(cache.setQuery(q));
        cache.countAll();
        EXPECT_FALSE(cache.showsKeptRows());
        EXPECT_EQ(cache.readFailure().code, 0);
        EXPECT_EQ(cache.rowCount(), 3000);
        EXPECT_TRUE(cache.value(2999, 0).has_value());
    }
}

// A table read in the order of its ids holds only the pages in sight; a page let go of and read
// again shows the records it showed before, on the same rows, whatever another program deleted
// or added before them meanwhile (the record on a row stays the one chosen there). A record
// deleted since shows blank there until the rows are read anew.
TEST(LoadedRows, APageReadAgainShowsTheSameRecordsOnTheSameRows)
{
    struct Case {
        const char* what;
        const char* before;  // what the table went through before it was shown
        const char* other;   // what the other program runs while it is shown
        int blank;           // a row shown blank afterwards (-1: none)
    } cases[] = {
        {"rows deleted above", "", "DELETE FROM Big WHERE id BETWEEN 130 AND 134", 131},
        {"rows added above", "DELETE FROM Big WHERE id BETWEEN 130 AND 134",
         "INSERT INTO Big (id, Title) VALUES (130, 'New 130'), (131, 'New 131')", -1},
        {"the record itself deleted", "", "DELETE FROM Big WHERE id = 170", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordsDocument doc;
        doc.addNumberedTable("Big", kRows);
        if (*c.before)
            doc.db->executeQuery(c.before);
        DVTableEditView view("Big", doc.db.get(), nullptr);
        view.refresh();
        DVTableRowCache& cache = view.rowCache();
        ASSERT_TRUE(cache.readsByKeyset());
        ASSERT_TRUE(waitUntilCounted(cache));
        const int row = view.rowOfRecord(170, 169);
        ASSERT_GE(row, 0);
        ASSERT_EQ(view.objectValue("Title", row, true).toString(), "Row 170");

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(doc.db->path().toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.other, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        // Far down and back: the page of the row is let go of, then read again.
        for (int r = 0; r < cache.rowCount() && cache.heldPositions().front() <= row; r += DVTableRowCache::kPageSize)
            cache.value(r + DVTableRowCache::kPageSize * 2, 0);
        ASSERT_GT(cache.heldPositions().front(), row) << "the page is still held";
        const int blank = c.blank == -2 ? row : c.blank;
        EXPECT_EQ(view.objectValue("Title", row, true).toString(), blank == row ? QString() : QString("Row 170"));
        EXPECT_EQ(cache.idAt(row), 170);
        EXPECT_EQ(view.rowOfRecord(170, 0), row);
        EXPECT_EQ(view.objectValue("Title", row + 1, true).toString(), "Row 171");
        if (blank >= 0) {
            EXPECT_EQ(view.objectValue("Title", blank, true), QVariant()) << "a record gone shows blank";
            EXPECT_GT(cache.missedRows(), 0) << "the rows are to be read anew";
        }
    }
}
