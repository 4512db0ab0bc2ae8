/*
 * Pins down which tab the tab manager ends up on when an object is opened: an open one with the
 * same name and type, the selected blank tab, or a new one at the end. Table-driven cases set up
 * tabs with the fixture's open(), select one, call openItemWithName() and compare the strip with
 * the expected labels. Further tests cover lookup by label, the record a new tab gets from the
 * document, and closing, where the recorded switches show what the document was told.
 */
#include "TBTabsFixture.h"

namespace {

struct OpenCase {
    const char* what;
    QStringList tabs;    // "name|type"; "*" is the blank tab
    int selected;
    QString name;
    QString type;
    bool force;
    QStringList after;
    int selectedAfter;
};

class TabManagerDecisions : public TabsFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(TabManagerDecisions, OpensReusesReplacesOrAppends)
{
    const OpenCase& c = GetParam();
    for (const QString& spec : c.tabs)
        open(spec);
    // open() leaves the tab it made selected, so the case's own selection has to come after the
    // last one.
    tabView->selectTabViewItemAtIndex(c.selected);

    TBTabItemIdentifier* result = manager.openItemWithName(c.name, c.type, c.force);

    EXPECT_EQ(labels(), c.after) << c.what;
    EXPECT_EQ(selectedIndex(), c.selectedAfter) << c.what;
    // Whether reused, replaced or appended, the tab handed back is the one that ends up selected.
    EXPECT_EQ(result->item(), tabView->selectedTabViewItem()) << c.what;
    EXPECT_EQ(result->name(), c.name) << c.what;
    EXPECT_EQ(result->type(), c.type) << c.what;
}

const QString TE = QStringLiteral("Table Edit");
const QString TD = QStringLiteral("Table Design");

// A blank tab gives way only while it is selected and the call needs a new tab with no match
// already open. With A and a selected blank tab, a forced B takes index 1, while a forced A leaves
// the blank tab alone and lands at index 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TabManagerDecisions,
    ::testing::Values(
        OpenCase{"open tab is reused", {"A", "B"}, 1, "A", TE, false, {"A", "B"}, 0},
        OpenCase{"force appends a second tab", {"A", "B"}, 1, "A", TE, true, {"A", "B", "A"}, 2},
        OpenCase{"another type opens another tab", {"A"}, 0, "A", TD, false, {"A", "A"}, 1},
        OpenCase{"names compare with case", {"A"}, 0, "a", TE, false, {"A", "a"}, 1},
        OpenCase{"selected blank tab is replaced", {"A", "*"}, 1, "B", TE, false, {"A", "B"}, 1},
        OpenCase{"forced, no match: blank replaced", {"A", "*"}, 1, "B", TE, true, {"A", "B"}, 1},
        OpenCase{"forced with a match: blank stays", {"A", "*"}, 1, "A", TE, true, {"A", "*", "A"}, 2},
        OpenCase{"blank not selected is kept", {"*", "A"}, 1, "B", TE, false, {"*", "A", "B"}, 2},
        OpenCase{"blank in the middle replaced in place", {"A", "*", "C"}, 1, "B", TE, false, {"A", "B", "C"}, 1},
        OpenCase{"an object named New Item is no blank tab", {"New Item"}, 0, "B", TE, false, {"New Item", "B"}, 1}));

TEST_F(TabsFixture, NewObjectTabsReplaceBlankThenAppend)
{
    open("*");
    manager.openNewItemHumanType("Table", TD);
    EXPECT_EQ(labels(), QStringList({"New Table"}));
    manager.openNewItemHumanType("Table", TD);
    EXPECT_EQ(labels(), QStringList({"New Table", "New Table"}));
    EXPECT_EQ(selectedIndex(), 1);
}

