// Documents as a person handles them: edited in a grid, saved, closed with the question about
// unsaved changes, and quitting with two documents open.

#include "app/tests/KTJourney.h"

#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace {

// Each test edits the first contact through the grid's model, drives the document with menu
// choices and answers to questions, then opens the package again by its path. The last check reads
// the name by SQL from the reopened database, so it rests on what was stored and not on what the
// grid still shows. The tests share the controller's list of documents, which must be empty before
// a package is opened again.
int columnNamed(QAbstractItemModel* model, const QString& name)
{
    // The match is exact and case-sensitive, and the leftmost of equal headers wins; without a
    // match the result is -1, which the caller must check before building an index.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    return -1;
}

// Takes the contact with the lowest id and reads row 0 unchecked, so Contacts must hold at least
// one record.
QString firstContactName(KTDatabase* database)
{
    return database->executeQuery("SELECT Name FROM Contacts ORDER BY id LIMIT 1")->rowAtIndex(0).stringAt(0);
}

}  // namespace

class JourneyDocuments : public Journey {
protected:
    // Types a new name into the first contact's Name cell of the Contacts grid.
    void editFirstContact(MyDocument* doc, const QString& name)
    {
        openFromSourceList(doc, QStringLiteral("Contacts"));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        QAbstractItemModel* model = container->activeEditor()->tableView()->model();
        const int column = columnNamed(model, QStringLiteral("Name"));
        ASSERT_GE(column, 0);
        // Setting the value on the model opens no cell editor, so the edit is entered at once. Row
        // 0 has to be the lowest id for firstContactName to read the same record.
        ASSERT_TRUE(model->setData(model->index(0, column), name, Qt::EditRole));
        settle();
        ASSERT_TRUE(doc->isDocumentEdited());
    }
};

TEST_F(JourneyDocuments, AnEditSavedWithTheTabOpenIsThereAfterReopening)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    editFirstContact(doc, QStringLiteral("Saved with the tab open"));
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited());
    clickTabClose(doc, QStringLiteral("Contacts"));
    choose(QStringLiteral("Close"));
    settle(100);
    EXPECT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(firstContactName(again->database()), QStringLiteral("Saved with the tab open"));
}

TEST_F(JourneyDocuments, ClosingAnEditedDocumentAsksAndCancelKeepsIt)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    editFirstContact(doc, QStringLiteral("Not kept"));
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    // An ASSERT, because the next lines use doc, which must still be open.
    ASSERT_EQ(controller()->documents().size(), 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    // Asked again, "Don't Save" closes it and leaves the package as it was saved.
    choose(QStringLiteral("Close"));
    // The title has the typographic apostrophe, unlike the plain one in the comment above.
    ASSERT_TRUE(answer(QStringLiteral("Don’t Save")));
    settle(100);
    EXPECT_TRUE(controller()->documents().isEmpty());
    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(firstContactName(again->database()), QStringLiteral("Not kept"));
}

TEST_F(JourneyDocuments, QuitWithTwoDocumentsAsksForTheEditedOneAndSavesIt)
{
    MyDocument* first = openSample(QStringLiteral("First.kelto"));
    MyDocument* second = openSample(QStringLiteral("Second.kelto"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first document only gets a tab opened and no edit, so the single Save below has to be
    // enough for the quit to finish.
    openFromSourceList(first, QStringLiteral("Orders"));
    editFirstContact(second, QStringLiteral("Saved at quit"));
    choose(QStringLiteral("Quit Kelto"));
    ASSERT_TRUE(answer(QStringLiteral("Save")));
    settle(200);
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(controller()->documents().isEmpty());
    MyDocument* reopened = open(path(QStringLiteral("Second.kelto")));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(firstContactName(reopened->database()), QStringLiteral("Saved at quit"));
}
