// Editing the field list in the designer: names, types and their questions, undo, the naming
// field and table names.

#include "design/tests/DesignTestSupport.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVUndoTarget.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// Each test drives a table designer obtained from open() through the calls its grid, toolbar and
// name sheet lead to, then reads back the schema, the name maps and the undo stack. Questions and
// refusals arrive in alerts, and replies are taken from answers, so answers has to be filled
// before the call that asks. The alerts list keeps growing until it is cleared, so tests that
// compare the whole list clear it just before the step under test, while others look only at its
// last entry.
class TableDesignEditing : public ::testing::Test, public DesignFixture {};

// Row 0 is the id field and row 1 is "title", the row being renamed. Names clash regardless of
// case, and the row's own name counts too: "Title" is refused for the row called "title", while
// the identical "title" is accepted. A refused name must leave both the schema and the undo stack
// untouched.
TEST_F(TableDesignEditing, FieldNames)
{
    makeTable("T", {{"title", "Text"}, {"Other", "Text"}});
    struct Case {
        const char* name;
        const char* alert;  // nullptr: accepted
    } cases[] = {
        {"ID", "Name Already Exists"},          {"id", "Name Already Exists"},
        {"Title", "Name Already Exists"},       {"OTHER", "Name Already Exists"},
        {"a/b", "Unsuitable Characters"},       {"semi;colon", "Unsuitable Characters"},
        {"title", nullptr},                     {"Year of birth", nullptr},
        {"first-name_2", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh designer per case keeps the cases independent. Accepted names are not committed,
        // so the stored table still has "title" in row 1 next time.
        auto designer = open("T");
        alerts.clear();
        designer->setObjectValue(QString::fromLatin1(c.name), "Name", 1);
        if (c.alert) {
            EXPECT_EQ(alerts, QStringList{c.alert}) << c.name;
            EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "title") << c.name;
            EXPECT_EQ(designer->undoStack()->count(), 0) << c.name;
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << c.name;
            EXPECT_EQ(designer->schema().dictAt(1).string("Name"), c.name);
            // The left map follows the edited names while the right map keeps the stored ones.
            // After renaming to "Year of birth", entry 1 pairs that name with "title".
            EXPECT_EQ(designer->schemaMapLeft().value(1), c.name);
            EXPECT_EQ(designer->schemaMapRight().value(1), "title");
        }
    }
    // The id row is neither renamed nor retyped nor removed.
    auto designer = open("T");
    alerts.clear();
    designer->setObjectValue("key", "Name", 0);
    designer->setObjectValue(2, "Type", 0);
    designer->selectRow(0);
    designer->removeRowButtonPressed(designer->tableView());
    // Three refused edits give three alerts in call order. The row count below is still 3: id,
    // title and Other.
    EXPECT_EQ(alerts, (QStringList{"You cannot edit the id field", "You cannot edit the id field",
                                   "You cannot delete the id field"}));
    EXPECT_EQ(designer->schema().dictAt(0).string("Type"), "Primary Key");
    EXPECT_EQ(designer->numberOfRowsInTableView(), 3);
}

