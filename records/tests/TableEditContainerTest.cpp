// The table edit container: its maker, inner tabs under the path bar, the toolbar and which of
// its items may be used, and rename notices.

#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbarItem.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVPathBar.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/RNToolbarItemGroup.h"
#include "RecordsTestSupport.h"

#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Exercises the table edit container on a small document in which the Books field of Authors
// points at rows of Books by comma-separated ids. Library fills both tables afresh for a test and
// builds the nested editors that the container takes through addEditor(). Most tests construct the
// container directly; the first goes through the tab factory and the last through a real document
// window. Those two register a maker in the factory's shared registry and put an empty one in its
// place at the end.
struct Library : RecordsDocument {
    Library()
    {
        addTable("Authors", {"Name:Text", "Books:Relationship"});
        addTable("Books", {"Title:Text"});
        // Ann links to the books with ids 1 and 2, Bo to none, so a nested view opened with "1,2"
        // shows two of the three books.
        addRows("Authors", {"Name", "Books"}, {{"Ann", "1,2"}, {"Bo", ""}});
        addRows("Books", {"Title"}, {{"Dune"}, {"Emma"}, {"Ulysses"}});
    }
    // Makes an editor for the Books rows named by ids, as if opened from the Books field of
    // Authors. It is given the editor active at the time of the call, so pass the result to
    // addEditor() before making the next one, or both hang from the same place in the path.
    DVTableEditView* nested(DVTableEditContainer& c, const QString& ids)
    {
        return new DVTableEditView("Books", db.get(), nullptr, ids, &doc, c.activeEditor(), 1,
                                   KTDict{{"Start Table", "Authors"}, {"Start Field", "Books"}, {"End Table", "Books"}}, false);
    }
};

}  // namespace

TEST(TableEditContainer, MadeByTheTabFactory)
{
    Library lib;
    // Must come before make(), which finds the maker by the controllerClass given in the request.
    DVTableEditContainer::registerWithTabs();
    DVTabControllerRequest r;
    r.controllerClass = "DVTableEditContainer";
    r.tabType = "Table Edit";
    r.name = "Authors";
    r.document = &lib.doc;
    r.database = lib.db.get();
    // Owns the new container; the cast below only borrows it. Being declared after lib, it is
    // destroyed first, while the database and document it was given still exist.
    std::unique_ptr<QObject> made(DVTabControllerFactory::make(r));
    auto* container = dynamic_cast<DVTableEditContainer*>(made.get());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->view()->identifier(), "Table Edit");
    EXPECT_EQ(container->view()->controller(), container);
    ASSERT_TRUE(container->activeEditor());
    EXPECT_EQ(container->activeEditor()->pureName(), "Authors");
    EXPECT_EQ(container->activeEditor()->rowCount(), 2);
    EXPECT_EQ(container->queryView(), container->activeEditor()->queryView());
    // Replaces the maker with an empty one, so that later tests do not depend on this
    // registration.
    DVTabControllerFactory::registerMaker("DVTableEditContainer", {});
}

TEST(TableEditContainer, InnerTabsFollowThePath)
{
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    // In each of these lines nested() runs before addEditor(), so it sees the editor that the line
    // before made active: the path grows by one level a line.
    c.addEditor(lib.nested(c, "1,2"), "Books");
    c.addEditor(lib.nested(c, "2"), "Books");
    c.addEditor(lib.nested(c, "3"), "Books");
    // The Authors editor the container starts with, plus three nested ones; the newest becomes
    // current, at index 3.
    EXPECT_EQ(c.tabView()->count(), 4);
    EXPECT_EQ(c.tabView()->currentIndex(), 3);
    EXPECT_EQ(c.activeEditor()->rowCount(), 1);
    // The id went in as 3 and is reported in quotes.
    EXPECT_EQ(c.activeEditor()->indices(), "'3'");
    // Choosing the first crumb closes every nested editor after it.
    c.tabView()->setCurrentIndex(0);
    EXPECT_EQ(c.tabView()->count(), 1);
    EXPECT_EQ(c.tableEditViews().size(), 1);
    EXPECT_EQ(c.activeEditor()->pureName(), "Authors");
}

