// Nested form views over the records one record links to: adding, linking, unlinking and
// deleting among them, checked on both sides of the link in the database.

#include "FormDataTestSupport.h"
#include "core/tests/KTFullDisk.h"
#include "core/data/RelationshipDefinition.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"

#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

struct Library : FormDataDocument {
    explicit Library(int kind = RelationshipDefinition::ManyToMany)
    {
        addTable("Authors", {"Name:Text", "Books:Relationship"});
        addTable("Books", {"Title:Text", "Authors:Relationship"});
        addRows("Authors", "Name", {"Ann", "Bo"});
        addRows("Books", "Title", {"Dune", "Emma", "Ulysses"});
        line = RelationshipDefinition::makeLine("Authors", "Books", "Books", "Authors", kind);
        db->executeQuery("UPDATE Authors SET Books = '1,2' WHERE id = 1");
        db->executeQuery("UPDATE Books SET Authors = '1' WHERE id IN (1, 2)");
        container = std::make_unique<DVFormDataContainer>("Authors", db.get(), &window, &doc);
        container->superviewDidChange(nullptr);
    }
    // The books of author `author` in a nested view, opened as a relationship field does.
    DVFormDataController* books(const QString& author, const QString& ids)
    {
        container->activeEditor()->beginRelEditWithParentRowId(author, "Books", ids, line, "Books", false);
        return container->activeEditor();
    }
    QString authorsBooks(int id) { return column(QString("SELECT Books FROM Authors WHERE id = %1").arg(id)).value(0); }
    QString booksAuthors(int id) { return column(QString("SELECT Authors FROM Books WHERE id = %1").arg(id)).value(0); }
    QString bookCount() { return column("SELECT COUNT(*) FROM Books").value(0); }

    KTDict line;
    std::unique_ptr<DVFormDataContainer> container;
};

}  // namespace

TEST(NestedForm, OpensOverTheLinkedRecordsInANewTab)
{
    Library lib;
    DVFormDataController* nested = lib.books("1", "1,2");
    EXPECT_EQ(lib.container->tabView()->count(), 2);
    EXPECT_EQ(lib.container->tabView()->tabText(1), "Books");
    EXPECT_EQ(nested->parentView(), lib.container->tableEditViews().first());
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Dune", "Emma"}));
    EXPECT_TRUE(nested->standardQuery().contains("WHERE id IN ('1','2')"));

    // An empty relationship field lists nothing.
    lib.container->tabView()->setCurrentIndex(0);
    EXPECT_EQ(lib.books("2", "")->recordBar()->count(), 0);
}

TEST(NestedForm, AddLinksTheNewRecordToTheRecordAbove)
{
    Library lib;
    DVFormDataController* nested = lib.books("1", "1,2");
    lib.markClean();
    nested->addButton();
    EXPECT_EQ(lib.bookCount(), "4");
    EXPECT_EQ(lib.authorsBooks(1), "1,2,4");
    EXPECT_EQ(lib.booksAuthors(4), "1");
    EXPECT_EQ(nested->recordBar()->count(), 3);
    EXPECT_EQ(nested->shownRecord(), "4");
    EXPECT_TRUE(lib.changed());
}

TEST(NestedForm, RefusedAddLeavesNoRecordBehind)
{
    Library lib(RelationshipDefinition::OneToOne);
    DVFormDataController* nested = lib.books("1", "1,2");
    lib.markClean();
    nested->addButton();
    EXPECT_EQ(lib.bookCount(), "3");
    EXPECT_EQ(lib.authorsBooks(1), "1,2");
    EXPECT_EQ(lib.sheets, QStringList({"Too Many Records"}));
    EXPECT_EQ(lib.beeps, 1);
    EXPECT_EQ(nested->recordBar()->count(), 2);
    EXPECT_FALSE(lib.changed());
}

TEST(NestedForm, RemoveFromRelationshipKeepsTheRecord)
{
    Library lib;
    DVFormDataController* nested = lib.books("1", "1,2");
    nested->recordBar()->selectRow(0);
    lib.answer = "Remove from Relationship";
    nested->deleteButton();
    EXPECT_EQ(lib.sheets, QStringList({"What do you want to delete?"}));
    EXPECT_EQ(lib.authorsBooks(1), "2");
    EXPECT_EQ(lib.booksAuthors(1), "");
    EXPECT_EQ(lib.bookCount(), "3");
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Emma"}));

    // Unlink does the same for the selected record.
    nested->recordBar()->selectRow(0);
    nested->uninsertButton();
    EXPECT_EQ(lib.authorsBooks(1), "");
    EXPECT_EQ(nested->recordBar()->count(), 0);
    nested->uninsertButton();  // nothing left to unlink
    EXPECT_EQ(lib.beeps, 1);
}

TEST(NestedForm, DeleteFromDatabaseTakesTheIdOutOfTheRecordAbove)
{
    Library lib;
    DVFormDataController* nested = lib.books("1", "1,2");
    nested->recordBar()->selectRow(1);
    lib.answer = "Delete from Database";
    nested->deleteButton();
    EXPECT_EQ(lib.column("SELECT id FROM Books ORDER BY id"), QStringList({"1", "3"}));
    EXPECT_EQ(lib.authorsBooks(1), "1");
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Dune"}));

    // Cancel changes nothing, and does not mark the document changed.
    lib.markClean();
    nested->recordBar()->selectRow(0);
    lib.answer = "Cancel";
    nested->deleteButton();
    EXPECT_EQ(lib.bookCount(), "2");
    EXPECT_FALSE(lib.changed());
}

