// The form data tab: its maker, the toolbar and which of its items may be used, the inner tabs
// under the path bar, renames and the long-text overlay.

#include "FormDataTestSupport.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"
#include "platform/KTToolbarItem.h"
#include "shell/bars/DVPathBar.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/RNToolbarItemGroup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Opens form data containers on a small document with one table, Items, holding the rows Pen and
// Ink, and checks what the container shows and permits. The container is handed plain pointers to
// the database, window and document, so Shop must outlive it; the tests declare Shop first for
// that reason. From there they go through the container's toolbar items, its inner tabs with their
// record bars, and the long-text overlay. Toolbar checks make a fresh item for each question and
// pass it back to the container, so the answer reflects the selection and tab at that moment.
struct Shop : FormDataDocument {
    Shop()
    {
        addTable("Items", {"Title:Text"});
        addRows("Items", "Title", {"Pen", "Ink"});
    }
    std::unique_ptr<DVFormDataContainer> open(const QString& name = "Items")
    {
        auto c = std::make_unique<DVFormDataContainer>(name, db.get(), &window, &doc);
        c->superviewDidChange(nullptr);
        return c;
    }
    bool enabled(DVFormDataContainer& c, const QString& id)
    {
        std::unique_ptr<KTToolbarItem> item(c.toolbarItemForItemIdentifier(nullptr, id, true));
        return c.validateToolbarItem(item.get());
    }
};

// Keeps the two outcomes apart, so a test can tell which callback the overlay made and with what
// text.
struct Recorder : DVFormDataTextEditorDelegate {
    void textEditorEndedWithNewText(const QString& text) override { ended = text; }
    void textEditorCancelled() override { cancelled = true; }
    QString ended;
    bool cancelled = false;
};

}  // namespace

TEST(FormDataContainer, MadeByTheTabFactory)
{
    Shop s;
    // The maker has to be registered before the factory can turn the class name in the request
    // into a container.
    DVFormDataContainer::registerWithTabs();
    DVTabControllerRequest r;
    r.controllerClass = "DVFormDataContainer";
    r.tabType = "Form Data";
    r.name = "Items";
    r.document = &s.doc;
    r.database = s.db.get();
    std::unique_ptr<QObject> made(DVTabControllerFactory::make(r));
    auto* c = dynamic_cast<DVFormDataContainer*>(made.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->view()->identifier(), "Form Data");
    ASSERT_TRUE(c->activeEditor());
    EXPECT_EQ(c->tabView()->count(), 1);
    EXPECT_EQ(c->tabView()->tabText(0), "Items");
    // One entry for each row of Items, Pen and Ink.
    EXPECT_EQ(c->activeEditor()->recordBar()->count(), 2);
    EXPECT_EQ(c->queryView(), c->activeEditor()->queryView());
    // The registration is reached through static calls and would outlast this test, so an empty
    // maker takes its place.
    DVTabControllerFactory::registerMaker("DVFormDataContainer", {});
}

TEST(FormDataContainer, ToolbarModesAndItems)
{
    Shop s;
    auto c = s.open();
    // Skips the first three identifiers and compares the next ten, from the mode group to Query.
    EXPECT_EQ(c->toolbarDefaultItemIdentifiers(nullptr).mid(3, 10),
              QStringList({"Modes", "NSToolbarSpaceItem", "Add Record", "Delete Record", "NSToolbarSpaceItem",
                           "Insert Record", "Uninsert Record", "NSToolbarFlexibleSpaceItem", "Data", "Query"}));

    std::unique_ptr<KTToolbarItem> modes(c->toolbarItemForItemIdentifier(nullptr, "Modes", true));
    auto* group = dynamic_cast<RNToolbarItemGroup*>(modes.get());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->label(), "View");
    QStringList ids;
    for (KTToolbarItem* sub : group->subitems())
        ids << sub->itemIdentifier();
    EXPECT_EQ(ids, QStringList({"Table Design", "Table Data", "Form Design", "Form Data"}));
    EXPECT_EQ(group->groupView()->currentSegment(), 3);  // "Form Data", the mode shown
    // The segment for the mode already on screen carries no action.
    EXPECT_TRUE(group->subitems().at(3)->action().isEmpty());

    // On the first inner tab there is nothing to link; delete needs a record shown.
    EXPECT_TRUE(s.enabled(*c, "Add Record"));
    EXPECT_FALSE(s.enabled(*c, "Insert Record"));
    EXPECT_FALSE(s.enabled(*c, "Uninsert Record"));
    EXPECT_TRUE(s.enabled(*c, "Delete Record"));  // the form opens on its first record
    // Deleting depends on the current selection: with no row selected the item goes off, and
    // selecting row 0 turns it on again.
    c->activeEditor()->recordBar()->deselectAll();
    EXPECT_FALSE(s.enabled(*c, "Delete Record"));
    c->activeEditor()->recordBar()->selectRow(0);
    EXPECT_TRUE(s.enabled(*c, "Delete Record"));

    // A form without a table offers only the form modes and disables the record items.
    s.doc.forms().append(KTDict{{"Name", "Loose"}});
    auto loose = s.open("Loose");
    std::unique_ptr<KTToolbarItem> looseModes(loose->toolbarItemForItemIdentifier(nullptr, "Modes", true));
    // The two table modes are gone, so "Form Data" moves from segment 3 to segment 1.
    EXPECT_EQ(static_cast<RNToolbarItemGroup*>(looseModes.get())->subitems().size(), 2);
    EXPECT_EQ(static_cast<RNToolbarItemGroup*>(looseModes.get())->groupView()->currentSegment(), 1);
    for (const char* id : {"Add Record", "Delete Record", "Query"})
        EXPECT_FALSE(s.enabled(*loose, id)) << id;
}

