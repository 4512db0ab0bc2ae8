// Nested data views: opening the linked rows of a Relationship cell, and adding, inserting,
// unlinking and deleting them under the relationship kind's rules, with both sides of every
// link kept mirrored in the stored tables.

#include "core/tests/KTFullDisk.h"
#include "platform/KTEnvironment.h"
#include "platform/testing/KTTestWait.h"
#include "records/DVInsertRecord.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "RecordsTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Authors.Books links to Books, mirrored in Books.Authors. Ann (1) has books 1 and 2.
struct Library : RecordsDocument {
    // Rows take ids in the order they are added: Ann 1, Bo 2, the books 1 to 4, so the first book
    // a test adds is 5. The kind goes into the line as it stands and decides which links are
    // refused.
    explicit Library(const QString& kind = "2")
    {
        addTable("Authors", {"Name:Text", "Books:Relationship"});
        addTable("Books", {"Title:Text", "Authors:Relationship", "Cover:Image"});
        addRows("Authors", {"Name", "Books"}, {{"Ann", "1,2"}, {"Bo", ""}});
        // Both sides are seeded to agree: Ann's "1,2" is answered by "1" in Dune and in Emma. A
        // one-sided seed would make the mirror checks fail before any action ran.
        addRows("Books", {"Title", "Authors"}, {{"Dune", "1"}, {"Emma", "1"}, {"O'Neil's Ulysses", ""}, {"Abacus", ""}});
        KTList lines = KTList::make();
        lines.append(KTDict{{"Start Table", "Authors"},
                            {"Start Field", "Books"},
                            {"End Table", "Books"},
                            {"End Field", "Authors"},
                            {"Ends In Table", "0"},
                            {"Relationship Type", kind}});
        doc.relationships().set("Lines", lines);
        // The callback holds a pointer to this object and outlives the constructor, so the
        // destructor has to take it out again.
        KTEnvironment::setBeepOverride([this] { events << "beep"; });
    }
    // The body runs before the members are destroyed, so the callback is gone while events still
    // exists. Left in place, a later beep would write into a dead list.
    ~Library() { KTEnvironment::setBeepOverride({}); }

    // Tells a deleted row ("no row") from a row that links nothing (""). A failed query reads as
    // "no row" too.
    QString list(const QString& table, const QString& field, int id)
    {
        // SQL cannot bind a table or column name, so these two are put into the text between
        // backticks; the id is a value and is bound.
        DBCursorRef c = db->executeQuery(QString("SELECT `%1` FROM `%2` WHERE id = ?").arg(field, table), {id});
        if (!c || c->rowCount() == 0)
            return "no row";
        // NULL and an empty string both come back as "", so a test need not care which of them a
        // cleared list was stored as.
        return c->rowAtIndex(0).isNullAt(0) ? QString() : c->rowAtIndex(0).stringAt(0);
    }
    // Counts the whole table, linked or not, so a row left behind by a refused add shows up here
    // even when no list names it.
    int count(const QString& table)
    {
        DBCursorRef c = db->executeQuery(QString("SELECT COUNT(*) FROM `%1`").arg(table));
        return c->rowAtIndex(0).stringAt(0).toInt();
    }
    // Opens the Books cell of an author's row in the container.
    DVTableEditView* open(DVTableEditContainer& c, int authorRow)
    {
        // Setting any value on a Relationship cell is the way in; the row is a position from 0,
        // not an id. The call goes to the active editor, so the authors' tab must be in front.
        // When nothing opens, the view returned is the one that was already active.
        c.activeEditor()->setObjectValue(QVariant(), "Books", authorRow);
        return c.activeEditor();
    }
    QStringList events;
};

// The ids come in the order of the rows shown, so a comparison with a list checks the order as
// well as the members.
QStringList ids(DVTableEditView* v)
{
    QStringList out;
    for (int r = 0; r < v->rowCount(); ++r)
        out << QString::number(v->rowidAt(r));
    return out;
}

// Presses the button whose text matches exactly. A failed ASSERT or FAIL leaves only this helper:
// the test that called it is marked as failed but goes on with its next line.
void answer(QMessageBox* box, const QString& text)
{
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) {
            b->click();
            return;
        }
    FAIL() << "no button " << text.toStdString();
}

}  // namespace

