/*
 * Tests the window that lists older templates, downloads them and adds their objects to a
 * document, and the list widget that window is built on. The widget is tested alone over fixed
 * rows; the other tests share a fixture joining a document, a service and a templates folder.
 * Tests publish their zips before opening the window, because opening loads the catalogue. A
 * download then runs until requestEnded, and its outcome is read from that signal's flag, the
 * status label, the recorded events and a snapshot of the document.
 */
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "exchange/DVTemplateController.h"
#include "exchange/DVTemplateWindow.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "exchange/tests/TemplateZipWriter.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/testing/KTTestWait.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name) { return KTDict{{"Name", name}}; }

KTDict tableDesign(const QString& name, const QString& fieldName)
{
    return KTDict{{"Name", name}, {"Fields", KTList{KTDict{{"Name", fieldName}, {"Type", "Text"}}}}};
}

// A document window with a table "Clients" and a query "Open", a stand-in service whose older
// templates are zip files the test writes, a templates folder of its own, and alerts and beeps
// recorded instead of shown.
class OlderTemplateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(QDir().mkpath(server.path("older")));
        DVTemplateController::setTemplatesFolderOverride(templates.path());
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        doc->makeWindowControllers();
        ASSERT_TRUE(doc->mainWindow());
        // The table is made in SQL and also entered in the document's own list, so both sides
        // agree before a template is added.
        KTDict clients = tableDesign("Clients", "Name");
        ASSERT_TRUE(doc->database()->createTableFromDesign(clients));
        doc->tables().append(clients);
        doc->queries().append(named("Open"));
        // The additions above are set-up, not edits: the tests rely on isDocumentEdited() being
        // false until a template really arrives.
        doc->setChanged(false);
        // Answers with the first button, or an empty string if the alert has none, so no test
        // blocks on a dialog.
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            events << "alert " + title;
            return buttons.value(0);
        });
        KTEnvironment::setBeepOverride([this] { events << "beep"; });
    }
    void TearDown() override
    {
        // The overrides are set through static calls and two of them capture this fixture, so they
        // have to be gone before it is destroyed.
        KTModalAlert::setResponder({});
        KTEnvironment::setBeepOverride({});
        DVTemplateController::setTemplatesFolderOverride(QString());
        doc->close();
    }
    // The part of the file name before the underscore turns up as the category and the rest as the
    // template: "Home_Kitchen" is listed as "Kitchen" under "Home".
    void publish(const QString& fileName, const QList<std::pair<QByteArray, QByteArray>>& files)
    {
        ASSERT_TRUE(writeZip(server.path("older/" + fileName + ".zip"), files));
    }
    void publishPackage(const QString& fileName, const QByteArray& package, const KTDict& objects)
    {
        publish(fileName, {{package + "/Objects", objectsFile(objects)}, {package + "/MainDatabase", "unused"}});
    }
    DVTemplateController* openWindow()
    {
        DVTemplateController* controller = DVTemplateController::open(doc.get());
        // EXPECT and an explicit return, because ASSERT macros only work in functions returning
        // void. Callers check the pointer themselves.
        EXPECT_TRUE(controller);
        if (!controller)
            return nullptr;
        // The spy is attached after open() returns, so this counts on catalogueLoaded being
        // emitted later, from the event loop. An emission inside open() would be missed and the
        // wait would run out.
        QSignalSpy loaded(controller, &DVTemplateController::catalogueLoaded);
        EXPECT_TRUE(KTTestWait::until([&] { return loaded.count() > 0; }));
        return controller;
    }
    static void click(DVTemplateObjectView* list, int row)
    {
        // A row past the end is clicked two pixels below where it would start, which lies under
        // the last real row and clears the selection.
        const QPoint at = row < list->numberOfRows() ? list->rowRect(row).center()
                                                     : QPoint(5, list->rowRect(row).top() + 2);
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
    }
    // The SQL tables, the design's names and every list's size.
    QStringList documentState()
    {
        QStringList state;
        // Read from SQLite itself as well as from the design below, so a table left behind on one
        // side only still changes the snapshot. The sorting keeps two snapshots comparable.
        DBCursorRef sql = doc->database()->executeQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (int i = 0; sql && i < sql->rowCount(); ++i)
            state << "sql " + sql->rowAtIndex(i).stringAt(0);
        state << "tables " + doc->database()->tablesList().join(",");
        for (const KTList& list : {doc->queries(), doc->forms(), doc->reports(), doc->scripts()})
            state << QString::number(list.count());
        return state;
    }

    // Members are destroyed in reverse order, so the document goes before the templates folder and
    // the server.
    TemplateServiceServer server;
    QTemporaryDir templates;
    std::unique_ptr<MyDocument> doc;
    QStringList events;
};