TEST(FormDataContainer, WithoutAFormNameItStillOpensAndReports)
{
    Shop s;
    auto c = s.open("");
    ASSERT_TRUE(c->activeEditor());
    EXPECT_EQ(c->activeEditor()->recordBar()->count(), 0);
    EXPECT_FALSE(c->activeEditor()->isRecordBarOpen());
    bool reported = false;
    // The report is looked up among the window's children, so it must be parented to the window
    // and still exist after open has returned, without blocking it.
    for (QMessageBox* box : s.window.findChildren<QMessageBox*>())
        reported = reported || (box->text() == "An Error Occurred" && box->informativeText() == "Please submit a bug report to quarnel. Error code DVFD-31");
    EXPECT_TRUE(reported);
}

TEST(FormDataContainer, CrumbsCloseLaterTabsAndRenamesRelabel)
{
    Shop s;
    auto c = s.open();
    // The nested editor is limited to the id list "1", so its record bar shows one entry although
    // the table has two rows.
    auto* nested = new DVFormDataController("Items", s.db.get(), &s.window, "1", &s.doc, c->activeEditor(), "1",
                                            KTDict{{"Start Table", "Items"}, {"Start Field", "X"}, {"End Table", "Items"}});
    c->addEditor(nested, "Parts");
    EXPECT_EQ(c->tabView()->count(), 2);
    EXPECT_EQ(c->activeEditor(), nested);
    EXPECT_EQ(nested->recordBar()->count(), 1);
    // The same item is disabled on the first inner tab; linking a record makes sense only below a
    // parent record.
    EXPECT_TRUE(s.enabled(*c, "Insert Record"));

    // Going back to an earlier tab closes the tabs after it, so the count drops from 2 to 1.
    c->tabView()->setCurrentIndex(0);
    EXPECT_EQ(c->tabView()->count(), 1);
    EXPECT_EQ(c->tableEditViews().size(), 2);  // closed views live as long as the container

    KTDict form = s.doc.forms().dictAt(0);
    form.set("Name", "Stock");
    // Takes the kind of item, the old name and the new name. Both the editor's name and the tab's
    // caption must follow.
    c->itemDidRename("Forms", "Items", "Stock");
    EXPECT_EQ(c->activeEditor()->name(), "Stock");
    EXPECT_EQ(c->tabView()->tabText(0), "Stock");
}

TEST(FormDataContainer, LongTextOverlay)
{
    Shop s;
    auto c = s.open();
    Recorder r;
    c->startWithDelegate(&r, "long text");
    EXPECT_FALSE(c->overlay()->isHidden());
    c->overlayText()->setPlainText("edited");
    // OK hands over the text as edited, not the text the overlay was started with, and hides the
    // overlay.
    c->okButtonPressed();
    EXPECT_EQ(r.ended, "edited");
    EXPECT_TRUE(c->overlay()->isHidden());
    // The overlay can be started again after it has ended, here with the same delegate.
    c->startWithDelegate(&r, "x");
    c->cancelButtonPressed();
    EXPECT_TRUE(r.cancelled);
}

// The document hangs the controller on its tab's view; closing the tab deletes the view, which
// takes the controller along without the controller deleting the view a second time.
TEST(FormDataContainer, ClosingTheTabsViewTakesTheControllerAlong)
{
    Shop s;
    // Ownership is released because the view will delete the controller; a unique_ptr would delete
    // it a second time.
    DVFormDataContainer* c = s.open().release();
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching the freed controller.
    QPointer<DVFormDataContainer> guard(c);
    QWidget* view = c->view();
    c->setParent(view);
    delete view;
    EXPECT_FALSE(guard);
}