TEST(NestedRecords, ARelationshipCellOpensItsLinkedRows)
{
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    // SQLite's running total of rows inserted, updated or deleted on this connection, taken once
    // the container is built, so that any difference later comes from opening the cell.
    const int writes = sqlite3_total_changes(lib.db->handle());
    DVTableEditView* books = lib.open(c, 0);
    ASSERT_NE(books, c.tableEditViews().first());
    EXPECT_EQ(c.tabView()->count(), 2);
    EXPECT_EQ(c.tabView()->tabText(1), "Books");
    EXPECT_EQ(books->pureName(), "Books");
    EXPECT_FALSE(books->isBackwards());
    EXPECT_EQ(books->indices(), "'1','2'");
    EXPECT_EQ(ids(books), (QStringList{"1", "2"}));
    EXPECT_EQ(sqlite3_total_changes(lib.db->handle()), writes);  // opening writes nothing
    // From the end side the same line is used backwards.
    DVTableEditView* authors = nullptr;
    // Row 1 is Emma, whose Authors list is "1", so the view that opens must hold Ann alone.
    books->setObjectValue(QVariant(), "Authors", 1);
    authors = c.activeEditor();
    EXPECT_TRUE(authors->isBackwards());
    EXPECT_EQ(authors->pureName(), "Authors");
    EXPECT_EQ(ids(authors), QStringList{"1"});
    // A field no line names opens nothing; stored lists "", "(null)" and "<null>" hold no ids.
    for (const char* stored : {"", "(null)", "<null>"}) {
        // Built directly instead of through a cell, so that the stored text can be handed over
        // exactly as written.
        DVTableEditView empty("Books", lib.db.get(), nullptr, stored, &lib.doc, c.tableEditViews().first(), 2,
                              lib.doc.relationships().list("Lines").dictAt(0), false);
        empty.refresh();
        EXPECT_EQ(empty.indices(), "") << stored;
        EXPECT_EQ(empty.rowCount(), 0) << stored;
    }
}

// A Relationship cell whose stored list the disk will not give opens nothing (its rows would
// show as none linked): a beep and a sheet say why, as a failed read. Read again, it opens.
TEST(NestedRecords, LinksThatCannotBeReadOpenNothingAndSayWhy)
{
    // Declared before the Library, so it is in place before the database opens and goes away only
    // after the Library is destroyed.
    KTFullDisk disk;
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    DVTableEditView* authors = c.activeEditor();
    ASSERT_EQ(ids(authors), (QStringList{"1", "2"}));  // the grid's rows are read
    lib.db->executeQuery("PRAGMA shrink_memory");     // nothing of the file left in memory
    const int before = disk.failedReads();
    disk.setUnreadable(true);
    DVTableEditView* opened = lib.open(c, 0);
    // Readable again before the checks, so that only the opening of the cell meets the failure.
    disk.setUnreadable(false);
    // Had the list come from pages still in memory, nothing would have failed and the checks below
    // would prove nothing.
    EXPECT_GT(disk.failedReads(), before) << "the list was not read from the disk";
    EXPECT_EQ(opened, authors);
    EXPECT_EQ(c.tabView()->count(), 1);
    EXPECT_EQ(lib.events, QStringList{"beep"});
    ASSERT_TRUE(authors->currentSheet());
    EXPECT_EQ(authors->currentSheet()->text(), "The linked records could not be read.");
    EXPECT_TRUE(authors->currentSheet()->informativeText().contains("could not be read: the disk answered with an error"))
        << authors->currentSheet()->informativeText().toStdString();
    answer(authors->currentSheet(), "OK");

    DVTableEditView* books = lib.open(c, 0);
    ASSERT_NE(books, authors);
    EXPECT_EQ(ids(books), (QStringList{"1", "2"}));

    // The sheet that picks a row to link lists none it could not read, and says why.
    lib.db->executeQuery("PRAGMA shrink_memory");
    disk.setUnreadable(true);
    books->insertButton(nullptr);
    auto* sheet = qobject_cast<DVInsertRecord*>(books->insertSheet());
    disk.setUnreadable(false);
    ASSERT_TRUE(sheet);
    // Waited for, not checked at once, and with the disk already reading again: the failure met
    // while the sheet was filling must still be told.
    EXPECT_TRUE(KTTestWait::until([&] { return !sheet->readFailureLabel()->isHidden(); }));
    EXPECT_TRUE(sheet->readFailureLabel()->text().startsWith("The records could not be read."));
    EXPECT_TRUE(sheet->readFailureLabel()->text().contains("could not be read: the disk answered with an error"))
        << sheet->readFailureLabel()->text().toStdString();
    sheet->searchField("");  // read again
    EXPECT_TRUE(sheet->readFailureLabel()->isHidden());
    // Four, not two: a search goes over the whole table, so books 1 and 2, which Ann has already,
    // are listed too.
    EXPECT_EQ(sheet->numberOfRows(), 4);
    sheet->cancelButton();
}

