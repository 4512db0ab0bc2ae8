// The application menu: each action reaches its document operation or window, the seeded users
// and groups, the cache level, web pages, the update notice, the About window and the sample.
#include "app/DVMainMenu.h"
#include "app/DVMenu.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/DVMenuCommands.h"
#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/util/DVWindowHelpers.h"
#include "document/tests/RecordingDocument.h"
#include "design/DVTableDesignDocumentHost.h"
#include "design/DVTableDesignView.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"
#include "platform/KTTabViewItem.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "core/util/RNMachineInformation.h"
#include "platform/KTEnvironment.h"
#include "platform/KTTabView.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/AboutBoxWindow.h"
#include "services/DVPreferencesSystem.h"
#include "security/NSString_Cryptography.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Catches the addresses handed to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The tests clear this before an action and then compare the whole list, so a page opened
    // twice or a second address fails as well as a missing one.
    QStringList urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to be a slot of
    // a Q_OBJECT class; that is why the file includes MenuActionsTest.moc.
    void handle(const QUrl& url) { urls << url.toString(); }
};

// The visible top-level widgets of class T, subclasses included: a QMessageBox is found as a
// QDialog too. A box that was closed but still exists is left out, which lets tests count the
// boxes of one round after another.
template <class T>
QList<T*> shownTopLevels()
{
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            out << t;
    return out;
}

// Closes the dialogs and browser windows a test left behind, then runs the events so that whatever
// the closing queued is done before the caller goes on.
void closeTopLevels()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) || qobject_cast<QDialog*>(w) || w->objectName() == "BrowserWindow")
            w->close();
    QApplication::processEvents();
}

// Each test gets a DVMenu of its own, while the document controller is shared by them all.
// TearDown() therefore takes the documents out of it, so that the next test can count them from
// zero and starts without a current document.
class MenuActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        DVMenu::initialize();
        menu = std::make_unique<DVMenu>();
        controller = KTDocumentController::sharedDocumentController();
    }
    void TearDown() override
    {
        // Dialogs go before the documents, because a sheet can be a child of its document's
        // window, as the import sheet is.
        closeTopLevels();
        for (KTDocumentBase* doc : controller->documents()) {
            controller->removeDocument(doc);
            doc->close();
            delete doc;
        }
        // Does nothing when the test has already reset the menu itself, as the one on commands by
        // name does.
        menu.reset();
    }
    // Makes the document the current one, with a shown window.
    template <class D>
    D* makeCurrent(D* doc)
    {
        // The document is in the controller and has a shown window before it is noted as the
        // active one, which makes it the target of the menu's actions. TearDown() closes and
        // deletes it, so a test must not delete it too.
        controller->addDocument(doc);
        auto* window = new QMainWindow;
        doc->addWindow(window);
        window->show();
        controller->noteDocumentActivated(doc);
        return doc;
    }

    std::unique_ptr<DVMenu> menu;
    // Not owned: the shared controller, fetched again for each test.
    KTDocumentController* controller = nullptr;
};

}  // namespace

// RecordingDocument notes the operations called on it in calls and the item passed along in
// lastSender. The whole list is compared, so an action that reaches a second operation fails just
// like one that reaches none.
TEST_F(MenuActions, EachActionReachesItsDocumentOperation)
{
    struct Case {
        const char* action;
        const char* operation;
    };
    // Action names carry their colon. Two actions may share an operation: "New_Object__Table:" and
    // "Tables:" both end in switchToTableDesignView.
    const Case cases[] = {
        {"New_Object__Table:", "switchToTableDesignView"},
        {"New_Object__Query:", "switchToQueryView"},  // the empty text: "Invalid Query"
        {"New_Object__Form:", "switchToFormDesignView"},
        {"New_Object__Report:", "switchToReportView"},
        {"New_Object__Script:", "switchToScriptView"},
        {"PageSetup:", "runPageLayout"},
        {"AddTab:", "addNewTab"},
        {"CloseTab:", "closeTabButton"},
        {"PreviousTab:", "previousTab"},
        {"NextTab:", "nextTab"},
        {"Overview:", "switchToOverview"},
        {"Tables:", "switchToTableDesignView"},
        {"Grid:", "switchToFindView"},
        {"Relationships:", "switchToRelationshipsView"},
        {"Clean_Database:", "vacuuuuuum"},
        {"Import:", "import"},
        {"SQL_Editor:", "switchToSQLView"},
        {"Source_List:", "toggleSourceList"},
        {"Options:", "toggleTabBar"},
    };
    auto* doc = makeCurrent(new RecordingDocument);
    // Its address is what counts: the document must receive this very item, or null.
    QAction sender;
    for (const Case& c : cases) {
        doc->calls.clear();
        doc->lastSender = nullptr;
        ASSERT_TRUE(DVMenu::canPerform(c.action)) << c.action;
        ASSERT_TRUE(menu->performAction(c.action, &sender)) << c.action;
        EXPECT_EQ(doc->calls, QStringList{c.operation}) << c.action;
        // The tab commands pass the menu item on.
        const bool passesSender = QString(c.action).endsWith("Tab:");
        // The suffix matches AddTab:, CloseTab:, PreviousTab: and NextTab: but not Tables:, for
        // which lastSender has to stay null although a sender was given.
        EXPECT_EQ(doc->lastSender, passesSender ? &sender : nullptr) << c.action;
    }
    // The actions whose work is still to come send nothing, and their items stay disabled.
    doc->calls.clear();
    // The two answers differ: performAction() says true for a name it knows, even when there is no
    // work behind it, and false for an unknown one, as the end of this test shows. Whether the
    // action can run is what canPerform() tells.
    for (const QString& action : DVMenu::doNothingActions()) {
        EXPECT_FALSE(DVMenu::canPerform(action)) << action.toStdString();
        EXPECT_TRUE(menu->performAction(action, nullptr));
    }
    EXPECT_TRUE(doc->calls.isEmpty());
    EXPECT_FALSE(menu->performAction("No_Such_Action:", nullptr));
}

// True from performAction() means here that the name is known, not that something was done, so the
// test also looks for message boxes and sheets that should not have come up.
TEST_F(MenuActions, WithoutADocumentForwardedActionsDoNothing)
{
    // A document left over from an earlier test would receive the actions below, and the test
    // would prove nothing.
    ASSERT_EQ(menu->currentDocument(), nullptr);
    for (const char* action : {"Save:", "Clean_Database:", "Users_and_Groups:"})
        EXPECT_TRUE(menu->performAction(action, nullptr)) << action;
    EXPECT_TRUE(shownTopLevels<QMessageBox>().isEmpty());
    EXPECT_TRUE(shownTopLevels<QDialog>().isEmpty());
}

