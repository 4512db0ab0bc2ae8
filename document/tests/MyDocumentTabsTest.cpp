// Opening object views in tabs: the document with the tab strip of a window, recording
// controllers in place of the real views, and a window that records its toolbars.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/data/DVRelationshipManager.h"
#include "core/data/RelationshipDefinition.h"
#include "platform/KTEnvironment.h"
#include "security/DVLogin.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarDelegate.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/DVTabWindowHost.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "core/tests/KTDatabaseTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList eventLog;
// The steps of a tab switch, without the window's mode row that follows them.
QStringList switchSteps()
{
    QStringList steps = eventLog;
    steps.removeIf([](const QString& e) { return e.startsWith("mode row"); });
    return steps;
}

class RecordingController : public QObject, public DVTabController, public DVTabCleanUp, public DVTabRefresh,
                            public DVTabSuperviewDidChange {
public:
    RecordingController(const DVTabControllerRequest& r)
        : name_(r.name.isEmpty() ? r.tabType : r.name), view_(new DVIdentifiedView)
    {
        view_->setIdentifier(r.tabType);
        view_->setController(this);
        record_ = r.record;
    }
    DVIdentifiedView* view() override { return view_; }
    void cleanUp() override { eventLog.append("cleanUp " + name_); }
    void refresh() override { eventLog.append("refresh " + name_); }
    void superviewDidChange(QObject*) override { eventLog.append("placed " + name_); }
    KTDict record_;

private:
    QString name_;
    QPointer<DVIdentifiedView> view_;
};

// A controller with a toolbar of its own.
class ToolbarController : public RecordingController, public KTToolbarDelegate {
public:
    using RecordingController::RecordingController;
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar*, const QString&, bool) override { return nullptr; }
    QStringList toolbarAllowedItemIdentifiers(KTToolbar*) override { return {}; }
    QStringList toolbarDefaultItemIdentifiers(KTToolbar*) override { return {}; }
};

// The relationship diagram: cleaned up by archiving.
class DiagramController : public RecordingController, public DVTabCleanUpAndArchive {
public:
    using RecordingController::RecordingController;
    KTDict cleanUpAndArchive() override
    {
        eventLog.append("archive");
        return KTDict{{"Lines", 3}};
    }
};

class HostWindow : public QWidget, public DVTabWindowHost {
public:
    QObject* hostDocument() const override { return document; }
    KTToolbar* windowToolbar() const override { return toolbar; }
    void setWindowToolbar(KTToolbar* t) override
    {
        eventLog.append("toolbar " + t->identifier());
        if (toolbar && toolbar != t)
            toolbar->deleteLater();
        toolbar = t;
    }
    bool isTabBarHidden() const override { return false; }
    void selectModeRow(int row) override { eventLog.append(QStringLiteral("mode row %1").arg(row)); }
    void clearModeSelection() override { eventLog.append("mode cleared"); }
    QString myMode() const override { return "Tables"; }

    QObject* document = nullptr;
    QPointer<KTToolbar> toolbar;
};

class DocumentTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        eventLog.clear();
        for (const char* cls : {"DVOverview", "DVTableEditContainer", "DVFormDataContainer", "DVReportView",
                                "DVFormDesignController", "DVFind"})
            DVTabControllerFactory::registerMaker(cls, [](const DVTabControllerRequest& r) {
                return new RecordingController(r);
            });
        DVTabControllerFactory::registerMaker("DVTableDesignView", [](const DVTabControllerRequest& r) {
            return new ToolbarController(r);
        });
        DVTabControllerFactory::registerMaker("DVRelationshipsView", [](const DVTabControllerRequest& r) {
            return new DiagramController(r);
        });
        KTEnvironment::setModifiersOverride([this] { return modifiers; });

        window = std::make_unique<HostWindow>();
        window->document = &doc;
        window->resize(900, 624);
        bar = new TBView(window.get());
        bar->setGeometry(0, 0, 900, 24);
        tabView = new KTTabView(window.get());
        tabView->setGeometry(0, 24, 900, 600);
        bar->setTabView(tabView);
        bar->setDocument(&doc);
        bar->awakeFromNib();
        manager.setDocument(&doc);
        manager.setTabbar(bar);
        manager.setTabview(tabView);
        doc.setTabManager(&manager);
        doc.setTabView(tabView);
        doc.setTabBar2(bar);

        for (const char* name : {"People", "Orders"})
            doc.tables().append(KTDict{{"Name", name}});
        doc.queries().append(KTDict{{"Name", "Recent"}, {"Table Name", "Orders"}});
        doc.queries().append(KTDict{{"Name", "Lost"}, {"Table Name", "Gone"}});
        doc.forms().append(KTDict{{"Name", "Order Form"}, {"Content Table", "Orders"}});
        doc.reports().append(KTDict{{"Name", "Sales"}});
        doc.addNewTab();
        eventLog.clear();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KTEnvironment::setModifiersOverride({});
        for (const char* cls : {"DVOverview", "DVTableEditContainer", "DVFormDataContainer", "DVReportView",
                                "DVFormDesignController", "DVFind", "DVTableDesignView", "DVRelationshipsView"})
            DVTabControllerFactory::registerMaker(cls, {});
    }

    QStringList labels() const
    {
        QStringList out;
        for (KTTabViewItem* item : tabView->tabViewItems())
            out.append(qobject_cast<TBBlankInfoView*>(item->view()) ? QStringLiteral("*")
                                                                     : item->label() + "|" + DVNSIdentifiedView::identifier(item->view()));
        return out;
    }
    int selectedIndex() const { return tabView->indexOfTabViewItem(tabView->selectedTabViewItem()); }
    QObject* selectedController() const
    {
        auto* view = qobject_cast<DVIdentifiedView*>(tabView->selectedTabViewItem()->view());
        return view ? view->controller() : nullptr;
    }

    Qt::KeyboardModifiers modifiers;
    MyDocument doc;
    TBTabManager manager;
    std::unique_ptr<HostWindow> window;
    TBView* bar = nullptr;
    KTTabView* tabView = nullptr;
};

TEST_F(DocumentTabs, OpeningReplacesTheBlankTabThenReusesOrAppends)
{
    doc.switchToTableEditView("People");
    EXPECT_EQ(labels(), QStringList({"People|Table Edit"}));
    QObject* first = selectedController();

    doc.switchToTableEditView("Orders");
    doc.switchToTableEditView("People");  // reused, with a fresh controller
    EXPECT_EQ(labels(), QStringList({"People|Table Edit", "Orders|Table Edit"}));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_NE(selectedController(), first);

    modifiers = Qt::ControlModifier;      // Command forces a second tab
    doc.switchToTableEditView("People");
    EXPECT_EQ(labels().size(), 3);
    EXPECT_EQ(selectedIndex(), 2);

    // The tab's identifier keeps the record and the icon of its kind.
    auto* ident = qobject_cast<TBTabItemIdentifier*>(tabView->tabViewItemAtIndex(0)->identifier());
    EXPECT_TRUE(ident->dict().isSame(doc.tables().dictAt(0)));
    EXPECT_FALSE(ident->icon().isNull());
}

TEST_F(DocumentTabs, NewObjectsOpenNewItemTabs)
{
    doc.createNewTable();
    EXPECT_EQ(labels(), QStringList({"New Table|Table Design"}));
    doc.createNewTable();
    EXPECT_EQ(labels(), QStringList({"New Table|Table Design", "New Table|Table Design"}));
}

TEST_F(DocumentTabs, SwitchStepCleansUpThenToolbarThenRefresh)
{
    doc.switchToTableEditView("People");
    doc.switchToTableDesignView("Orders");
    eventLog.clear();

    // documentDidSwitchFromView: the left view cleans up, the toolbar follows the shown one,
    // then it refreshes.
    QWidget* design = tabView->tabViewItemAtIndex(1)->view();
    QWidget* edit = tabView->tabViewItemAtIndex(0)->view();
    doc.documentDidSwitchFromView(design, edit);
    EXPECT_EQ(switchSteps(), QStringList({"cleanUp Orders", "toolbar Standard Toolbar", "refresh People"}));

    // Clicking a tab: the shown controller cleans up, the new one refreshes, then its toolbar.
    eventLog.clear();
    tabView->selectTabViewItemAtIndex(0);
    EXPECT_EQ(switchSteps(), QStringList({"cleanUp Orders", "refresh People"}));  // the standard toolbar stays
    eventLog.clear();
    tabView->selectTabViewItemAtIndex(1);
    EXPECT_EQ(switchSteps(), QStringList({"cleanUp People", "refresh Orders", "toolbar Table Design Toolbar"}));
    eventLog.clear();
    tabView->selectTabViewItemAtIndex(0);
    EXPECT_EQ(switchSteps(), QStringList({"cleanUp Orders", "refresh People", "toolbar Standard Toolbar"}));
    // The window's mode row follows the kind shown.
    EXPECT_TRUE(eventLog.contains("mode row 1"));
}

