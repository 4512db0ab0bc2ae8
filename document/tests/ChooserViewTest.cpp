// The object chooser tab: rows by kind, locks, buttons without a selection, and the safe rename
// and removal of tables.
#include "core/data/KTDatabase.h"
#include "document/DVChooserView.h"
#include "platform/KTModalAlert.h"
#include "document/MyDocument.h"
#include "document/tests/RecordingDocument.h"
#include "panels/DVInspector.h"
#include "platform/KTEnvironment.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own document with two real tables and a few plain records of the other
// kinds, and counts beeps in `beeps`. The beep and modifier overrides are global, so TearDown has
// to take them off again.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_NE(doc, nullptr);
        // Each table exists in three places: its design, the SQL table itself and a row in
        // `DV_Tables`. The rename and removal tests check that all three change together, so a
        // table set up in fewer places would weaken them.
        for (const char* table : {"Contacts", "Orders"}) {
            KTDatabase* db = doc->database();
            db->createTableDesign(KTDict{{"Name", table},
                                         {"Fields", QVariant(KTList{QVariant(KTDict{{"Name", "id"}, {"Type", "Primary Key"}}),
                                                                    QVariant(KTDict{{"Name", "Title"}, {"Type", "Text"}})})}});
            db->executeQuery(QString("CREATE TABLE %1 (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `Title` TEXT)")
                                 .arg(KTDatabase::quoteIdentifier(table)));
            // Here the table name is a value and can be bound. In the CREATE and INSERT INTO
            // statements around it the name is an identifier, which SQL cannot bind, so those go
            // through quoteIdentifier.
            db->executeQuery("INSERT INTO `DV_Tables` (`tableName`, `columnName`) VALUES (?, 'Title')", {table});
            // One row per table lets the rename test see that the data moved along: the renamed
            // table must still count 1.
            db->executeQuery(QString("INSERT INTO %1 (`Title`) VALUES ('a')").arg(KTDatabase::quoteIdentifier(table)));
        }
        // Members is the one locked record. Recent has no `Locked` key and Hello has it set to
        // false, and both must show no lock.
        doc->queries().append(QVariant(KTDict{{"Name", "Members"}, {"Locked", true}}));
        doc->queries().append(QVariant(KTDict{{"Name", "Recent"}}));
        doc->forms().append(QVariant(KTDict{{"Name", "Card"}}));
        doc->reports().append(QVariant(KTDict{{"Name", "List"}}));
        doc->scripts().append(QVariant(KTDict{{"Name", "Hello"}, {"Locked", false}}));
        // Clears the mark that filling the document may have left, so that a later
        // isDocumentEdited() reflects what the test itself did.
        doc->setChanged(false);
        // The lambda holds `this`, so it must not stay installed after the fixture is destroyed.
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        KTEnvironment::setModifiersOverride({});
        // Closes message boxes left open by a test, so that the next one does not find them.
        // topLevelWidgets() returns a list of its own, which closing a box does not disturb.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
        QApplication::processEvents();
    }
    std::unique_ptr<DVChooserView> chooser(const QString& mode)
    {
        return std::make_unique<DVChooserView>(doc->database(), nullptr, doc.get(), mode);
    }
    // Joins name and lock image per row, so one comparison covers both as well as the order, as in
    // "Members/Small Lock".
    QStringList rows(DVChooserView& c)
    {
        QStringList out;
        for (int i = 0; i < c.numberOfRowsInTableView(); ++i)
            out << c.nameAtRow(i) + "/" + c.lockImageAtRow(i);
        return out;
    }
    // Gives -1 when the query yields no cursor, so a failed query is not mistaken for a table
    // without rows.
    int dvTablesRows(const QString& table)
    {
        DBCursorRef c = doc->database()->executeQuery("SELECT COUNT(*) FROM `DV_Tables` WHERE `tableName` = ?", {table});
        return c ? c->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
    void answerAlert(const QString& button)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == button) {
                        b->click();
                        QApplication::processEvents();
                        return;
                    }
        FAIL() << "no alert with " << button.toStdString();
    }

    // Must outlive the choosers, which get a raw pointer to it. They are locals of the test bodies
    // and so are gone before the fixture's members.
    std::unique_ptr<MyDocument> doc;
    int beeps = 0;
};

}  // namespace

TEST_F(Chooser, RowsFollowTheKind)
{
    struct Case {
        const char* mode;
        QStringList rows;
    };
    const Case cases[] = {
        {"Tables", {"Contacts/nilimg", "Orders/nilimg"}},
        {"Queries", {"Members/Small Lock", "Recent/nilimg"}},
        {"Reports", {"List/nilimg"}},
        {"Scripts", {"Hello/nilimg"}},
        {"Forms", {}},  // forms are never listed here
        {"Other", {}},
    };
    for (const Case& c : cases) {
        auto ch = chooser(c.mode);
        EXPECT_EQ(rows(*ch), c.rows) << c.mode;
        // The Qt model behind the table view has to agree with the controller's own row count.
        EXPECT_EQ(ch->tableView()->model()->rowCount(), c.rows.size()) << c.mode;
        if (QString(c.mode) == "Queries") {
            ch->view()->resize(420, 220);
            ch->view()->grab().save("/tmp/kelto-chooser.png");
        }
    }
    // Without a kind chosen in the source list the chooser lists nothing.
    DVChooserView plain(doc->database(), nullptr, doc.get());
    // The mode argument was left out, which amounts to "Other".
    EXPECT_EQ(plain.myMode(), "Other");
    EXPECT_EQ(plain.numberOfRowsInTableView(), 0);
    EXPECT_EQ(plain.view()->identifier(), "Chooser");
    EXPECT_EQ(plain.view()->controller(), &plain);
}