// The menu bar holds an item for every action, enabled exactly when its action can run.
TEST_F(MenuActions, MenuBarItemsFollowTheirActions)
{
    DVMainMenu bar(menu.get());
    for (const QString& action : DVMenu::actionNames()) {
        // "New Database" makes a new document through the document controller.
        if (action == "New_Database:")
            continue;
        // An action added to actionNames() without an item in the bar stops the test here, before
        // the null pointer is used.
        QAction* item = bar.itemForAction(action);
        ASSERT_NE(item, nullptr) << action.toStdString();
        EXPECT_EQ(item->isEnabled(), DVMenu::canPerform(action)) << action.toStdString();
    }
    // Subsystems that are not part of the program yet leave their items disabled.
    for (const char* action : {"Open_In_Text_Editor:"})
        EXPECT_FALSE(bar.itemForAction(action)->isEnabled()) << action;
    for (const char* action : {"Check_for_Updates:", "Send_Feedback:", "Report_a_Bug:"})
        EXPECT_TRUE(bar.itemForAction(action)->isEnabled()) << action;
    // The menu keeps a pointer to this one item; it has to be the item in the bar and not a second
    // one with the same action.
    EXPECT_EQ(menu->sqlEditor(), bar.itemForAction("SQL_Editor:"));

    // A document window that comes up gets the menus in its menu bar.
    bar.installOnEveryWindow();
    // A plain window made after installOnEveryWindow(): nothing here gives it a menu bar, so the
    // one found below comes from the bar's watch on windows being shown.
    QMainWindow window;
    window.show();
    // Asked through menuWidget(), because QMainWindow::menuBar() creates an empty menu bar when
    // there is none and would hide the failure.
    ASSERT_NE(window.menuWidget(), nullptr);
    QStringList titles;
    for (QAction* a : window.menuBar()->actions())
        titles << a->text();
    // The order matters as much as the titles, since the tests take menus by index: 1 is File, 2
    // Edit, 3 View and 6 Database.
    EXPECT_EQ(titles.join(","), "&Kelto,&File,&Edit,&View,&Objects,&Arrange,&Database,&Window,&Help");

    // The picture of the bar with the Database menu open.
    window.resize(760, 380);
    QApplication::processEvents();
    // The menu is not really opened: a popup is a window of its own and would be missing from
    // window.grab(). It gets its size from adjustSize() and is painted into the picture instead.
    QMenu* database = bar.menus().at(6);
    database->adjustSize();
    QPixmap shot = window.grab();
    const QRect title = window.menuBar()->actionGeometry(window.menuBar()->actions().at(6));
    QPainter painter(&shot);
    // The title's rectangle is in the menu bar's coordinates, so the bar's position is added. A
    // QRect's bottom is its last row, for a title of height 20 at the top row 19; one more puts
    // the menu at row 20, right below the title.
    painter.drawPixmap(title.bottomLeft() + window.menuBar()->pos() + QPoint(0, 1), database->grab());
    painter.end();
    EXPECT_TRUE(shot.save("/tmp/kelto-menubar.png"));
}

// The item's data is its tag: 0 checks "all", 1 "demand" and 2 "none". The tags 3 and -1 name no
// level; they must end as "none" and be stored as 2, not as they came.
TEST_F(MenuActions, CacheLevelFollowsTheTagOfTheSender)
{
    DVMainMenu bar(menu.get());
    KTSettings::standard().remove("DVCacheMethod");
    struct Case {
        int tag;
        bool all, demand, none;
        int stored;
    };
    // Tag 1 comes first on purpose of the check: a missing setting reads as 0 through toInt(), so
    // a first row with tag 0 would pass even if nothing were stored. As second row it has to
    // replace a stored 1.
    const Case cases[] = {{1, false, true, false, 1}, {0, true, false, false, 0}, {2, false, false, true, 2},
                          {3, false, false, true, 2}, {-1, false, false, true, 2}};
    for (const Case& c : cases) {
        QAction sender;
        sender.setData(c.tag);
        menu->setCacheLevel(&sender);
        EXPECT_EQ(menu->cacheAllItem()->isChecked(), c.all) << c.tag;
        EXPECT_EQ(menu->cacheDemandItem()->isChecked(), c.demand) << c.tag;
        EXPECT_EQ(menu->cacheNoneItem()->isChecked(), c.none) << c.tag;
        EXPECT_EQ(KTSettings::standard().value("DVCacheMethod").toInt(), c.stored) << c.tag;
    }
    // The items of the menu carry the tags themselves.
    bar.itemForAction("setCacheLevel:")->trigger();
    // The last row of the loop left 2 in the settings, so a 0 here can come from the triggered
    // item alone.
    EXPECT_EQ(KTSettings::standard().value("DVCacheMethod").toInt(), 0);
    EXPECT_TRUE(menu->cacheAllItem()->isChecked());
}