TEST(NestedRecords, AddLinksANewRowOrLeavesNoneBehind)
{
    struct Case {
        const char* kind;
        int authorRow;  // 0 Ann (linked already), 1 Bo (no links)
        bool linked;
    };
    // Ann starts with two books and Bo with none. Kind 2 adds to a list that already holds ids;
    // kinds 1 and 0 take a book for Bo and refuse a third one for Ann.
    const Case cases[] = {{"2", 0, true}, {"1", 1, true}, {"1", 0, false}, {"0", 0, false}, {"0", 1, true}};
    for (const Case& k : cases) {
        // A new Library for each case, so that an added book is always id 5 and the list of beeps
        // starts empty.
        Library lib(k.kind);
        DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
        DVTableEditView* books = lib.open(c, k.authorRow);
        const int author = k.authorRow + 1;
        const QString before = lib.list("Authors", "Books", author);
        // Cleared after the setup and the opening, so that the edited mark checked below can only
        // come from the add.
        lib.doc.setChanged(false);
        books->addButton(nullptr);
        const std::string what = std::string("kind ") + k.kind + " author " + std::to_string(author);
        if (k.linked) {
            EXPECT_EQ(lib.count("Books"), 5) << what;
            // Ann's "1,2" becomes "1,2,5"; Bo's empty list becomes "5", with no comma in front.
            EXPECT_EQ(lib.list("Authors", "Books", author), before.isEmpty() ? "5" : before + ",5") << what;
            EXPECT_EQ(lib.list("Books", "Authors", 5), QString::number(author)) << what;
            EXPECT_TRUE(ids(books).contains("5")) << what;
            EXPECT_EQ(books->selectedRow(), books->rowCount() - 1) << what;
            EXPECT_TRUE(lib.doc.isDocumentEdited()) << what;
        } else {
            // Refused: the beep, the sheet, and no new row in the related table.
            EXPECT_EQ(lib.count("Books"), 4) << what;
            EXPECT_EQ(lib.list("Authors", "Books", author), before) << what;
            EXPECT_EQ(lib.events, QStringList{"beep"}) << what;
            ASSERT_TRUE(books->currentSheet()) << what;
            EXPECT_EQ(books->currentSheet()->text(), "Too Many Records");
            EXPECT_EQ(books->currentSheet()->informativeText(), "You can't add any more records to this subtable.");
            EXPECT_FALSE(lib.doc.isDocumentEdited()) << what;
        }
    }
}

TEST(NestedRecords, InsertSheetLinksAChosenRow)
{
    Library lib("1");
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    DVTableEditView* books = lib.open(c, 1);  // Bo, no books
    books->insertButton(nullptr);
    auto* sheet = qobject_cast<DVInsertRecord*>(books->insertSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->listedColumns(), (QStringList{"id", "Title"}));  // no relationship or media fields
    // Bo has no books, so no row is left out of the list as linked already.
    EXPECT_EQ(sheet->numberOfRows(), 4);
    // The fourth row is Abacus, id 4.
    sheet->table()->selectRow(3);
    sheet->okButton();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(ids(books), QStringList{"4"});
    EXPECT_EQ(lib.list("Authors", "Books", 2), "4");
    EXPECT_EQ(lib.list("Books", "Authors", 4), "2");
    // One-to-many: Bo holds a book now, so a second is refused and nothing is written.
    books->insertButtonSheetEnded("3");
    // Both sides are read: a refusal that came after one of them was written would leave a link
    // without its mirror.
    EXPECT_EQ(lib.list("Authors", "Books", 2), "4");
    EXPECT_EQ(lib.list("Books", "Authors", 3), "");
    EXPECT_EQ(books->currentSheet()->text(), "Too Many Records");
    // Cancel changes nothing.
    books->insertButton(nullptr);
    qobject_cast<DVInsertRecord*>(books->insertSheet())->cancelButton();
    EXPECT_EQ(lib.list("Authors", "Books", 2), "4");
}