TEST(TableEditContainer, ToolbarItemsAndTheirUse)
{
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    const QStringList defaults = c.toolbarDefaultItemIdentifiers(nullptr);
    for (const char* id : {"Modes", "Add Record", "Delete Record", "Insert Record", "Uninsert Record", "Data", "Query"})
        EXPECT_TRUE(defaults.contains(id)) << id;
    EXPECT_LT(defaults.indexOf("Modes"), defaults.indexOf("Query"));

    auto* modes = qobject_cast<RNToolbarItemGroup*>(c.toolbarItemForItemIdentifier(nullptr, "Modes", true));
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->label(), "View");
    QStringList sub;
    for (KTToolbarItem* item : modes->subitems())
        sub << item->itemIdentifier();
    EXPECT_EQ(sub, (QStringList{"Table Design", "Table Data", "Form Design", "Form Data"}));
    EXPECT_TRUE(modes->subitems().at(1)->action().isEmpty());  // the current mode does nothing
    EXPECT_EQ(modes->groupView()->currentSegment(), 1);

    // The test owns the items it asks for. The map is declared after the container, so the items
    // go away before it does.
    std::map<std::string, std::unique_ptr<KTToolbarItem>> items;
    for (const char* id : {"Add Record", "Delete Record", "Insert Record", "Uninsert Record", "Query"}) {
        items[id].reset(c.toolbarItemForItemIdentifier(nullptr, id, true));
        EXPECT_EQ(items[id]->label(), id);
    }
    // At the top: no inserting; nothing selected, nothing to delete.
    EXPECT_TRUE(c.validateToolbarItem(items["Add Record"].get()));
    EXPECT_TRUE(c.validateToolbarItem(items["Query"].get()));
    EXPECT_FALSE(c.validateToolbarItem(items["Insert Record"].get()));
    EXPECT_FALSE(c.validateToolbarItem(items["Uninsert Record"].get()));
    EXPECT_FALSE(c.validateToolbarItem(items["Delete Record"].get()));
    // Adding through the toolbar appends to the active editor.
    items["Add Record"]->sendAction();
    // Ann, Bo and the new row.
    EXPECT_EQ(c.activeEditor()->rowCount(), 3);
    // A nested view adds and inserts; deleting and unlinking need a selected row.
    c.addEditor(lib.nested(c, "1"), "Books");
    // From here the test reads isEnabled() without calling validateToolbarItem() itself, so the
    // items have to follow the newly active editor and, further down, its selection.
    EXPECT_TRUE(items["Add Record"]->isEnabled());
    EXPECT_TRUE(items["Insert Record"]->isEnabled());
    EXPECT_FALSE(items["Uninsert Record"]->isEnabled());
    c.activeEditor()->tableView()->selectRow(0);
    EXPECT_TRUE(items["Uninsert Record"]->isEnabled());
    EXPECT_TRUE(items["Delete Record"]->isEnabled());
    // The same item was made while Authors was active, yet it must open the query view of the
    // editor active now.
    items["Query"]->sendAction();
    EXPECT_TRUE(c.activeEditor()->queryView()->isOpen());
}

TEST(TableEditContainer, RenameNoticesReachEveryEditor)
{
    Library lib;
    DVTableEditContainer c("Authors", lib.db.get(), nullptr, &lib.doc);
    c.addEditor(lib.nested(c, "1,2"), "Books");
    // The table and its stored design are both renamed before the notice goes out, so an editor
    // that reloads on the notice finds the new name in place.
    lib.db->executeQuery("ALTER TABLE `Books` RENAME TO `Volumes`");
    lib.db->renameTableDesign("Books", "Volumes");
    c.itemDidRename("Tables", "Books", "Volumes");
    EXPECT_EQ(c.activeEditor()->pureName(), "Volumes");
    // The link ids 1 and 2 still find their rows under the new name.
    EXPECT_EQ(c.activeEditor()->rowCount(), 2);
    // The notice names Books, so the Authors editor, though it gets the notice too, keeps its
    // name.
    EXPECT_EQ(c.tableEditViews().first()->pureName(), "Authors");
}

TEST(TableEditContainer, LookingLeavesTheDocumentUnchangedAConditionChangesIt)
{
    Library lib;
    KTSettings::standard().setValue("Animations", false);
    DVTableEditContainer::registerWithTabs();
    // A QPointer turns null if the window is destroyed elsewhere, which keeps the delete at the
    // end harmless.
    QPointer<DVDocumentWindow> window = lib.doc.loadDocumentWindow();
    lib.doc.windowControllerDidLoadNib(window);
    window->show();
    // Loading may have marked the document as changed; clearing the mark here ties the later
    // checks to the steps in between.
    lib.doc.setChanged(false);

    lib.doc.switchToTableEditView("Authors");
    // Lets queued work run before the selected tab is looked at.
    QApplication::processEvents();
    auto* view = qobject_cast<DVIdentifiedView*>(lib.doc.tabView()->selectedTabViewItem()->view());
    auto* container = view ? qobject_cast<DVTableEditContainer*>(view->controller()) : nullptr;
    ASSERT_TRUE(container);
    lib.doc.previousTab();  // away and back: cleaned up and refreshed
    lib.doc.switchToTableEditView("Authors");
    QApplication::processEvents();
    container->toggleQueryView();  // the filter bar opens and closes
    container->toggleQueryView();
    EXPECT_FALSE(lib.doc.isDocumentEdited());

    // Adding a condition, unlike opening the bar, is a change to the document.
    container->activeEditor()->queryView()->addParameterComponent();
    EXPECT_TRUE(lib.doc.isDocumentEdited());
    DVTabControllerFactory::registerMaker("DVTableEditContainer", {});
    // Deleted by hand before lib goes out of scope, so that the window does not outlive its
    // document.
    delete window.data();
}