// Calls the static seeding function on a document without a window or the controller, three times:
// with no password, with one, and again with another. Each call builds on the state the one before
// left.
TEST_F(MenuActions, SeedingMakesOneAdministratorWithAChosenPassword)
{
    std::unique_ptr<MyDocument> doc(new MyDocument);
    // KTList() is a null list, KTList::make() one that exists and is empty. Seeding meets one of
    // each here and has to end with one entry in both.
    doc->setGroups(KTList());
    doc->setUsers(KTList::make());
    // No password: nothing is seeded, so no user can ever log in without one.
    EXPECT_FALSE(DVMenu::seedUsersAndGroups(doc.get(), QString()));
    // Still null and not merely empty: the refused call has not even made the list.
    EXPECT_TRUE(doc->groups().isNull());
    EXPECT_EQ(doc->users().count(), 0);

    ASSERT_TRUE(DVMenu::seedUsersAndGroups(doc.get(), "s3cret"));
    ASSERT_EQ(doc->groups().count(), 1);
    ASSERT_EQ(doc->users().count(), 1);
    const KTDict group = doc->groups().dictAt(0);
    const KTDict user = doc->users().dictAt(0);
    EXPECT_EQ(group.string("Name"), "Administrators");
    EXPECT_EQ(group.dict("Permissions").string("Table Edit"), "ABC");
    EXPECT_EQ(group.dict("Permissions").count(), 1);
    EXPECT_EQ(user.string("Name"), "Admin");
    EXPECT_EQ(user.string("Group"), "Administrators");
    // Checked through verifyPassword(), so that the test does not depend on the form in which the
    // document keeps the password.
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("s3cret", user.string("Password")));
    EXPECT_EQ(user.dict("Permissions").string("Table Edit"), "ABC");
    EXPECT_TRUE(user.dict("Permissions").boolValue("Admin"));  // someone manages the document
    // The Admin right belongs to the seeded user; the group it is in does not carry it.
    EXPECT_FALSE(group.dict("Permissions").contains("Admin"));
    // The two hold equal "Table Edit" entries but must be separate dictionaries. With one shared
    // by both, the Admin entry of the user would turn up in the group too.
    EXPECT_FALSE(user.dict("Permissions").isSame(group.dict("Permissions")));
    EXPECT_TRUE(doc->isDocumentEdited());

    // A second time adds nothing.
    EXPECT_TRUE(DVMenu::seedUsersAndGroups(doc.get(), "other"));
    // The second call answers true but takes nothing from its arguments: the counts stay at one,
    // and the password given first still verifies, not "other".
    EXPECT_EQ(doc->groups().count(), 1);
    EXPECT_EQ(doc->users().count(), 1);
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("s3cret", doc->users().dictAt(0).string("Password")));
}

// Goes through the password sheet three times on one document: cancelled, filled in, and not shown
// at all. The order is needed, since the second round seeds the user whose presence the third one
// relies on.
TEST_F(MenuActions, UsersAndGroupsAsksForTheAdministratorsPassword)
{
    auto* doc = makeCurrent(new MyDocument);
    doc->setGroups(KTList());
    // Finds the sheet among the visible windows alone, so that one dismissed in an earlier round
    // is not taken for a new one should it still exist.
    auto findSheet = [&]() -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "AdminPasswordSheet" && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    };

    // Cancelled: nothing changes.
    menu->Users_and_Groups(nullptr);
    // The command has returned with its sheet still open, so it does not wait for an answer; the
    // document changes when the sheet is accepted, not when the command ends.
    QDialog* dialog = findSheet();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    QApplication::processEvents();
    EXPECT_TRUE(doc->groups().isNull());
    EXPECT_EQ(doc->users().count(), 0);

    // Two different entries keep OK disabled; matching ones seed.
    menu->Users_and_Groups(nullptr);
    dialog = findSheet();
    ASSERT_NE(dialog, nullptr);
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    dialog->findChild<QLineEdit*>("password")->setText("one");
    dialog->findChild<QLineEdit*>("confirm")->setText("two");
    // Read without running the events in between: the sheet has to renew the state of OK at the
    // moment a text changes.
    EXPECT_FALSE(ok->isEnabled());
    dialog->findChild<QLineEdit*>("confirm")->setText("one");
    // An ASSERT, because click() on a disabled button does nothing and the failure would show up
    // later as a missing user.
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    QApplication::processEvents();
    ASSERT_EQ(doc->users().count(), 1);
    EXPECT_TRUE(NSString_Cryptography::verifyPassword("one", doc->users().dictAt(0).string("Password")));
    EXPECT_EQ(doc->groups().count(), 1);

    // With users present no password is asked for and nothing is added.
    menu->Users_and_Groups(nullptr);
    EXPECT_EQ(findSheet(), nullptr);
    EXPECT_EQ(doc->users().count(), 1);
    EXPECT_EQ(doc->groups().count(), 1);
}

// "Clean" runs VACUUM and marks the document changed; "Cancel" leaves it as it was.
TEST_F(MenuActions, CleanDatabaseMarksTheDocumentChangedOnlyWhenConfirmed)
{
    auto* doc = makeCurrent(MyDocument::initWithType("Kelto"));
    ASSERT_NE(doc, nullptr);
    // Cancel has to come first. Clean leaves the document marked as changed and nothing here
    // clears the mark, so in the other order the check after Cancel would fail.
    for (const QString button : {QStringLiteral("Cancel"), QStringLiteral("Clean")}) {
        menu->performAction("Clean_Database:", nullptr);
        const QList<QMessageBox*> boxes = shownTopLevels<QMessageBox>();
        // One box in each round: the box of the round before was dismissed by its button, and
        // hidden boxes are not counted.
        ASSERT_EQ(boxes.size(), 1);
        QAbstractButton* choice = nullptr;
        // The button is looked up by the text the user reads; when no button has it, choice stays
        // null and the ASSERT below stops the test.
        for (QAbstractButton* b : boxes.first()->buttons())
            if (b->text() == button)
                choice = b;
        ASSERT_NE(choice, nullptr);
        choice->click();
        QApplication::processEvents();
        EXPECT_EQ(doc->isDocumentEdited(), button == "Clean") << button.toStdString();
    }
}

// Opening a delimited file has to end in an untitled document with the import sheet on its window.
// The file itself becomes neither the document's path nor a recent document, so a later Save
// cannot go to it.
TEST_F(MenuActions, DelimitedFilesOpenAsANewDocumentWithTheImportSheet)
{
    QTemporaryDir dir;
    // The capital ending checks that the kind of file is recognised whatever the case. The base
    // name, "Prices", is what the sheet later proposes for the table.
    const QString path = dir.filePath("Prices.CSV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Item,Price\nTea,3\n");
    // Closed before it is opened by the controller: QFile buffers what it writes, and the sheet
    // would otherwise find the file still empty.
    file.close();
    // Emptied so that the check at the end sees whether this very import added an entry.
    controller->clearRecentDocuments();
    controller->openPaths({path});
    ASSERT_EQ(controller->documents().size(), 1);
    auto* doc = qobject_cast<MyDocument*>(controller->documents().first());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->filePath().isEmpty());  // a new untitled document, not the file
    auto* sheet = doc->window()->findChild<QDialog*>("Import");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet reads the file on a thread of its own, then proposes the table's name.
    auto* name = sheet->findChild<QLineEdit*>("tableName");
    // Waits on the condition and not for a fixed time; until() runs the events meanwhile, so the
    // result of the reading thread can arrive. It answers false when it gives up.
    EXPECT_TRUE(KTTestWait::until([name] { return !name->text().isEmpty(); }));
    EXPECT_EQ(name->text(), "Prices");
    EXPECT_TRUE(controller->recentDocumentPaths().isEmpty());
    EXPECT_TRUE(shownTopLevels<QMessageBox>().isEmpty());
}