// A new chooser has no selected row. Tables need one for both buttons, reports and scripts only
// for design, and queries and "Other" beep for neither.
TEST_F(Chooser, DesignAndEditWithoutSelectionBeepWhereTheyNeedARow)
{
    struct Case {
        const char* mode;
        int designBeeps, editBeeps;
    };
    for (const Case& c : {Case{"Tables", 1, 1}, Case{"Reports", 1, 0}, Case{"Scripts", 1, 0}, Case{"Queries", 0, 0},
                          Case{"Other", 0, 0}}) {
        auto ch = chooser(c.mode);
        beeps = 0;
        ch->designButton(nullptr);
        EXPECT_EQ(beeps, c.designBeeps) << c.mode;
        // Both buttons share one counter, so it is reset between them to keep the design beep out
        // of the edit count.
        beeps = 0;
        ch->editButton(nullptr);
        EXPECT_EQ(beeps, c.editBeeps) << c.mode;
    }
}

TEST_F(Chooser, TableRenameFollowsTheNameRuleAndRenamesEverything)
{
    auto ch = chooser("Tables");
    // Refused: empty, outside the name rule, or taken; nothing changes.
    for (const char* bad : {"", "Bad`Name", "x); DROP TABLE `Orders", "Bad'Name", "orders"}) {
        // "orders" is refused although the existing table is "Orders", so names that differ only
        // in case count as taken. The table list and the changed mark are checked after each name,
        // so a failure points at the name that caused it.
        EXPECT_FALSE(ch->setObjectValue(bad, 0)) << bad;
        EXPECT_EQ(doc->database()->tablesList(), QStringList({"Contacts", "Orders"})) << bad;
        EXPECT_FALSE(doc->isDocumentEdited()) << bad;
    }
    // Five names were refused but only four beeped.
    EXPECT_EQ(beeps, 4);  // the empty name is simply ignored
    // Goes through the model's setData with the edit role, the way an edit in the cell arrives,
    // instead of calling setObjectValue directly.
    ASSERT_TRUE(ch->tableView()->model()->setData(ch->tableView()->model()->index(0, 0), "Old Clients", Qt::EditRole));
    EXPECT_EQ(doc->database()->tablesList(), QStringList({"Old Clients", "Orders"}));
    EXPECT_EQ(doc->database()->rowCountForTable("Old Clients"), 1);
    // The old name must be gone as well; a table that does not exist has an empty column list.
    EXPECT_EQ(doc->database()->columnsForTable("Contacts"), QStringList());
    EXPECT_EQ(dvTablesRows("Old Clients"), 1);
    EXPECT_EQ(dvTablesRows("Contacts"), 0);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(ch->nameAtRow(0), "Old Clients");
}