TEST(NestedRecords, RemoveFromRelationshipOrDeleteFromDatabase)
{
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    DVTableEditView* books = lib.open(c, 0);
    books->tableView()->selectRow(0);  // Dune, id 1
    books->removeButton(nullptr);
    QMessageBox* box = books->currentSheet();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "What do you want to delete?");
    EXPECT_EQ(box->informativeText(),
              "Do you want to delete this record from just the relationship or permanently from the database?");
    QStringList titles;
    for (QAbstractButton* b : box->buttons())
        titles << b->text();
    EXPECT_EQ(titles, (QStringList{"Remove from Relationship", "Delete from Database", "Cancel"}));
    answer(box, "Cancel");
    EXPECT_EQ(lib.list("Authors", "Books", 1), "1,2");

    // Unlinked on both sides; the row stays in its table.
    books->removeButton(nullptr);
    // The row is not selected again, so this also relies on Cancel having left Dune selected. The
    // sheet is fetched anew, as each press of the remove button puts up its own.
    answer(books->currentSheet(), "Remove from Relationship");
    EXPECT_EQ(ids(books), QStringList{"2"});
    EXPECT_EQ(lib.list("Authors", "Books", 1), "2");
    EXPECT_EQ(lib.list("Books", "Authors", 1), "");
    EXPECT_EQ(lib.count("Books"), 4);

    // Deleted from the database: the parent's stored list loses the id as well.
    books->tableView()->selectRow(0);  // Emma, id 2
    books->removeButton(nullptr);
    answer(books->currentSheet(), "Delete from Database");
    EXPECT_EQ(lib.list("Books", "Title", 2), "no row");
    // The list was "2" after Dune was unlinked, so losing Emma leaves it empty.
    EXPECT_EQ(lib.list("Authors", "Books", 1), "");
    EXPECT_EQ(books->indices(), "");
    EXPECT_EQ(books->rowCount(), 0);
    EXPECT_TRUE(lib.events.isEmpty());

    // With the list empty both answers only beep, before anything changes.
    books->removeButtonDidEnd(DVTableEditView::DeleteFromDatabase);
    books->removeButtonDidEnd(DVTableEditView::RemoveFromRelationship);
    EXPECT_EQ(lib.events, (QStringList{"beep", "beep"}));
    // Four books less Emma. Dune was only unlinked and still counts.
    EXPECT_EQ(lib.count("Books"), 3);
}