// The sample is opened as a new document without a path, so that saving asks for a place and the
// sample stays as it is for the next time. The second call proves the latter by giving another
// document.
TEST_F(MenuActions, SampleOpensUntitledAndStaysOutOfRecentDocuments)
{
    controller->clearRecentDocuments();
    menu->performAction("Open_a_Sample_Database:", nullptr);
    ASSERT_EQ(controller->documents().size(), 1);
    auto* doc = qobject_cast<MyDocument*>(controller->documents().first());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->filePath().isEmpty());
    // Just the start is compared, so the test does not depend on a number or other addition after
    // it.
    EXPECT_TRUE(doc->displayName().startsWith("Untitled")) << doc->displayName().toStdString();
    EXPECT_TRUE(doc->database()->tablesList().contains("Contacts"));
    EXPECT_TRUE(controller->recentDocumentPaths().isEmpty());
    // A second sample is another untitled document.
    menu->performAction("Open_a_Sample_Database:", nullptr);
    EXPECT_EQ(controller->documents().size(), 2);
    EXPECT_TRUE(controller->recentDocumentPaths().isEmpty());
}

// Checks the addresses that the menu builds from the one website setting. They go to the recorder
// in place of the desktop, so no browser or mail program starts.
TEST_F(MenuActions, WebActionsOpenTheMakersAddresses)
{
    // Given with a slash at its end: the first case expects the slash dropped, and the others
    // exactly one slash between the host and the page.
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example/");
    UrlRecorder recorder;
    // A handler is set for one scheme and for the whole process; web pages and mail each need
    // their own, and both are taken away at the end.
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    QDesktopServices::setUrlHandler("mailto", &recorder, "handle");
    struct Case {
        const char* action;
        const char* url;
    };
    // The mail address is derived too: its domain is the host of the website setting.
    const Case cases[] = {
        {"Go_to_Quarnels_Web_Site:", "https://maker.example"},
        {"Go_to_Dorvanes_Web_Site:", "https://maker.example/kelto/"},
        {"Online_Support:", "https://maker.example/support.php"},
        {"Frequently_Asked_Questions:", "https://maker.example/faq.php"},
        {"Contact_Us:", "mailto:contact@maker.example"},
    };
    for (const Case& c : cases) {
        recorder.urls.clear();
        menu->performAction(c.action, nullptr);
        EXPECT_EQ(recorder.urls, QStringList{c.url}) << c.action;
    }
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    KTSettings::standard().remove("DVWebsiteURL");
}

// Windows below the application (the About window's buttons) run menu commands by name while the
// application controller lives, and nothing once it is gone.
TEST_F(MenuActions, CommandsByNameReachTheMenuWhileItLives)
{
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example/");
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    EXPECT_TRUE(DVMenuCommands::perform("Go_to_Dorvanes_Web_Site:"));
    // An unknown name answers false and must not reach the recorder, which the comparison of the
    // whole list below confirms.
    EXPECT_FALSE(DVMenuCommands::perform("No_Such_Command:"));
    EXPECT_EQ(recorder.urls, QStringList{"https://maker.example/kelto/"});
    // A page asked for from below (the template panel's help) gets a browser window of its own.
    ASSERT_TRUE(DVMenuCommands::openBrowserWindow("https://maker.example/help"));
    // openBrowserWindow() tells nothing but whether it worked, so the window itself has to be
    // looked up among the top-level widgets by its name.
    QWidget* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "BrowserWindow" && w->isVisible())
            browser = w;
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->findChild<QLineEdit*>("urlField")->text(), "https://maker.example/help");
    delete browser;

    // Destroying the DVMenu is what ends the commands. The same name that worked above now answers
    // false and opens nothing, so a window that outlives the menu can still call it.
    menu.reset();
    recorder.urls.clear();
    EXPECT_FALSE(DVMenuCommands::openBrowserWindow("https://maker.example/help"));
    EXPECT_FALSE(DVMenuCommands::perform("Go_to_Dorvanes_Web_Site:"));
    EXPECT_TRUE(recorder.urls.isEmpty());
    QDesktopServices::unsetUrlHandler("https");
    KTSettings::standard().remove("DVWebsiteURL");
}

// With a document, pages go into its tabs; Command keeps the selected tab instead of adding one.
TEST_F(MenuActions, WebPagesGoIntoTheDocumentsTabs)
{
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example");
    auto* doc = makeCurrent(new RecordingDocument);
    // The key held down, the two flags passed to openBrowserWithURL(), and the calls the document
    // should then receive, in order.
    struct Case {
        Qt::KeyboardModifiers held;
        bool newWindow, newTab;
        QStringList calls;
    };
    // The second row asks for a new tab but holds the key, so addNewTab is missing; the third
    // reaches the same result by its flag. In the last one a new window wins over a new tab, and
    // the document is not touched.
    const Case cases[] = {
        {Qt::NoModifier, false, true, {"addNewTab", "switchToBrowserView(https://a.example/p)"}},
        {Qt::ControlModifier, false, true, {"switchToBrowserView(https://a.example/p)"}},
        {Qt::NoModifier, false, false, {"switchToBrowserView(https://a.example/p)"}},
        {Qt::NoModifier, true, true, {}},
    };
    for (const Case& c : cases) {
        doc->calls.clear();
        // Stands for the keys held on the keyboard. It stays in force until the next round sets
        // its own or the empty function after the loop takes it away.
        KTEnvironment::setModifiersOverride([c] { return c.held; });
        QWidget* window = menu->openBrowserWithURL("https://a.example/p", c.newWindow, c.newTab);
        EXPECT_EQ(doc->calls, c.calls);
        // A pointer comes back when a new window was asked for, and null when the page went into a
        // tab; the delete below accepts both.
        EXPECT_EQ(window != nullptr, c.newWindow);
        delete window;
    }
    KTEnvironment::setModifiersOverride({});
    doc->calls.clear();
    menu->performAction("Dorvane_Help:", nullptr);
    // The program's own help pages, which answer without a network.
    EXPECT_EQ(doc->calls, QStringList{"switchToBrowserView(qrc:/help/index.html)"});
    doc->calls.clear();
    menu->performAction("Keyboard_Commands:", nullptr);
    EXPECT_EQ(doc->calls, QStringList{"switchToBrowserView(qrc:/help/keyboard.html)"});
    KTSettings::standard().remove("DVWebsiteURL");
}