TEST_F(Chooser, RecordRenameMarksTheDocumentChanged)
{
    auto ch = chooser("Scripts");
    EXPECT_FALSE(ch->setObjectValue("", 0));
    EXPECT_FALSE(doc->isDocumentEdited());
    // A record has no SQL table to rename: the new name goes into its `Name` entry and the
    // document is marked changed.
    EXPECT_TRUE(ch->setObjectValue("Greeting", 0));
    EXPECT_EQ(doc->scripts().dictAt(0).string("Name"), "Greeting");
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(Chooser, RemoveAsksOnceThenDropsTheTableWithItsDesign)
{
    auto ch = chooser("Tables");
    ch->tableView()->selectRow(1);
    ASSERT_EQ(ch->selectedName(), "Orders");
    // The responder captures this by reference, so assigning "Delete" later changes the reply
    // without installing a new responder.
    QString answer = "Cancel";
    int asked = 0;
    KTModalAlert::setResponder([&](const QString& title, const QString&, const QStringList&) {
        // Counts only the delete question, so another alert would not be taken for it.
        asked += title == "Confirm Delete" ? 1 : 0;
        return answer;
    });

    ch->removeButton(nullptr);
    EXPECT_EQ(asked, 1) << "a Cancel is not followed by a second question";
    EXPECT_EQ(doc->database()->tablesList(), QStringList({"Contacts", "Orders"}));
    EXPECT_EQ(doc->database()->columnsForTable("Orders"), QStringList({"id", "Title"}));
    EXPECT_FALSE(doc->isDocumentEdited());

    answer = "Delete";
    // Row 1 is Orders again, because the cancelled removal left both tables in place.
    ch->tableView()->selectRow(1);
    ch->removeButton(nullptr);
    // The responder refers to locals of this test and must be removed before they go out of scope.
    KTModalAlert::setResponder({});
    EXPECT_EQ(doc->database()->tablesList(), QStringList({"Contacts"}));
    EXPECT_EQ(doc->database()->columnsForTable("Orders"), QStringList());
    EXPECT_EQ(dvTablesRows("Orders"), 0);
    // Removal may take only the row of the dropped table from `DV_Tables`.
    EXPECT_EQ(dvTablesRows("Contacts"), 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(ch->numberOfRowsInTableView(), 1);
}

// Each button of each kind reaches its document operation with the selected name.
TEST(ChooserButtons, ReachTheirDocumentOperations)
{
    QTemporaryDir dir;
    RecordingDocument doc;
    KTDatabase db(dir.filePath("db"));
    db.setDocument(&doc);
    ASSERT_TRUE(db.open());
    doc.setDatabase(&db);
    // A design without an SQL table is enough for Contacts to be listed and selected, since the
    // document only records the operations.
    db.createTableDesign(KTDict{{"Name", "Contacts"}, {"Fields", QVariant(KTList::make())}});
    doc.queries().append(QVariant(KTDict{{"Name", "Members"}}));
    doc.reports().append(QVariant(KTDict{{"Name", "List"}}));
    doc.scripts().append(QVariant(KTDict{{"Name", "Hello"}}));
    struct Case {
        const char* mode;
        // The calls expected from each action; an empty list means that the action must reach no
        // operation, as with design on a query.
        QStringList add, design, edit, doubleClick, optionDoubleClick;
    };
    // The design button on a report passes no name, while edit passes the selected "List". In each
    // kind a double click matches edit, and one with Option held matches design.
    const Case cases[] = {
        {"Tables", {"switchToTableDesignView"}, {"switchToTableDesignView(Contacts)"}, {"switchToTableEditView(Contacts)"},
         {"switchToTableEditView(Contacts)"}, {"switchToTableDesignView(Contacts)"}},
        {"Queries", {"switchToQueryView"}, {}, {"switchToQueryView(Members)"}, {"switchToQueryView(Members)"}, {}},
        {"Reports", {"switchToReportView"}, {"switchToReportView"}, {"switchToReportView(List)"},
         {"switchToReportView(List)"}, {"switchToReportView"}},
        {"Scripts", {"switchToScriptView"}, {"switchToScriptView(Hello)"}, {"switchToScriptRun(Hello)"},
         {"switchToScriptRun(Hello)"}, {"switchToScriptView(Hello)"}},
    };
    for (const Case& c : cases) {
        DVChooserView ch(&db, nullptr, &doc, c.mode);
        ch.tableView()->selectRow(0);
        // Runs one action with the given modifiers held and returns just the calls it caused. The
        // log is emptied first and the override removed afterwards, so neither old calls nor a
        // held Alt reach the next check.
        auto run = [&](auto action, Qt::KeyboardModifiers held = Qt::NoModifier) {
            KTEnvironment::setModifiersOverride([held] { return held; });
            doc.calls.clear();
            action();
            KTEnvironment::setModifiersOverride({});
            return doc.calls;
        };
        EXPECT_EQ(run([&] { ch.addButton(nullptr); }), c.add) << c.mode;
        EXPECT_EQ(run([&] { ch.designButton(nullptr); }), c.design) << c.mode;
        EXPECT_EQ(run([&] { ch.editButton(nullptr); }), c.edit) << c.mode;
        EXPECT_EQ(run([&] { ch.doubleAction(nullptr); }), c.doubleClick) << c.mode;
        EXPECT_EQ(run([&] { ch.doubleAction(nullptr); }, Qt::AltModifier), c.optionDoubleClick) << c.mode;
    }
    // Closed while its folder still exists: `dir` is declared first and therefore destroyed last.
    db.close();
}

// The selected query, report or script is shown in the Inspector; a table is not, and no
// selection empties it.
TEST_F(Chooser, SelectionFeedsTheInspector)
{
    DVInspector* inspector = DVInspector::sharedInspector();
    // The Inspector is shared by the whole process, so whatever an earlier test left in it is
    // cleared first.
    inspector->selectNothing();
    struct Case {
        const char* mode;
        int row;
        int type;
    };
    // Queries use row 1, so an Inspector that merely took the first record would show Members
    // instead of Recent.
    for (const Case c : {Case{"Queries", 1, 1}, Case{"Reports", 0, 3}, Case{"Scripts", 0, 4}}) {
        auto ch = chooser(c.mode);
        ch->tableView()->selectRow(c.row);
        EXPECT_EQ(inspector->type(), c.type) << c.mode;
        EXPECT_EQ(inspector->object().string("Name"), ch->nameAtRow(c.row)) << c.mode;
        ch->tableView()->clearSelection();
        EXPECT_TRUE(inspector->object().isNull()) << c.mode;
    }
    auto tables = chooser("Tables");
    tables->tableView()->selectRow(0);
    // The loop left the Inspector empty, so a table that fed it would show up here.
    EXPECT_TRUE(inspector->object().isNull());
}