TEST(NestedRecords, ALinkChangeTheDatabaseCannotTakeChangesNothingAndSaysWhy)
{
    // Another program holds the write lock: a link change, made through the parent view, is
    // refused in a person's words, and the rows and both lists stay as they were.
    struct Case {
        const char* what;
        // Run while the other connection holds the lock; it has to leave its sheet on the books
        // view, where the checks look for it.
        std::function<void(DVTableEditView*)> change;
    };
    const Case cases[] = {
        {"delete from database",
         [](DVTableEditView* books) {
             books->tableView()->selectRow(0);  // Dune, id 1
             books->removeButton(nullptr);
             answer(books->currentSheet(), "Delete from Database");
         }},
        {"remove from relationship",
         [](DVTableEditView* books) {
             books->tableView()->selectRow(0);
             books->removeButton(nullptr);
             answer(books->currentSheet(), "Remove from Relationship");
         }},
        {"add", [](DVTableEditView* books) { books->addButton(nullptr); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Library lib;
        DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
        DVTableEditView* books = lib.open(c, 0);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(lib.db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once without writing anything, and other
        // connections may still read. The change can therefore look up its rows and fails only
        // when it comes to write.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            // The lock is let go only after the change returns, on this same thread, so waiting
            // for it could never help. The block ends the zero wait together with the change.
            const DBDatabase::LockWait noWait(lib.db.get(), 0);
            k.change(books);
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_TRUE(books->currentSheet());
        EXPECT_EQ(books->currentSheet()->text(), "The Link Could Not Be Changed");
        // The expected reason is built from the SQLite code, so this checks that a busy database
        // was reported as such, whatever the wording.
        EXPECT_EQ(books->currentSheet()->informativeText(),
                  "Nothing was changed. " + DBDatabase::failureText(SQLITE_BUSY, QString()));
        // For the add, this shows that no new book stayed behind without a link; for the delete,
        // that Dune is still there.
        EXPECT_EQ(lib.count("Books"), 4);
        EXPECT_EQ(lib.list("Authors", "Books", 1), "1,2");
        EXPECT_EQ(lib.list("Books", "Authors", 1), "1");
    }
}

TEST(NestedRecords, AScriptedSessionLeavesEveryLinkMirroredOnDisk)
{
    Library lib;
    {
        // The container lives only in this block, so its views are gone before the file is read
        // below.
        DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
        DVTableEditView* books = lib.open(c, 0);  // Ann
        books->addButton(nullptr);                // Books 5
        books->insertButtonSheetEnded("3");
        books->insertButtonSheetEnded("4");
        books->tableView()->selectRow(0);  // Dune
        // Ann's list stands at "1,2,5,3,4" here. Unlinking Dune leaves "2,5,3,4", and deleting
        // Emma next leaves "5,3,4".
        books->removeButtonDidEnd(DVTableEditView::RemoveFromRelationship);
        books->tableView()->selectRow(0);  // Emma
        books->removeButtonDidEnd(DVTableEditView::DeleteFromDatabase);
        // Back to the authors' tab, as a cell is opened in whichever editor is active; otherwise
        // the call would go to the books view.
        c.tabView()->setCurrentIndex(0);
        books = lib.open(c, 1);  // Bo
        books->addButton(nullptr);  // Books 6
        books->insertButtonSheetEnded("4");
        books->insertButtonSheetEnded("4");  // linked already: not twice
        EXPECT_EQ(books->indices(), "'6','4'");
    }
    // Read with SQLite alone, on its own connection.
    sqlite3* disk = nullptr;
    // A separate connection sees only what was committed, so a change left in an open transaction
    // would be missing here.
    ASSERT_EQ(sqlite3_open_v2(lib.dir.filePath("MainDatabase").toUtf8().constData(), &disk, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    auto lists = [&](const char* sql) {
        QMap<QString, QStringList> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(disk, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const QString list = text ? QString::fromUtf8(text) : QString();
            // Splitting an empty string would give one empty id, so an empty or NULL list is
            // turned into a list of none.
            out.insert(QString::number(sqlite3_column_int64(st, 0)), list.isEmpty() ? QStringList() : list.split(','));
        }
        sqlite3_finalize(st);
        return out;
    };
    const auto authors = lists("SELECT id, Books FROM Authors");
    const auto books = lists("SELECT id, Authors FROM Books");
    // Closed before the checks, since an ASSERT that fails leaves the test at once.
    sqlite3_close(disk);
    EXPECT_EQ(authors.value("1"), (QStringList{"5", "3", "4"}));
    EXPECT_EQ(authors.value("2"), (QStringList{"6", "4"}));
    EXPECT_FALSE(books.contains("2"));
    // Each book an author names must exist and name that author exactly once; a count of 0 is a
    // missing mirror and 2 a double link.
    for (auto a = authors.begin(); a != authors.end(); ++a)
        for (const QString& b : a.value()) {
            ASSERT_TRUE(books.contains(b)) << "author " << a.key().toStdString() << " names missing book " << b.toStdString();
            EXPECT_EQ(books.value(b).count(a.key()), 1) << "book " << b.toStdString();
        }
    // The other direction finds what the first loop cannot: had Dune kept "1" after being
    // unlinked, no author would lead to it, but here Ann's list would lack book 1.
    for (auto b = books.begin(); b != books.end(); ++b)
        for (const QString& a : b.value())
            EXPECT_EQ(authors.value(a).count(b.key()), 1) << "author " << a.toStdString();
}