// The help command of the test above, but with no document whose tab could take the page, so a
// browser window has to come up in its place.
TEST_F(MenuActions, HelpWithoutADocumentOpensABrowserWindow)
{
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example");
    menu->performAction("Dorvane_Help:", nullptr);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "BrowserWindow" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(900, 600));
    window->grab().save("/tmp/kelto-browser.png");
    EXPECT_EQ(window->minimumSize(), QSize(400, 300));
    // Smaller than the minimum both ways, so Qt must hold the window at 400 by 300.
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(400, 300));
    auto* address = window->findChild<QLineEdit*>("urlField");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), "qrc:/help/index.html");
    KTSettings::standard().remove("DVWebsiteURL");
}

// Passes the contents of a feed straight to appcastDidFinishLoading(), with no network. What
// counts is which buttons the notice offers: for a web link the page can be opened, for another
// kind the notice can just be dismissed.
TEST_F(MenuActions, UpdateNoticeOnlyInforms)
{
    menu->appcastDidFinishLoading(KTDict());
    // A feed without any items is no news, and brings up no empty notice.
    EXPECT_TRUE(shownTopLevels<QMessageBox>().isEmpty());
    struct Case {
        const char* link;
        QStringList buttons;
    };
    // The second link points to a local file. Its notice has OK alone, so there is no button that
    // would open the file.
    const Case cases[] = {{"https://maker.example/kelto/2.0", {"Open Web Page", "Later"}},
                          {"file:///tmp/Kelto-2.0.run", {"OK"}}};
    for (const Case& c : cases) {
        KTDict item{{"Title", "Kelto 2.0"}, {"Version", "2.0"}, {"Link", c.link}};
        menu->appcastDidFinishLoading(KTDict{{"Items", QVariant(KTList{QVariant(item)})}});
        const QList<QMessageBox*> boxes = shownTopLevels<QMessageBox>();
        ASSERT_EQ(boxes.size(), 1);
        QStringList texts;
        for (QAbstractButton* b : boxes.first()->buttons())
            texts << b->text();
        // Both lists are sorted, so the order in which the box answers its buttons does not
        // matter.
        texts.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(texts, expected) << c.link;
        // Closed before the next round, which again expects exactly one visible box.
        boxes.first()->close();
        QApplication::processEvents();
    }
    // A feed's fields are outside input: a 5,000,000-character title and a 1,000,000-character
    // version reach the alert cut to a line (the version, being no version, not at all).
    KTDict item{{"Title", QString(5'000'000, 'T')}, {"Version", QString(1'000'000, '9')}, {"Link", "https://maker.example/k"}};
    menu->appcastDidFinishLoading(KTDict{{"Items", QVariant(KTList{QVariant(item)})}});
    const QList<QMessageBox*> boxes = shownTopLevels<QMessageBox>();
    ASSERT_EQ(boxes.size(), 1);
    // Measures the whole text, so one uncut field is enough to fail: the title alone has 5,000,000
    // characters. Searching for "999" also finds a version that was shortened instead of left out.
    EXPECT_LT(boxes.first()->informativeText().size(), 400);
    EXPECT_FALSE(boxes.first()->informativeText().contains("999"));
    boxes.first()->close();
    QApplication::processEvents();
}

// The preferences command opens the one preferences window, again after it was closed.
TEST_F(MenuActions, PreferencesCommandOpensTheSharedWindow)
{
    menu->performAction("Application_Preferences:", nullptr);
    DVPreferencesSystem* prefs = DVPreferencesSystem::existingManager();
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->prefWindow()->isVisible());
    // The settings window keeps its height for its panes: no application menus in it.
    DVMainMenu bar(menu.get());
    bar.installOnEveryWindow();
    // The window was already up when the bar began to watch. Hidden and shown again, it comes up
    // under the bar's eyes, which is the moment other windows get their menus.
    prefs->prefWindow()->hide();
    prefs->prefWindow()->show();
    // menuWidget() is used again because menuBar() would itself make the menu bar whose absence is
    // checked.
    EXPECT_EQ(qobject_cast<QMenuBar*>(prefs->prefWindow()->menuWidget()), nullptr);
    prefs->prefWindow()->close();
    menu->performAction("Application_Preferences:", nullptr);
    // The same object as before: closing the window does not end the manager, and the command does
    // not make a second one.
    EXPECT_EQ(DVPreferencesSystem::existingManager(), prefs);
    EXPECT_TRUE(prefs->prefWindow()->isVisible());
    prefs->prefWindow()->close();
}

// The test makes the window, hands it to the menu and deletes it itself at the end. Menu and
// window each keep the name of the picture, and both have to agree.
TEST_F(MenuActions, AboutWindowShowsTheImageForTheMachine)
{
    auto* about = new AboutBoxWindow;
    menu->setAboutWindow(about);
    struct Case {
        bool coreImage;
        const char* image;
    };
    for (const Case& c : {Case{true, "About Box Leopard"}, Case{false, "About Box Beta"}}) {
        // Answers in place of the real machine, so that both pictures are reached wherever the
        // test runs. The function keeps its own copy of c.
        RNMachineInformation::setProbe([c] { return c.coreImage; });
        menu->performAction("About_Dorvane:", nullptr);
        EXPECT_EQ(menu->aboutImageName(), c.image);
        EXPECT_EQ(about->imageName(), c.image);
        EXPECT_TRUE(about->isVisible());
        ASSERT_NE(menu->aboutWindowImagView(), nullptr);
        // A picture that cannot be loaded gives a null pixmap, so this catches a name with no
        // image behind it.
        EXPECT_FALSE(menu->aboutWindowImagView()->pixmap().isNull()) << c.image;
        about->grab().save(QString("/tmp/kelto-about-%1.png").arg(c.coreImage));
        // Hidden after each round; otherwise isVisible() in the next one, and after the Easter
        // picture, would be true without the window having been brought up.
        about->hide();
    }
    // The probe still answers false from the last round, which would give the Beta picture; this
    // call has to show its own regardless.
    menu->showEasterAboutBox();
    EXPECT_EQ(menu->aboutImageName(), "About Box Easter");
    EXPECT_EQ(about->imageName(), "About Box Easter");
    EXPECT_TRUE(about->isVisible());
    // An empty function takes the probe away, so that later tests see the real machine again.
    RNMachineInformation::setProbe({});
    delete about;
}