TEST_F(DocumentTabs, SavingCleansUpEveryTabInOrder)
{
    doc.switchToTableEditView("People");
    modifiers = Qt::ControlModifier;
    doc.switchToTableEditView("Orders");
    modifiers = {};
    tabView->selectTabViewItemAtIndex(0);
    eventLog.clear();
    QTemporaryDir dir;
    QString error;
    doc.writeToPath(dir.filePath("Saved.kelto"), "Kelto", KTDocumentBase::SaveAs, &error);
    EXPECT_EQ(eventLog.filter("cleanUp"), QStringList({"cleanUp People", "cleanUp Orders"}));
}

TEST_F(DocumentTabs, OpeningRunsTheSwitchAroundTheNewController)
{
    doc.switchToTableEditView("People");
    eventLog.clear();
    doc.switchToTableDesignView("People");
    EXPECT_EQ(switchSteps(), QStringList({"cleanUp People", "cleanUp People", "toolbar Table Design Toolbar"}));

    // The standard toolbar comes back for a tab without a toolbar of its own, and the shown or
    // hidden state carries over.
    window->toolbar->setVisible(false);
    doc.switchToTableEditView("Orders");
    ASSERT_TRUE(window->toolbar);
    EXPECT_EQ(window->toolbar->identifier(), "Standard Toolbar");
    EXPECT_FALSE(window->toolbar->isVisible());
    EXPECT_TRUE(eventLog.contains("placed Orders"));
}

TEST_F(DocumentTabs, IgnoringTabCleanupsChangesNothing)
{
    doc.switchToTableEditView("People");
    eventLog.clear();
    doc.ignoreTabCleanupsAndRefereshes(true);
    doc.switchToTableDesignView("Orders");
    tabView->selectTabViewItemAtIndex(0);
    doc.ignoreTabCleanupsAndRefereshes(false);
    EXPECT_EQ(eventLog, QStringList());
}

TEST_F(DocumentTabs, LeavingTheDiagramReplacesTheRelationships)
{
    const KTDict before = doc.relationships();
    doc.switchToRelationshipsView();
    EXPECT_EQ(labels(), QStringList({"Relationships|Relationship"}));
    doc.switchToRelationshipsView();  // filed as "Relationships": the same tab
    EXPECT_EQ(labels().size(), 1);
    doc.switchToTableEditView("People");
    EXPECT_TRUE(eventLog.contains("archive"));
    EXPECT_FALSE(doc.relationships().isSame(before));
    EXPECT_EQ(doc.relationships().intValue("Lines"), 3);
}

TEST_F(DocumentTabs, SavedQueriesOpenOverTheirTable)
{
    doc.switchToQueryView("Recent");
    EXPECT_EQ(labels(), QStringList({"Orders|Table Edit"}));
    EXPECT_TRUE(eventLog.contains("mode row 1"));
    doc.switchToQueryView("Recent");  // always forced
    EXPECT_EQ(labels(), QStringList({"Orders|Table Edit", "Orders|Table Edit"}));

    doc.switchToQueryViewInForm("Recent");  // the form showing the table
    EXPECT_EQ(labels().last(), "Orders|Form Data");
    doc.forms().clear();                    // no form, none generated: the table view
    doc.switchToQueryViewInForm("Recent");
    EXPECT_EQ(labels().last(), "Orders|Table Edit");
}

TEST_F(DocumentTabs, InvalidQueryLeavesTheTabsAlone)
{
    for (const char* name : {"Lost", "No Such Query"}) {
        const QStringList before = labels();
        doc.switchToQueryView(name);
        EXPECT_EQ(labels(), before) << name;
        QMessageBox* alert = window->findChild<QMessageBox*>();
        ASSERT_NE(alert, nullptr) << name;
        EXPECT_EQ(alert->text(), "Invalid Query");
        EXPECT_EQ(alert->informativeText(), "This does not have a valid content table and cannot be opened.");
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().first()->text(), "OK");
        delete alert;
    }
}