TEST(NestedForm, LinkingAnExistingRecord)
{
    Library lib;
    DVFormDataController* nested = lib.books("1", "1,2");
    // The picker offers the records the view does not list, labelled with their ids.
    nested->insertButton();
    auto* picker = lib.window.findChild<FESourceList*>("linkPickerList");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->objects(), QStringList({"Ulysses (3)"}));
    delete picker->window();

    QString offered;
    DVFormDataController::setPickResponder([&](DVFormDataController* view) {
        offered = view->indices();
        return QStringLiteral("3");
    });
    nested->insertButton();
    EXPECT_EQ(offered, "'1','2'");
    EXPECT_EQ(lib.authorsBooks(1), "1,2,3");
    EXPECT_EQ(lib.booksAuthors(3), "1");
    EXPECT_EQ(nested->recordBar()->count(), 3);

    // A one-to-one whose record above has a link refuses before anything is written.
    Library single(RelationshipDefinition::OneToOne);
    DVFormDataController* one = single.books("1", "1,2");
    DVFormDataController::setPickResponder([](DVFormDataController*) { return QStringLiteral("3"); });
    one->insertButton();
    EXPECT_EQ(single.authorsBooks(1), "1,2");
    EXPECT_EQ(single.booksAuthors(3), "");
    EXPECT_EQ(single.sheets, QStringList({"Too Many Records"}));
}

TEST(NestedForm, OpensTheTablesOwnFormWhateverItsName)
{
    Library lib;
    KTList forms = lib.doc.forms();
    forms.dictAt(1).set("Name", "Book Form");
    DVFormDataController* nested = lib.books("1", "1");
    EXPECT_EQ(nested->name(), "Book Form");
    // A table without a form and without a generator opens nothing.
    lib.db->executeQuery("CREATE TABLE Loose (id INTEGER PRIMARY KEY)");
    lib.container->activeEditor()->beginRelEditWithParentRowId("1", "Loose", "", lib.line, "Loose", false);
    EXPECT_EQ(lib.container->tabView()->count(), 2);
}

// A link change whose lists the disk will not give (only its first read fails, as a disk failing
// for a moment does) changes nothing and says so: the lists on both sides, the records and the
// nested view's list stay as they were, and a sheet tells why, as a failed read. No record is
// unlisted as unlinked while it is still linked.
TEST(NestedForm, ALinkChangeWhoseListsCannotBeReadChangesNothingAndSaysWhy)
{
    KTFullDisk disk;
    const struct {
        const char* what;
        std::function<void(Library&, DVFormDataController*)> change;
    } cases[] = {
        {"add", [](Library&, DVFormDataController* books) { books->addButton(); }},
        {"link",
         [](Library&, DVFormDataController* books) {
             DVFormDataController::setPickResponder([](DVFormDataController*) { return QStringLiteral("3"); });
             books->insertButton();
         }},
        {"unlink",
         [](Library&, DVFormDataController* books) {
             books->recordBar()->selectRow(0);
             books->uninsertButton();
         }},
        {"remove from relationship",
         [](Library& lib, DVFormDataController* books) {
             books->recordBar()->selectRow(0);
             lib.answer = "Remove from Relationship";
             books->deleteButton();
         }},
        {"delete from database",
         [](Library& lib, DVFormDataController* books) {
             books->recordBar()->selectRow(0);
             lib.answer = "Delete from Database";
             books->deleteButton();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        DVFormDataController* books = lib.books("1", "1,2");
        ASSERT_EQ(books->recordBar()->objects(), QStringList({"Dune", "Emma"}));
        lib.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.failNextReads(1);
        c.change(lib, books);
        disk.failNextReads(0);
        DVFormDataController::setPickResponder({});
        EXPECT_GT(disk.failedReads(), before) << "the lists were not read from the disk";
        EXPECT_EQ(lib.sheets.value(lib.sheets.size() - 1), "The Link Could Not Be Changed") << lib.sheets.join('|').toStdString();
        EXPECT_GE(lib.beeps, 1);
        EXPECT_EQ(lib.authorsBooks(1), "1,2");
        EXPECT_EQ(lib.booksAuthors(1), "1");
        EXPECT_EQ(lib.booksAuthors(3), "");
        EXPECT_EQ(lib.bookCount(), "3");
        EXPECT_EQ(books->indices(), "'1','2'");
        EXPECT_EQ(books->recordBar()->count(), 2);
    }
}

// A nested view whose linked records the disk will not give is not shown as one without any: its
// bottom strip says the records could not be read, and it lists them once it reads again.
TEST(NestedForm, LinkedRecordsThatCannotBeReadAreSaidNeverShownAsNone)
{
    KTFullDisk disk;
    Library lib;
    lib.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
    disk.setUnreadable(true);
    DVFormDataController* nested = lib.books("1", "1,2");
    disk.setUnreadable(false);
    ASSERT_TRUE(nested->isNested());
    EXPECT_EQ(nested->recordBar()->count(), 0);
    EXPECT_FALSE(nested->readFailureLabel()->isHidden());
    EXPECT_TRUE(nested->readFailureLabel()->toolTip().startsWith("The records could not be read."));
    EXPECT_TRUE(nested->readFailureLabel()->toolTip().contains("could not be read: the disk answered with an error"))
        << nested->readFailureLabel()->toolTip().toStdString();

    nested->refresh();
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Dune", "Emma"}));
    EXPECT_TRUE(nested->readFailureLabel()->isHidden());
}