// A stored field asks before some type changes, and the wording depends on the pair of types. Only
// the question about deleting data marks the column for clearing, and choosing Image again for an
// Image field asks it too. Text to Number goes through silently, and Primary Key is ignored
// without a question. A field not stored yet asks nothing, even for Relationship.
TEST_F(TableDesignEditing, TypeChangesAndTheirQuestions)
{
    makeTable("T", {{"Text", "Text"}, {"Pic", "Image"}, {"Link", "Relationship"}});
    struct Case {
        const char* field;
        const char* to;
        const char* answer;    // the button chosen, when asked
        const char* question;  // nullptr: no question
        const char* typeAfter;
        // Whether the field's name must end up in oldColumnsToClear().
        bool cleared;
    } cases[] = {
        {"Text", "Relationship", "Change Datatype", "Changing the datatype will DELETE all data in the column.", "Relationship", true},
        {"Text", "Relationship", "Cancel", "Changing the datatype will DELETE all data in the column.", "Text", false},
        {"Pic", "Text", "Change Datatype", "Changing the datatype will DELETE all data in the column.", "Text", true},
        {"Pic", "Image", "Change Datatype", "Changing the datatype will DELETE all data in the column.", "Image", true},
        {"Text", "Image", "Change", "This action is non-reversible.", "Image", false},
        {"Text", "Image", "Don't Change", "This action is non-reversible.", "Text", false},
        {"Link", "Number", "Change", "This action is non-reversible.", "Number", false},
        {"Text", "Number", nullptr, nullptr, "Number", false},
        {"Text", "Primary Key", nullptr, nullptr, "Text", false},
        {"New", "Video", nullptr, nullptr, "Video", false},
        {"New", "Relationship", nullptr, nullptr, "Relationship", false},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.field) + " to " + c.to + " / " + (c.answer ? c.answer : "-");
        auto designer = open("T");
        // Positions in the left map are the grid's rows. "New" is not in the stored table, so
        // indexOf gives -1 and the branch below adds it.
        int row = int(designer->schemaMapLeft().indexOf(c.field));
        if (row < 0) {
            designer->addRowButtonPressed(nullptr);
            // The added row is the last one. With id, Text, Pic and Link in rows 0 to 3, it is row
            // 4.
            row = designer->numberOfRowsInTableView() - 1;
            designer->setObjectValue(QString::fromLatin1(c.field), "Name", row);
        }
        alerts.clear();
        // The reply has to be in place first, because the question is asked inside setObjectValue.
        answers = c.answer ? QStringList{c.answer} : QStringList{};
        designer->setObjectValue(FieldDesign::typeToNumber(c.to), "Type", row);
        EXPECT_EQ(alerts, c.question ? QStringList{c.question} : QStringList{}) << label;
        EXPECT_EQ(designer->schema().dictAt(row).string("Type"), c.typeAfter) << label;
        EXPECT_EQ(designer->oldColumnsToClear().contains(c.field), c.cleared) << label;
    }
}

// Retyping only marks the column; its data goes when commitTable runs. The first half undoes the
// change before committing and the second half commits it.
TEST_F(TableDesignEditing, ClearedColumnLosesItsDataAtTheCommitUnlessUndone)
{
    makeTable("T", {{"Note", "Text"}});
    db->executeQuery("INSERT INTO T (Note) VALUES ('kept')");
    auto designer = open("T");
    answers = {"Change Datatype"};
    designer->setObjectValue(FieldDesign::typeToNumber("Relationship"), "Type", 1);
    designer->undoStack()->undo();
    EXPECT_EQ(designer->schema().dictAt(1).string("Type"), "Text");
    // Undo has to take back the pending clear together with the type. If the mark stayed behind,
    // the commit below would wipe "kept".
    EXPECT_TRUE(designer->oldColumnsToClear().isEmpty());
    designer->commitTable();
    EXPECT_EQ(column("SELECT Note FROM T"), QStringList{"kept"});

    answers = {"Change Datatype"};
    designer->setObjectValue(FieldDesign::typeToNumber("Relationship"), "Type", 1);
    ASSERT_TRUE(designer->commitTable());
    // The column itself survives the commit, and only its content is gone.
    EXPECT_EQ(db->columnsForTable("T"), (QStringList{"id", "Note"}));
    EXPECT_EQ(column("SELECT Note FROM T"), QStringList{""});
}