TEST_F(DocumentTabs, ReportsOpenOnTheirRecordAndUnknownNamesAddNothing)
{
    doc.switchToReportView("Sales");
    auto* sales = dynamic_cast<RecordingController*>(selectedController());
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->record_.isSame(doc.reports().dictAt(0)));

    doc.switchToReportView("Nowhere");
    doc.switchToReportView("Nowhere");
    EXPECT_EQ(doc.reports().count(), 1);
    auto* nowhere = dynamic_cast<RecordingController*>(selectedController());
    EXPECT_TRUE(nowhere->record_.isEmpty());
    EXPECT_EQ(labels().last(), "Nowhere|Report");

    doc.createNewReport();  // a new report is a new record
    EXPECT_EQ(doc.reports().count(), 2);
    EXPECT_EQ(labels().last(), "New Report|Report");
}

TEST_F(DocumentTabs, FindShowsInTheSelectedTab)
{
    doc.switchToTableEditView("People");
    doc.switchToFindView("smith");
    EXPECT_EQ(labels(), QStringList({"smith|Find"}));
    EXPECT_EQ(eventLog.last(), "mode cleared");
    modifiers = Qt::ControlModifier;  // Command: a blank tab first
    doc.switchToFindView("jones");
    EXPECT_EQ(labels(), QStringList({"smith|Find", "jones|Find"}));
}

TEST_F(DocumentTabs, PlaceholdersStandInForViewsNotBuilt)
{
    doc.switchToSQLView();
    doc.switchToScriptView("");
    doc.switchToBrowserView(QUrl("https://example.org/help"));
    doc.switchToTView();
    EXPECT_EQ(labels(), QStringList({"SQL|SQL", "New Script|ScriptEditor", "example.org|Browser View", "Snake|SnakeGame"}));
    doc.switchToUsersGroups("Ann", true);  // these three show in the selected tab
    EXPECT_EQ(labels().last(), "Users: Ann|Users Groups");
    doc.switchToUsersGroups("", false);
    EXPECT_EQ(labels().last(), "Groups|Users Groups");
    doc.switchToChooserView();
    EXPECT_EQ(labels().last(), "Tables Chooser|Chooser");
    EXPECT_EQ(labels().size(), 4);
    // A placeholder answers no optional message.
    EXPECT_EQ(dynamic_cast<DVTabCleanUp*>(selectedController()), nullptr);
    EXPECT_EQ(dynamic_cast<DVTabRefresh*>(selectedController()), nullptr);
}

TEST_F(DocumentTabs, NavigationAndClosing)
{
    EXPECT_FALSE(doc.validateUserInterfaceItem("closeTabButton:"));  // the only blank tab
    doc.switchToTableEditView("People");
    doc.switchToTableEditView("Orders");
    EXPECT_TRUE(doc.validateUserInterfaceItem("closeTabButton:"));
    EXPECT_TRUE(doc.validateUserInterfaceItem("previousTab:"));
    EXPECT_FALSE(doc.validateUserInterfaceItem("nextTab:"));
    doc.previousTab();
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_FALSE(doc.validateUserInterfaceItem("previousTab:"));
    doc.nextTab();
    EXPECT_EQ(selectedIndex(), 1);

    eventLog.clear();
    doc.closeTabButton();
    EXPECT_EQ(labels(), QStringList({"People|Table Edit"}));
    eventLog.clear();
    doc.closeTab();  // the last tab: cleaned up, a blank tab in its place
    EXPECT_EQ(labels(), QStringList({"*"}));
    EXPECT_EQ(eventLog, QStringList({"cleanUp People"}));
    EXPECT_EQ(window->toolbar->identifier(), "Standard Toolbar");
}