#include "MenuActionsTest.moc"

namespace {
// Presses a shortcut in the window as the user would: the window is the active one.
void press(QWidget* window, const QKeySequence& keys)
{
    // Shortcuts are matched against the active window, so the window is made active and the events
    // of that change are run before the key is sent.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    // Takes the first key combination of the sequence. That is enough for shortcuts like Ctrl+S;
    // the second half of a two-step sequence would be dropped.
    const QKeyCombination combination = keys[0];
    QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
    QApplication::processEvents();
}

// Finds an item by its title, for commands the tests do not look up by action, such as "Save As…"
// or "Undo". The first match wins and null means none. The text is compared whole, so a mnemonic &
// in it would prevent a match.
QAction* itemTitled(const DVMainMenu& bar, const QString& title)
{
    for (QMenu* m : bar.menus())
        for (QAction* a : m->actions())
            if (a->text() == title)
                return a;
    return nullptr;
}
}  // namespace

// Ctrl+S writes the package of a changed document and clears its mark, as the close-time Save
// does; an untitled document asks where first.
TEST_F(MenuActions, SaveShortcutWritesThePackage)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("Shop.kelto");
    {
        // Writes the package the test needs on disk. This document is closed and destroyed at the
        // end of the block, before the controller opens the same path.
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        QString error;
        ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    DVMainMenu bar(menu.get());
    // Installed before the document is opened, since a window gets its menus, and with them the
    // Ctrl+S shortcut, when it comes up.
    bar.installOnEveryWindow();
    QString error;
    auto* doc = qobject_cast<MyDocument*>(controller->openDocumentWithContentsOfPath(package, true, &error));
    ASSERT_TRUE(doc) << error.toStdString();
    // Gives the save something to write that can be recognised afterwards: the report is looked
    // for in the reopened package.
    doc->reports().append(KTDict{{"Name", "Stock"}});
    doc->setChanged(true);
    QWidget* window = static_cast<KTDocumentBase*>(doc)->window();
    // Qt shows the mark of a changed window at the place of "[*]"; without it in the title, the
    // modified state would not be visible to the user.
    ASSERT_TRUE(window->windowTitle().endsWith("[*]"));
    ASSERT_TRUE(window->isWindowModified());
    press(window, QKeySequence("Ctrl+S"));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    // A second document reads the package back, so the count tells what is on disk and not what
    // the open document holds in memory.
    MyDocument reopened;
    ASSERT_TRUE(reopened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    EXPECT_EQ(reopened.reports().count(), 1);
    reopened.close();

    // An untitled document: the save panel on its window.
    KTDocumentBase* untitled = controller->openUntitledDocument(true, &error);
    ASSERT_TRUE(untitled);
    // Marks the new document as changed, so that the last check has a mark to see cleared by the
    // save.
    untitled->updateChangeCount(KTDocumentBase::ChangeDone);
    press(untitled->window(), QKeySequence("Ctrl+S"));
    QFileDialog* panel = nullptr;
    for (QFileDialog* d : shownTopLevels<QFileDialog>())
        if (d->objectName() == "KTSavePanel")
            panel = d;
    ASSERT_TRUE(panel);
    // Twenty turns with 5 ms of sleep each give the panel at least 100 ms.
    for (int i = 0; i < 20; ++i) {  // the panel reads its folder first
        QApplication::processEvents();
        QThread::msleep(5);
    }
    // The name of the field inside Qt's own file dialog; a panel of the desktop would have no such
    // child.
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText(dir.filePath("New.kelto"));
    // accept() is protected in QFileDialog, so it is called by name, as the slot it inherits from
    // QDialog.
    QMetaObject::invokeMethod(panel, "accept");
    QApplication::processEvents();
    // The saved document is a folder; looking for Objects inside it proves more than the folder's
    // presence would.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("New.kelto/Objects")));
    EXPECT_FALSE(untitled->isDocumentEdited());
}

// The application's commands work from a window without the menu bar (the welcome window).
TEST_F(MenuActions, ApplicationShortcutsWorkFromTheWelcomeWindow)
{
    DVMainMenu bar(menu.get());
    bar.installOnEveryWindow();
    int quits = 0;
    // Counts in place of ending the application, since Ctrl+Q would otherwise stop the test
    // program itself.
    KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
    // A QWidget and not a QMainWindow: it has no place for a menu bar, so the shortcuts must reach
    // the commands some other way.
    QWidget welcome(nullptr, Qt::Window | Qt::FramelessWindowHint);
    welcome.resize(300, 200);
    welcome.show();
    QApplication::processEvents();

    press(&welcome, QKeySequence("Ctrl+N"));
    EXPECT_EQ(controller->documents().size(), 1);
    // Hidden and not closed, so that the document stays open. It is still in the controller when
    // Ctrl+Q comes, and the empty list at the end shows that Quit closed it.
    for (KTDocumentBase* d : controller->documents())
        d->window()->hide();  // the welcome window stays the only one

    press(&welcome, QKeySequence("Ctrl+O"));
    bool openPanel = false;
    for (QFileDialog* d : shownTopLevels<QFileDialog>())
        openPanel = openPanel || d->objectName() == "KTOpenPanel";
    EXPECT_TRUE(openPanel);
    // The open panel goes first, so that the next shortcut starts from the welcome window with no
    // dialog in the way.
    closeTopLevels();

    press(&welcome, QKeySequence("Ctrl+Q"));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(controller->documents().isEmpty());
    KTDocumentControllerBase::setQuitHandler({});
}

// Closing the window of the last open document brings the welcome window back; the documents
// that Quit closes bring nothing back.
TEST_F(MenuActions, ClosingTheLastDocumentWindowShowsTheWelcomeWindowButQuitDoesNot)
{
    QWidget welcome;
    // Gives the window to bring back. It refers to the local welcome, so the provider has to be
    // taken away again before this function ends.
    DVDocumentWindow::setWelcomeWindowProvider([&] { return &welcome; });
    // Set outright, so the result does not hang on what the settings held before.
    KTSettings::standard().setValue("DVShowWelcomeScreen", true);
    int quits = 0;
    KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
    // A document without contents whose reading and writing succeed at once, so that closing and
    // quitting depend on no file.
    struct PlainDocument : KTDocumentBase {
        bool readFromPath(const QString&, const QString&, QString*) override { return true; }
        bool writeToPath(const QString&, const QString&, SaveOperation, QString*) override { return true; }
    };
    // Uses a DVDocumentWindow where makeCurrent() takes a plain QMainWindow, because bringing back
    // the welcome window is tied to that class.
    auto openDocument = [&] {
        auto* doc = new PlainDocument;
        controller->addDocument(doc);
        auto* window = new DVDocumentWindow;
        doc->addWindow(window);
        window->show();
        return doc;
    };

    KTDocumentBase* first = openDocument();
    KTDocumentBase* second = openDocument();
    first->window()->close();  // the user closes one of two: the other stays
    QApplication::processEvents();
    EXPECT_FALSE(welcome.isVisible());
    second->window()->close();  // the last one
    QApplication::processEvents();
    EXPECT_TRUE(welcome.isVisible());
    // Closing the window was enough to close its document and take it out of the controller.
    EXPECT_TRUE(controller->documents().isEmpty());

    welcome.hide();
    openDocument();
    // This too closes the last document window, just as the user did above. The difference lies in
    // who closes it, and the welcome window has to stay hidden this time.
    KTDocumentControllerBase::quitApplication();
    QApplication::processEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(welcome.isVisible());

    KTDocumentControllerBase::setQuitHandler({});
    KTSettings::standard().remove("DVShowWelcomeScreen");
    DVDocumentWindow::setWelcomeWindowProvider(nullptr);
}

// Items are validated before their menu opens and before their shortcut acts: nothing is
// enabled that would do nothing.
TEST_F(MenuActions, ItemsAreValidatedBeforeMenusOpenAndShortcutsAct)
{
    DVMainMenu bar(menu.get());
    bar.installOnEveryWindow();
    QMenu* file = bar.menus().at(1);
    QMenu* view = bar.menus().at(3);

    // Without a document the document commands stand disabled.
    emit file->aboutToShow();
    // The signal sent above stands for the user opening the File menu: the items are validated at
    // that moment, with no popup on the screen.
    EXPECT_FALSE(bar.itemForAction("Save:")->isEnabled());
    EXPECT_FALSE(itemTitled(bar, "Save As…")->isEnabled());
    EXPECT_FALSE(itemTitled(bar, "Close")->isEnabled());
    EXPECT_TRUE(itemTitled(bar, "New Database")->isEnabled());
    EXPECT_FALSE(bar.itemForAction("Print:")->isEnabled());  // no view that prints
    // An action that has no item in the bar is passed over, as there is nothing that could be
    // enabled.
    for (const QString& action : DVMenu::doNothingActions())
        if (QAction* item = bar.itemForAction(action))
            EXPECT_FALSE(item->isEnabled()) << action.toStdString();

    QString error;
    auto* doc = qobject_cast<MyDocument*>(controller->openUntitledDocument(true, &error));
    ASSERT_TRUE(doc);
    QWidget* window = static_cast<KTDocumentBase*>(doc)->window();
    QApplication::setActiveWindow(window);
    controller->noteDocumentActivated(doc);
    // The document comes with one tab; two more make the three that the cases below need: a first,
    // a middle and a last.
    doc->addNewTab();
    doc->addNewTab();
    KTTabView* tabs = doc->tabView();
    ASSERT_EQ(tabs->numberOfTabViewItems(), 3);
    struct Case {
        int selected;
        bool previous, next;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        tabs->selectTabViewItemAtIndex(c.selected);
        // Selecting a tab does not renew the items by itself as far as this test relies on it;
        // each round opens the menu anew before it looks.
        emit view->aboutToShow();
        EXPECT_EQ(bar.itemForAction("PreviousTab:")->isEnabled(), c.previous) << c.selected;
        EXPECT_EQ(bar.itemForAction("NextTab:")->isEnabled(), c.next) << c.selected;
    }
    emit file->aboutToShow();
    EXPECT_TRUE(bar.itemForAction("Save:")->isEnabled());

    // Before a shortcut acts: Ctrl+PgDown on the last tab stays there, Ctrl+PgUp moves.
    tabs->selectTabViewItemAtIndex(0);
    // The View menu was last opened with the third tab selected, so PreviousTab: is still enabled
    // from then. The tab stays at 0 and the item ends disabled because the shortcut has it
    // validated first.
    press(window, QKeySequence("Ctrl+PgUp"));
    EXPECT_EQ(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 0);
    EXPECT_FALSE(bar.itemForAction("PreviousTab:")->isEnabled());
    // The reverse case: NextTab: was left disabled by the last row, and a disabled action ignores
    // its shortcut. Moving to tab 1 therefore shows that the item was enabled again in time.
    press(window, QKeySequence("Ctrl+PgDown"));
    EXPECT_EQ(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 1);

    // A lone blank tab cannot close.
    doc->closeTab();
    doc->closeTab();
    // The third call for three tabs, and one tab is still there afterwards: the count does not
    // fall to 0.
    doc->closeTab();
    emit view->aboutToShow();
    EXPECT_EQ(tabs->numberOfTabViewItems(), 1);
    EXPECT_FALSE(bar.itemForAction("CloseTab:")->isEnabled());
}

// The Arrange menu's commands reach a design canvas that has the keyboard focus; anywhere else
// they stay disabled and do nothing.
TEST_F(MenuActions, ArrangeCommandsReachTheFocusedDesignCanvas)
{
    QWidget window;
    auto* canvas = new FDCanvas(&window);
    auto* field = new QLineEdit(&window);
    canvas->setFocusPolicy(Qt::StrongFocus);
    window.show();
    // Keyboard focus needs an active window; without this, QApplication::focusWidget() would not
    // answer the widgets focused below.
    QApplication::setActiveWindow(&window);

    // The canvas is in the same window but does not have the focus, so its presence alone must not
    // make the command available.
    field->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(menu->validateUserInterfaceItem("Show_Grid:"));
    menu->performAction("Show_Grid:", nullptr);
    // The grid is on to begin with and has to stay on: the action was performed by name but must
    // not reach the canvas.
    EXPECT_TRUE(canvas->showGrid());

    canvas->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    for (const char* action : {"Send_to_Back:", "Bring_to_Front:", "Align__Left_Edged:", "Show_Grid:"})
        EXPECT_TRUE(menu->validateUserInterfaceItem(action)) << action;
    // Commands the canvas has no answer for keep the application's own (disabled) answer.
    EXPECT_FALSE(menu->validateUserInterfaceItem("Group:"));
    menu->performAction("Show_Grid:", nullptr);
    // The same call as before now turns the grid off, with the focus as the one difference.
    EXPECT_FALSE(canvas->showGrid());
}

// Edit ▸ Undo and Redo reach the steps of the designer whose tab has the focus (or is shown),
// stand enabled exactly while there is a step to take, and their shortcuts act: no shortcut of
// a view competes with them.
TEST_F(MenuActions, UndoAndRedoReachTheDesignersOfTheShownTab)
{
    // Makes both designers known to the tabs, so that switchToTableDesignView() and
    // switchToFormDesignView() below put them there.
    DVTableDesignView::registerWithTabs(&DVTableDesignDocumentHost::forRequest);
    DVFormDesignController::registerWithTabs();
    DVMainMenu bar(menu.get());
    bar.installOnEveryWindow();
    QString error;
    auto* doc = qobject_cast<MyDocument*>(controller->openUntitledDocument(true, &error));
    ASSERT_TRUE(doc) << error.toStdString();
    QWidget* window = static_cast<KTDocumentBase*>(doc)->window();
    QApplication::setActiveWindow(window);
    controller->noteDocumentActivated(doc);
    const KTDict design{{"Name", "Notes"},
                        {"Fields", KTList{KTDict{{"Name", "id"}, {"Type", "Primary Key"}},
                                          KTDict{{"Name", "Title"}, {"Type", "Text"}}}}};
    // The table is made in the database and its design then added to the document's list, since
    // the designer is opened by the name "Notes".
    ASSERT_TRUE(doc->database()->createTableFromDesign(design));
    doc->tables().append(design);
    // Answers the controller of the view in the selected tab, or null when there is no tab or its
    // view is of another class. The designers are reached by casting what it returns.
    auto shown = [doc]() -> QObject* {
        KTTabViewItem* item = doc->tabView()->selectedTabViewItem();
        auto* view = qobject_cast<DVIdentifiedView*>(item ? item->view() : nullptr);
        return view ? view->controller() : nullptr;
    };

    QMenu* edit = bar.menus().at(2);
    QAction* undo = itemTitled(bar, "Undo");
    QAction* redo = itemTitled(bar, "Redo");
    ASSERT_TRUE(undo && redo);
    // Stands for opening the Edit menu, after which the items' state can be read.
    auto validate = [&] { emit edit->aboutToShow(); };

    doc->switchToTableDesignView("Notes");
    auto* designer = dynamic_cast<DVTableDesignView*>(shown());
    ASSERT_TRUE(designer);
    // Runs the events first so that a tab just switched can settle, then activates the window,
    // without which setFocus() would not take effect yet. It answers whether the widget really got
    // the focus.
    auto focusOn = [window](QWidget* widget) {
        QApplication::processEvents();
        QApplication::setActiveWindow(window);
        widget->setFocus();
        QApplication::processEvents();
        return QApplication::focusWidget() == widget;
    };
    ASSERT_TRUE(focusOn(designer->tableView()));
    // Row 0 is the primary key "id" and row 1 the field "Title". The name is read from the schema
    // at each call, so it follows every undo and redo.
    auto title = [designer] { return designer->schema().dictAt(1).string("Name"); };
    validate();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // Value, column and row: the field "Title" becomes "Heading", which makes the one step that
    // the checks below take back and repeat.
    designer->setObjectValue("Heading", "Name", 1);
    validate();
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo");
    undo->trigger();
    EXPECT_EQ(title(), "Title");
    validate();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    press(window, QKeySequence("Ctrl+Shift+Z"));
    EXPECT_EQ(title(), "Heading");
    // Undo was disabled when the menu was last opened. That Ctrl+Z acts all the same shows that
    // the item was validated again after the redo.
    press(window, QKeySequence("Ctrl+Z"));
    EXPECT_EQ(title(), "Title");
    // With the focus outside the tab (the source list), the shown tab's steps are still the ones.
    press(window, QKeySequence("Ctrl+Shift+Z"));
    // The redo just above left a step to undo; without it, the enabled Undo below would have
    // nothing behind it.
    ASSERT_TRUE(focusOn(doc->sourceList()));
    validate();
    EXPECT_TRUE(undo->isEnabled());

    // The form designer: a control moved is taken back by the shortcut and by the menu item.
    KTList controls = KTList::make();
    doc->forms().append(KTDict{{"Name", "Notes form"}, {"Content Table", "Notes"}, {"Controls", controls}});
    doc->switchToFormDesignView("Notes form");
    auto* forms = dynamic_cast<DVFormDesignController*>(shown());
    ASSERT_TRUE(forms);
    FDCanvas* canvas = forms->canvas();
    FDControl* field = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 60, 20)), canvas, false);
    field->setFrameExcludingLabel(QRect(40, 40, 100, 22));
    canvas->addControl(field);
    ASSERT_TRUE(focusOn(canvas));
    // Clears any mark left by the set-up, so that the edited state checked below comes from the
    // drag.
    doc->setChanged(false);
    // Sends an event directly to the control, with one point used as local, window and global
    // position. On release no button counts as held any more, which is how Qt reports it.
    auto mouse = [field](QEvent::Type type, const QPoint& at) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(field, &event);
    };
    const QPoint grip(30, 10);
    // Press, two moves and a release form one drag and have to make one step: a single Ctrl+Z
    // below restores the first frame, not the place after the first move, and leaves nothing more
    // to undo.
    mouse(QEvent::MouseButtonPress, grip);
    mouse(QEvent::MouseMove, grip + QPoint(10, 10));
    mouse(QEvent::MouseMove, grip + QPoint(25, 15));
    mouse(QEvent::MouseButtonRelease, grip + QPoint(25, 15));
    // Taken from the control and not worked out from the drag of 25 and 15; the redo at the end
    // has to restore exactly this frame.
    const QRect moved = field->frameExcludingLabel();
    ASSERT_NE(moved, QRect(40, 40, 100, 22));
    EXPECT_TRUE(doc->isDocumentEdited());
    // The drag must leave the focus on the canvas, since Undo looks for its designer by the focus.
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    press(window, QKeySequence("Ctrl+Z"));
    EXPECT_EQ(field->frameExcludingLabel(), QRect(40, 40, 100, 22));
    validate();
    EXPECT_FALSE(undo->isEnabled());
    ASSERT_TRUE(redo->isEnabled());
    // Goes through the menu item where the undo went through the shortcut, so both ways are
    // covered for the form designer as well.
    redo->trigger();
    EXPECT_EQ(field->frameExcludingLabel(), moved);
}