// A list over fixed rows: arrow keys, clicks and the row geometry.
TEST(TemplateObjectView, KeysClicksAndRowHeight)
{
    // Declared before the list, which is given a pointer to it, and therefore destroyed after it.
    struct Rows : DVTemplateObjectView::DataSource {
        int numberOfRowsInList(DVTemplateObjectView*) override { return 3; }
        QString valueForRow(DVTemplateObjectView*, int row) override { return QString("row %1").arg(row); }
    } rows;
    DVTemplateObjectView list;
    list.resize(100, 200);
    list.setDatasource(&rows);
    list.reloadData();
    EXPECT_EQ(list.height(), 3 * 17);  // a template list takes the height of its rows
    // Nothing has been selected yet: the reload itself picks row 2, the same row on which the
    // window's category list opens.
    EXPECT_EQ(list.selectedRow(), 2);
    QSignalSpy clicked(&list, &DVTemplateObjectView::clicked);
    // A key that cannot move the selection must not send the action either: Up on row 0, Down on
    // row 2, Up with nothing selected, and a letter key.
    const struct {
        int start;
        Qt::Key key;
        int selected;
        int actions;
    } keys[] = {{1, Qt::Key_Up, 0, 1}, {0, Qt::Key_Up, 0, 0}, {-1, Qt::Key_Up, -1, 0},
                {1, Qt::Key_Down, 2, 1}, {2, Qt::Key_Down, 2, 0}, {1, Qt::Key_A, 1, 0}};
    for (const auto& k : keys) {
        list.selectRow(k.start);
        // Cleared after selectRow(), so that only signals caused by the key are counted.
        clicked.clear();
        QTest::keyClick(&list, k.key);
        EXPECT_EQ(list.selectedRow(), k.selected) << k.start << " " << k.key;
        EXPECT_EQ(clicked.count(), k.actions) << k.start << " " << k.key;
    }
    list.selectRow(3);  // one past the last row
    EXPECT_EQ(list.selectedRow(), -1);
    list.setRowHeight(20);
    EXPECT_EQ(list.rowHeight(), 20);
    // Rows are one pixel apart: with height 20, row 0 covers y 0 to 19, y 20 is the gap and row 1
    // starts at 21.
    EXPECT_EQ(list.rowRect(1).top(), 21);
    // Every click sends the action, also one that clears the selection, and the gap between
    // rows belongs to no row.
    clicked.clear();
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(5, 21 + 5));
    EXPECT_EQ(list.selectedRow(), 1);
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(5, 20));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(OlderTemplateWindow, ListsTheCategoriesOfTheService)
{
    publishPackage("Home_Kitchen", "Kitchen.kelto", {});
    publishPackage("Home_Garden", "Garden.kelto", {});
    publishPackage("Business_Invoices", "Invoices.kelto", {});
    DVTemplateController* controller = openWindow();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->parentWidget(), doc->mainWindow());
    DVTemplateObjectView* categories = controller->sourceView();
    DVTemplateObjectView* names = controller->objectView();
    EXPECT_EQ(categories->values(), (QStringList{"All", "Home", "Business", "Education"}));
    // The window opens on "Business".
    EXPECT_EQ(categories->selectedRow(), 2);
    EXPECT_EQ(names->values(), QStringList{"Invoices"});
    // Garden is expected before Kitchen although it was published second. Education has no
    // templates and row 9 lies below the four categories, so both leave the names empty.
    const struct {
        int row;
        QStringList names;
    } clicks[] = {{0, {"Garden", "Kitchen", "Invoices"}}, {3, {}}, {1, {"Garden", "Kitchen"}}, {9, {}}};
    for (const auto& c : clicks) {
        click(categories, c.row);
        EXPECT_EQ(names->values(), c.names) << c.row;
        EXPECT_EQ(names->height(), names->heightToFit()) << c.row;
    }
    EXPECT_EQ(categories->selectedRow(), -1);  // the click below the rows cleared the selection
    // The same document gets the same window.
    EXPECT_EQ(DVTemplateController::open(doc.get()), controller);
}