// A table dropped outside the designer (the SQL console): its own tabs close without writing
// anything back, its design goes, the other tabs stay and are refreshed (their pending edits kept).
TEST_F(DocumentTabs, ATableDroppedElsewhereTakesItsOwnTabs)
{
    QTemporaryDir dir;
    KTDatabase db(dir.filePath("MainDatabase"));
    db.setDocument(&doc);
    doc.setDatabase(&db);
    ASSERT_TRUE(db.open());
    doc.switchToTableEditView("People");
    doc.switchToTableEditView("Orders");
    doc.switchToTableDesignView("People");
    modifiers = Qt::ControlModifier;
    doc.switchToTableEditView("People");
    doc.switchToReportView("Sales");
    ASSERT_EQ(labels().filter("People|").size(), 3) << labels().join(", ").toStdString();
    eventLog.clear();

    doc.tableWasDropped("People");
    EXPECT_EQ(labels(), QStringList({"Orders|Table Edit", "Sales|Report"}));
    EXPECT_EQ(db.tablesList(), QStringList({"Orders"}));
    EXPECT_TRUE(doc.isDocumentEdited());
    // Nothing of the dropped table's tabs is written back; the other tabs put their pending edits
    // into the records before they are refreshed, so that the refresh keeps them.
    EXPECT_TRUE(eventLog.filter("People").isEmpty()) << eventLog.join(", ").toStdString();
    EXPECT_TRUE(eventLog.contains("refresh Sales")) << eventLog.join(", ").toStdString();
    EXPECT_GE(eventLog.indexOf("cleanUp Sales"), 0) << eventLog.join(", ").toStdString();
    EXPECT_LT(eventLog.indexOf("cleanUp Sales"), eventLog.indexOf("refresh Sales"));

    // A name without a design, or a table that still stands, changes nothing.
    eventLog.clear();
    doc.setChanged(false);
    doc.tableWasDropped("Gone");
    db.executeQuery("CREATE TABLE Orders (id INTEGER PRIMARY KEY)");
    doc.tableWasDropped("Orders");
    EXPECT_EQ(db.tablesList(), QStringList({"Orders"}));
    EXPECT_EQ(labels().size(), 2);
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.setDatabase(nullptr);
}

TEST_F(DocumentTabs, ControllersFindTheirTabAndRecordsByKind)
{
    doc.switchToTableEditView("People");
    QObject* controller = selectedController();
    EXPECT_EQ(doc.tabViewItemWithController(controller), tabView->selectedTabViewItem());
    EXPECT_EQ(doc.tabViewItemWithController(nullptr), nullptr);

    EXPECT_TRUE(doc.dictionaryForName("Orders", "Table Design").isSame(doc.tables().dictAt(1)));
    EXPECT_TRUE(doc.dictionaryForName("Recent", "Queries").isSame(doc.queries().dictAt(0)));
    EXPECT_TRUE(doc.dictionaryForName("Sales", "SQL").isNull());

    for (const char* kind : {"Overview", "TABLES", "Queries", "Form Data", "Reports", "ScriptEditor",
                             "Browser View", "Relationships", "sql"})
        EXPECT_FALSE(MyDocument::smallImageForType(kind).isNull()) << kind;
    for (const char* kind : {"SQL Console", "Snake", ""})
        EXPECT_TRUE(MyDocument::smallImageForType(kind).isNull()) << kind;
}

}  // namespace