TEST_F(TableDesignEditing, UndoAndRedoOfAddRenameAndRetype)
{
    makeTable("T", {{"A", "Text"}});
    auto designer = open("T");
    QUndoStack* undo = designer->undoStack();
    designer->addRowButtonPressed(nullptr);
    designer->setObjectValue("B", "Name", 2);
    designer->setObjectValue(FieldDesign::typeToNumber("Date"), "Type", 2);
    designer->setObjectValue("A2", "Name", 1);
    // One step per edit: add the row, name it B, make it a Date, rename A to A2.
    EXPECT_EQ(undo->count(), 4);

    undo->undo();
    EXPECT_EQ(designer->schemaMapLeft(), (QStringList{"id", "A", "B"}));
    // The second undo takes back the Date, which shows that a new row starts as Text.
    undo->undo();
    EXPECT_EQ(designer->schema().dictAt(2).string("Type"), "Text");
    // These two take back the name B and then the added row, leaving id and A.
    undo->undo();
    undo->undo();
    EXPECT_EQ(designer->numberOfRowsInTableView(), 2);
    EXPECT_EQ(designer->schemaMapRight(), (QStringList{"id", "A"}));
    // Three of the four steps are redone, so B is a Date again while the rename to A2 stays
    // undone.
    undo->redo();
    undo->redo();
    undo->redo();
    EXPECT_EQ(designer->schema().dictAt(2).string("Name"), "B");
    EXPECT_EQ(designer->schema().dictAt(2).string("Type"), "Date");

    // Removing asks, is not undoable itself, and undo goes back to the snapshot before it.
    designer->selectRow(2);
    answers = {"Cancel"};
    designer->removeRowButtonPressed(designer->tableView());
    EXPECT_EQ(designer->numberOfRowsInTableView(), 3);
    answers = {"Delete"};
    designer->removeRowButtonPressed(designer->tableView());
    EXPECT_EQ(designer->numberOfRowsInTableView(), 2);
    EXPECT_EQ(alerts.last(), "Are you sure you want to delete the field and all its data?");
    undo->undo();
    EXPECT_EQ(designer->numberOfRowsInTableView(), 3);
    // Removal added no step, so this undo steps back over the change to Date. The snapshot before
    // it has three rows with B still Text, so one undo brings the row back and loses its last
    // type.
    EXPECT_EQ(designer->schema().dictAt(2).string("Type"), "Text");

    // A clean-up ends the undo history.
    designer->cleanUp();
    EXPECT_EQ(undo->count(), 0);
}

// The Edit menu finds the designer's steps from the focus in its grid, as it finds them for
// Undo and Redo; a name being typed in the grid undoes its own typing first.
TEST_F(TableDesignEditing, TheEditMenuReachesTheStepsFromTheGrid)
{
    makeTable("T", {{"A", "Text"}});
    auto designer = open("T");
    QWidget* view = designer->view();
    view->show();
    QApplication::setActiveWindow(view);
    designer->tableView()->setFocus();
    QApplication::processEvents();
    // Focus may land on a child of the designer's view, so the check is for a descendant. Without
    // focus there, forFocus() would have nothing of the designer to find.
    ASSERT_TRUE(view->isAncestorOf(QApplication::focusWidget()));

    DVUndoTarget target = DVUndoTarget::forFocus();
    EXPECT_EQ(target.stack(), designer->undoStack());
    EXPECT_FALSE(target.canUndo());
    EXPECT_FALSE(target.canRedo());
    designer->setObjectValue("B", "Name", 1);
    target = DVUndoTarget::forFocus();
    ASSERT_TRUE(target.canUndo());
    EXPECT_EQ(target.undoTitle(), "Undo");
    EXPECT_TRUE(target.undo());
    EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "A");
    EXPECT_FALSE(DVUndoTarget::forFocus().canUndo());
    EXPECT_TRUE(DVUndoTarget::forFocus().redo());
    EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "B");

    // The designer's view keeps no Ctrl+Z of its own that would compete with the menu's.
    for (QAction* action : view->findChildren<QAction*>())
        EXPECT_FALSE(action->shortcut().matches(QKeySequence::Undo) == QKeySequence::ExactMatch);

    // A text field being edited keeps its own history: it takes Undo, with nothing to undo yet.
    auto* field = new QLineEdit(view);
    field->show();
    field->setFocus();
    QApplication::processEvents();
    target = DVUndoTarget::forFocus();
    EXPECT_EQ(target.editor(), field);
    // The designer still has the redone rename to undo, so a false here shows that the editor's
    // own, empty history is the one consulted.
    EXPECT_FALSE(target.canUndo());
    field->insert("x");
    EXPECT_TRUE(DVUndoTarget::forFocus().undo());
    EXPECT_TRUE(field->text().isEmpty());
    // The typing was undone and the rename was not: Undo did not pass through to the designer.
    EXPECT_EQ(designer->schema().dictAt(1).string("Name"), "B");
}