TEST_F(OlderTemplateWindow, AddsATemplatesObjectsWhollyOrNotAtAll)
{
    const KTDict kitchen{{"Tables", KTList{tableDesign("Pantry", "Item")}},
                         {"Queries", KTList{named("Shopping")}},
                         {"Scripts", KTList{named("Stock")}},
                         {"Users", KTList{named("intruder")}}};
    publishPackage("Home_Kitchen", "Kitchen.kelto", kitchen);
    // The second table cannot be made (an SQL table of that name is there outside the design):
    // the first is taken back.
    publishPackage("Home_Ghost", "Ghost.kelto",
                   {{"Tables", KTList{tableDesign("Larder", "Item"), tableDesign("Ghost", "x")}},
                    {"Queries", KTList{named("Fresh")}}});
    // Collides with the query "Open" that SetUp put into the document.
    publishPackage("Home_Clash", "Clash.kelto", {{"Queries", KTList{named("Open")}}});
    // The backtick is what quotes a table name in SQL, as in the CREATE TABLE below, so a name
    // containing one would end its own quoting.
    publishPackage("Home_Forbidden", "Forbidden.kelto", {{"Tables", KTList{tableDesign("a`b", "x")}}});
    publish("Home_Climb", {{"Climb.kelto/Objects", objectsFile(kitchen)}, {"../escaped", "x"}});
    // Objects lies at the top of the zip instead of inside a .kelto folder, so there is no package
    // to find.
    publish("Home_Loose", {{"Objects", objectsFile(kitchen)}});
    publish("Home_Junk", {{"Junk.kelto/Objects", "not an archive"}});
    // Has to run before the snapshot is taken, so that this table counts as part of the unchanged
    // state.
    doc->database()->executeQuery("CREATE TABLE `Ghost` (`x` TEXT)");
    DVTemplateController* controller = openWindow();
    ASSERT_TRUE(controller);
    // The window opens on Business, which is empty here; Home has to be shown for "Kitchen" to be
    // found in the names list later.
    click(controller->sourceView(), 1);
    const QStringList before = documentState();

    // The first three fail while their objects are being added and raise an alert. The other four
    // end earlier, on the download or the package, and only the status label tells.
    const struct {
        const char* name;
        QStringList events;
        const char* status;  // a part of what the window says
    } cases[] = {
        {"Ghost", {"alert Template not added"}, "was not added"},
        {"Clash", {"beep", "alert Name collision"}, "was not added"},
        {"Forbidden", {"alert Template not added"}, "was not added"},
        {"Climb", {}, "outside its folder"},
        {"Loose", {}, "no Kelto document"},
        {"Junk", {}, "damaged"},
        {"Missing", {}, "could not be downloaded"},
    };
    for (const auto& c : cases) {
        events.clear();
        // A new spy for each case counts that request's end alone. The ASSERT on the wait also
        // protects first(), which needs at least one recorded signal.
        QSignalSpy ended(controller, &DVTemplateController::requestEnded);
        controller->downloadTemplateNamed(c.name, "All Objects");
        ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; })) << c.name;
        EXPECT_FALSE(ended.first().first().toBool()) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_TRUE(controller->statusLabel()->text().contains(c.status))
            << c.name << ": " << controller->statusLabel()->text().toStdString();
        // For "Ghost" this proves the rollback: Larder was made before the second table failed,
        // and would show up here if it had stayed.
        EXPECT_EQ(documentState(), before) << c.name;
        EXPECT_FALSE(doc->isDocumentEdited()) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(templates.filePath("../escaped")));

    // Cancelled before the reply: nothing changes.
    QSignalSpy cancelled(controller, &DVTemplateController::requestEnded);
    controller->downloadTemplateNamed("Kitchen", "All Objects");
    EXPECT_TRUE(controller->cancelButton()->isVisibleTo(controller->window()));
    // Clicked straight after the start, with no wait in between that would let the reply be
    // handled. A cancelled request still has to emit requestEnded.
    controller->cancelButton()->click();
    ASSERT_TRUE(KTTestWait::until([&] { return cancelled.count() > 0; }));
    EXPECT_TRUE(controller->statusLabel()->text().contains("cancelled"));
    EXPECT_EQ(documentState(), before);

    // The good one, chosen and downloaded with the window's own controls.
    events.clear();
    // The row must be chosen first: click() does nothing on a disabled button, and the wait below
    // would then run out.
    controller->objectView()->selectRow(controller->objectView()->values().indexOf("Kitchen"));
    QSignalSpy added(controller, &DVTemplateController::requestEnded);
    controller->downloadButtonItem()->click();
    ASSERT_TRUE(KTTestWait::until([&] { return added.count() > 0; }));
    EXPECT_TRUE(added.first().first().toBool()) << controller->statusLabel()->text().toStdString();
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    // Ghost is missing here because it exists only in SQL, not in the design.
    EXPECT_EQ(doc->database()->tablesList(), (QStringList{"Clients", "Pantry"}));
    // "Open" from SetUp and "Shopping" from the template.
    EXPECT_EQ(doc->queries().count(), 2);
    EXPECT_EQ(doc->scripts().dictAt(0).string("Name"), "Stock");
    EXPECT_TRUE(doc->users().isNull() || doc->users().count() == 0);  // a template brings no users
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(QFileInfo(templates.filePath("Kitchen.kelto/Objects")).isFile());
    // Nothing but the kept package is left in the templates folder.
    EXPECT_EQ(QDir(templates.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Kitchen.kelto"});

    // Without a chosen template there is nothing to download: the button stands disabled, and
    // pressed all the same (Return) it beeps.
    events.clear();
    controller->objectView()->deselectAll();
    EXPECT_FALSE(controller->downloadButtonItem()->isEnabled());
    // Called directly, since click() on the disabled button would not reach it.
    controller->downloadButton();
    EXPECT_EQ(events, QStringList{"beep"});
}

TEST_F(OlderTemplateWindow, DownloadStandsEnabledOnlyWithATemplateChosen)
{
    publishPackage("Home_Kitchen", "Kitchen.kelto", {});
    DVTemplateController* controller = openWindow();
    ASSERT_TRUE(controller);
    QPushButton* download = controller->downloadButtonItem();
    DVTemplateObjectView* names = controller->objectView();
    // A choice of -2 leaves the names list as the category click left it. The last step follows
    // the enabled one, so changing the category alone has to disable the button. Choosing row 0 in
    // the empty Education list selects nothing.
    const struct {
        int category;  // 1 Home (one template), 3 Education (none)
        int choose;    // the template row chosen afterwards, -1 for none
        bool enabled;
    } steps[] = {{3, -1, false}, {3, 0, false}, {1, -1, false}, {1, 0, true}, {3, -2, false}};
    for (const auto& s : steps) {
        click(controller->sourceView(), s.category);
        if (s.choose >= -1)
            names->selectRow(s.choose);
        EXPECT_EQ(download->isEnabled(), s.enabled) << s.category << " " << s.choose;
    }
}

TEST_F(OlderTemplateWindow, WithoutTheServiceNothingCanBeDownloaded)
{
    // Set before the window opens, so that the catalogue request goes to an address expected not
    // to answer.
    KTSettings::standard().setValue("DVWebsiteURL", "http://127.0.0.1:9");
    // openWindow() still waits for catalogueLoaded, so the signal has to come after a failed fetch
    // as well.
    DVTemplateController* controller = openWindow();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->statusLabel()->text(), "The template service could not be reached.");
    EXPECT_TRUE(controller->objectView()->values().isEmpty());
    EXPECT_FALSE(controller->downloadButtonItem()->isEnabled());
}

}  // namespace