TEST_F(TabsFixture, LookupsFindFirstInTabOrderByCurrentLabel)
{
    TBTabItemIdentifier* first = open("People");
    manager.openItemWithName("People", TE, true);
    EXPECT_EQ(manager.itemWithName("People", TE), first);
    EXPECT_EQ(manager.itemWithView(first->itemview()), first);
    EXPECT_EQ(manager.itemWithView(nullptr), nullptr);
    EXPECT_EQ(manager.openItems().size(), 2);

    // A controller relabels its tab: lookups follow the label.
    first->item()->setLabel("Persons");
    EXPECT_NE(manager.itemWithName("People", TE), first);
    EXPECT_EQ(manager.itemWithName("Persons", TE), first);
}

TEST_F(TabsFixture, NewTabsCarryTheRecordOfTheirKind)
{
    // isSame() asks for the very record the document holds, which the recording document gives out
    // only for a table type and the name People.
    EXPECT_TRUE(manager.createItemWithName("People", TE)->dict().isSame(document.people));
    EXPECT_TRUE(manager.createItemWithName("People", "SQL")->dict().isNull());
    EXPECT_TRUE(manager.createItemWithName("Nobody", TD)->dict().isNull());

    struct Kind { const char* type; const QString& kind; };
    for (const Kind& k : {Kind{"Table Design", DVTableItemType}, Kind{"QUERY", DVQueryItemType},
                          Kind{"Form Data", DVFormItemType}, Kind{"Report", DVReportItemType},
                          Kind{"ScriptEditor", DVScriptItemType}, Kind{"Relationships", QString()},
                          Kind{"Overview", QString()}})
        EXPECT_EQ(TBTabManager::objectKindForTabType(k.type), k.kind) << k.type;
}

TEST_F(TabsFixture, ClosingOneOfSeveralTellsTheDocumentNothing)
{
    open("A");
    TBTabItemIdentifier* b = open("B");
    open("C");
    document.switches.clear();
    // C was opened last and is selected, so B closes in the background and the page in view stays.
    b->close();
    EXPECT_EQ(labels(), QStringList({"A", "C"}));
    EXPECT_TRUE(document.switches.isEmpty());
}

TEST_F(TabsFixture, ClosingTheLastTabLeavesOneBlankTab)
{
    TBTabItemIdentifier* a = open("A");
    QWidget* closedView = a->itemview();
    document.switches.clear();
    a->close();

    ASSERT_EQ(labels(), QStringList({"*"}));
    EXPECT_EQ(tabView->selectedTabViewItem()->label(), "New Item");
    // The close arrives as two notices, old view to null and then null to the blank page, and not
    // as one direct switch.
    ASSERT_EQ(document.switches.size(), 2);
    EXPECT_EQ(document.switches[0].first, closedView);
    EXPECT_EQ(document.switches[0].second, nullptr);
    EXPECT_EQ(document.switches[1].first, nullptr);
    EXPECT_EQ(document.switches[1].second, tabView->selectedTabViewItem()->view());

    // The only blank tab cannot be closed.
    auto* blank = qobject_cast<TBTabItemIdentifier*>(tabView->selectedTabViewItem()->identifier());
    EXPECT_FALSE(blank->canClose());
    blank->close();
    EXPECT_EQ(labels(), QStringList({"*"}));

    // An object tab labelled "New Item" closes like any other.
    TBTabItemIdentifier* named = open("New Item");
    EXPECT_TRUE(named->canClose());
    // The same blank tab that refused to close above may close now that another tab stands beside
    // it.
    EXPECT_TRUE(blank->canClose());
}

TEST_F(TabsFixture, ClosingKeepsEveryTabUntilTheEventLoopRunsThenFreesIt)
{
    open("A");
    TBTabItemIdentifier* b = open("B");
    QPointer<KTTabViewItem> item = b->item();
    b->close();
    EXPECT_FALSE(item.isNull());
    QCoreApplication::processEvents();
    // With no event loop running, processEvents() leaves deferred deletes in the queue, so they
    // are delivered explicitly. The QPointer turns null once the item is really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(item.isNull());
}

}  // namespace