// A user who is no administrator: every operation of the document asks the login first, refuses
// with a message, and leaves the tabs and the lists as they were. The user may open tables (the
// section's default) but not write the data of "Orders" (its own switch), and may open the form
// "Order Form" by its own switch though forms are closed to the user.
TEST_F(DocumentTabs, ANonAdministratorIsRefusedByEachProtectedOperation)
{
    const KTDict clerk{{"Name", "Clerk"},
                       {"Password", ""},
                       {"ClassDefaultPermissions", KTDict{{"Tables", true}, {"Forms", false}}},
                       {"Permissions", KTDict{{"Admin", false},
                                              {"Form/Order Form/data/Read", true},
                                              {"Table/Orders/data/Write", false}}}};
    doc.users().append(clerk);
    doc.login(std::make_shared<DVLogin>(clerk));
    auto refusals = [] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "RightRefusedAlert" && w->isVisible()) {
                ++shown;
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    };
    using R = KTDocumentRights::Right;
    const struct {
        const char* what;
        std::function<void()> run;
        bool allowed;
    } cases[] = {
        {"open a table", [&] { doc.switchToTableEditView("People"); }, true},
        {"open a form by its own switch", [&] { doc.switchToFormDataView("Order Form"); }, true},
        {"design that form", [&] { doc.switchToFormDesignView("Order Form"); }, false},
        {"new form", [&] { doc.createNewForm(); }, false},
        {"open a report", [&] { doc.switchToReportView("Sales"); }, false},
        {"open a query", [&] { doc.switchToQueryView("Recent"); }, false},
        {"run a script", [&] { doc.switchToScriptRun("Count"); }, false},
        {"new script", [&] { doc.createNewScript(); }, false},
        {"SQL console", [&] { doc.switchToSQLView(); }, false},
        {"SQL command", [&] { doc.openSQLCommandSheet(); }, false},
        {"users and groups", [&] { doc.switchToUsersGroups("Clerk", true); }, false},
        {"remove a user", [&] { EXPECT_FALSE(doc.removeUserNamed("Clerk")); }, false},
        {"delete a query", [&] { EXPECT_FALSE(doc.removeQueryNamed("Recent")); }, false},
        {"delete a form", [&] { EXPECT_FALSE(doc.removeFormNamed("Order Form")); }, false},
        // Without the tables section: no table, no export, no import, no template.
        {"close the tables", [&] { clerk.dict("ClassDefaultPermissions").set("Tables", false); }, true},
        {"open a table without the section", [&] { doc.switchToTableEditView("People"); }, false},
        {"relationships", [&] { doc.switchToRelationshipsView(); }, false},
        {"export", [&] { doc.exportDocument(); }, false},
        {"import", [&] { doc.import(); }, false},
        {"template", [&] { doc.importTemplate(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int tabs = tabView->tabViewItems().size();
        c.run();
        if (c.allowed) {
            EXPECT_EQ(refusals(), 0);
            continue;
        }
        EXPECT_EQ(refusals(), 1);
        EXPECT_EQ(tabView->tabViewItems().size(), tabs);
    }
    EXPECT_EQ(doc.users().count(), 1);
    EXPECT_EQ(doc.queries().count(), 2);
    EXPECT_EQ(doc.forms().count(), 1);
    EXPECT_EQ(doc.reports().count(), 1);

    // A rename is refused, said once on the window: no reason comes back for the caller to say
    // a second time; the record keeps its name.
    QString why = QStringLiteral("unset");
    EXPECT_FALSE(doc.renameObject("Queries", doc.queries().dictAt(0), "Old", nullptr, &why));
    EXPECT_EQ(doc.queries().dictAt(0).string("Name"), "Recent");
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(refusals(), 1);

    // Data writes: by the table's own switch, else the section's default.
    EXPECT_FALSE(doc.mayPerform(R::Write, "Table", "Orders"));
    EXPECT_FALSE(doc.mayPerform(R::Write, "Table", "People"));
    clerk.dict("ClassDefaultPermissions").set("Tables", true);
    EXPECT_TRUE(doc.mayPerform(R::Write, "Table", "People"));
    EXPECT_FALSE(doc.mayPerform(R::Write, "Table", "Orders"));
    EXPECT_FALSE(doc.mayPerform(R::Administer));

    // A link writes the rows of both tables: refused, with nothing written, while one may not be.
    {
        QTemporaryDir dir;
        KTDatabase db(dir.filePath("MainDatabase"));
        db.setDocument(&doc);
        ASSERT_TRUE(db.open());
        db.executeQuery("CREATE TABLE `People` (`id` INTEGER PRIMARY KEY, `Orders` TEXT);"
                        "CREATE TABLE `Orders` (`id` INTEGER PRIMARY KEY, `People` TEXT);"
                        "INSERT INTO `People` (`id`) VALUES (1); INSERT INTO `Orders` (`id`) VALUES (1)");
        DVRelationshipManager link(&db, RelationshipDefinition::makeLine("People", "Orders", "Orders", "People", 0));
        EXPECT_EQ(link.addRowIndex("1", "1", DVRelationshipManager::Parent), DVRelationshipManager::Failed);
        EXPECT_EQ(refusals(), 1);
        EXPECT_TRUE(link.rowIndexes("1", DVRelationshipManager::Parent).isEmpty());
        // A switch edited in place counts once the document hears of the change, as every editor
        // of rights tells it.
        clerk.dict("Permissions").set("Table/Orders/data/Write", true);
        doc.setChanged(true);
        EXPECT_EQ(link.addRowIndex("1", "1", DVRelationshipManager::Parent), DVRelationshipManager::Linked);
        EXPECT_EQ(refusals(), 0);
        clerk.dict("Permissions").set("Table/Orders/data/Write", false);
        doc.setChanged(true);
    }

    // The same user made an administrator may do everything.
    clerk.dict("Permissions").set("Admin", true);
    for (R right : {R::Administer, R::Write, R::Delete, R::Create})
        EXPECT_TRUE(doc.mayPerform(right, "Table", "Orders"));
}