TEST_F(TableDesignEditing, OneNamingFieldAtMost)
{
    makeTable("T", {{"A", "Text"}, {"B", "Text"}});
    auto designer = open("T");
    designer->setHumanKey(1);
    designer->setHumanKey(2);
    // Collects every marked field instead of stopping at the first, so a mark left on A after
    // choosing B would show up.
    auto marked = [&] {
        QStringList names;
        for (const KTDict& f : designer->schema().dicts())
            if (f.boolValue("HumanKey"))
                names << f.string("Name");
        return names;
    };
    EXPECT_EQ(marked(), QStringList{"B"});
    // Row -1 stands for no field and removes the mark.
    designer->setHumanKey(-1);
    EXPECT_EQ(marked(), QStringList{});
}

// A refused name leaves the table new and the sheet out; an accepted one ends both states and
// leaves a field list holding only id. "None" and the empty name are refused with the same alert
// as a bad character, and "BOOKS" clashes with the stored "Books".
TEST_F(TableDesignEditing, TableNames)
{
    makeTable("Books", {});
    struct Case {
        const char* name;
        const char* alert;
    } cases[] = {
        {"None", "Unsuitable Characters"}, {"a/b", "Unsuitable Characters"}, {"", "Unsuitable Characters"},
        {"BOOKS", "Name Already Exists"},  {"books", "Name Already Exists"}, {"My Table-2_x", nullptr},
    };
    for (const Case& c : cases) {
        auto designer = open();
        alerts.clear();
        designer->showNameSheetButtonPressed();
        designer->askForNameText()->setText(QString::fromLatin1(c.name));
        designer->askForNameSheetFinished();
        EXPECT_EQ(alerts, c.alert ? QStringList{c.alert} : QStringList{}) << c.name;
        EXPECT_EQ(designer->isNewInstance(), c.alert != nullptr) << c.name;
        EXPECT_EQ(designer->attsIsOut(), c.alert != nullptr) << c.name;
        if (!c.alert)
            EXPECT_EQ(designer->schemaMapLeft(), QStringList{"id"});
    }
    // A case-only rename of an existing table is refused too.
    auto designer = open("Books");
    designer->showNameSheetButtonPressed();
    designer->askForNameText()->setText("BOOKS");
    alerts.clear();
    designer->askForNameSheetFinished();
    EXPECT_EQ(alerts, QStringList{"Name Already Exists"});
    // last() needs a list that is not empty, so isEmpty() has to be tested first.
    EXPECT_TRUE(designStatements().isEmpty() || !designStatements().last().startsWith("ALTER"));
}

TEST_F(TableDesignEditing, CancellingTheNameOfANewTableClosesItsTab)
{
    auto designer = open();
    designer->showNameSheetButtonPressed();
    designer->askForNameSheetCancel();
    EXPECT_TRUE(designer->isCancelling());
    EXPECT_TRUE(calls.contains("closeTab"));
    designer->cleanUp();
    // Cancelling and then cleaning up must leave no table behind in the database.
    EXPECT_TRUE(db->tablesList().isEmpty());
}

// An unnamed table offers the source list but none of the field and table actions. Naming it
// enables Add Field, and Remove Field then depends on the selected row.
TEST_F(TableDesignEditing, ToolbarOffersOnlyTheSourceListUntilTheTableIsNamed)
{
    auto designer = open();
    for (const char* id : {"Add Field", "Rename", "Delete", "Modes", "Table Data"})
        EXPECT_FALSE(designer->validateToolbarItem(id)) << id;
    EXPECT_TRUE(designer->validateToolbarItem("Source List"));
    designer->askForNameText()->setText("T");
    designer->askForNameSheetFinished();
    EXPECT_TRUE(designer->validateToolbarItem("Add Field"));
    designer->selectRow(0);
    // Row 0 is the id field, which cannot be removed, so the button stays off while it is
    // selected.
    EXPECT_FALSE(designer->validateToolbarItem("Remove Field"));
    designer->addRowButtonPressed(nullptr);
    // No selectRow call comes in between: adding a field is enough to make removal available.
    EXPECT_TRUE(designer->validateToolbarItem("Remove Field"));
    // Deleting a table that is not stored yet is refused with an alert.
    designer->deleteMe();
    EXPECT_EQ(alerts.last(), "Table not deleted");
    EXPECT_FALSE(designer->isCancelling());
}

}  // namespace
