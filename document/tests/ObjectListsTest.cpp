// Renames and deletes reach the open tabs; deletes ask first and refuse while other tabs are open.
#include "core/data/KTDatabase.h"
#include "core/tests/KTFullDisk.h"
#include "document/MyDocument.h"
#include "platform/KTModalAlert.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/TBTabItemIdentifier.h"

#include <QApplication>
#include <QMessageBox>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

// Stands in as the controller of a tab's view and writes each rename, delete and refresh it is
// told of into one list, in order of arrival. A rename of Items to Goods reads "rename Tables
// Items>Goods", so one string comparison checks the message, the kind and both names.
class Recorder : public QObject, public DVTabItemRename, public DVTabItemDelete, public DVTabRefresh {
public:
    QStringList heard;
    void itemDidRename(const QString& kind, const QString& o, const QString& n) override { heard << "rename " + kind + " " + o + ">" + n; }
    void itemDidDelete(const QString& kind, const QString& name) override { heard << "delete " + kind + " " + name; }
    void refresh() override { heard << "refresh"; }
};

// The recorders and identifiers run parallel to the types passed in: index 1 of either belongs to
// the second type. The document is given the address of the tabView member, so a test calls
// setTabView(nullptr) before this struct goes out of scope; it is declared after the document and
// so is destroyed first.
struct Tabs {
    KTTabView tabView;
    QList<Recorder*> recorders;
    QList<TBTabItemIdentifier*> identifiers;
    // One tab per type; each view's controller records what it hears.
    Tabs(MyDocument& doc, const QStringList& types)
    {
        for (const QString& type : types) {
            auto* recorder = new Recorder;
            recorders << recorder;
            auto* view = new DVIdentifiedView;
            view->setIdentifier(type);
            view->setController(recorder);
            // Qt parent ownership ties the recorder's life to its view, so the pointers kept in
            // recorders are good only while the views exist.
            recorder->setParent(view);
            auto* identifier = new TBTabItemIdentifier;
            identifier->setType(type);
            identifiers << identifier;
            auto* item = new KTTabViewItem(identifier);
            item->setView(view);
            tabView.addTabViewItem(item);
        }
        doc.setTabView(&tabView);
    }
};

// Gives the tests one table, two queries, one user and no form. The document comes back unedited,
// which the cancelled delete below relies on, and the caller closes it.
std::unique_ptr<MyDocument> documentWithObjects()
{
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    doc->database()->createTableDesign(KTDict{{"Name", "Items"}});
    // The design record and the SQL table are made in separate steps; the delete and rename tests
    // check both halves.
    doc->database()->executeQuery("CREATE TABLE `Items` (`id` INTEGER PRIMARY KEY AUTOINCREMENT)");
    for (const char* q : {"Cheap", "Dear"})
        doc->queries().append(KTDict{{"Name", q}});
    doc->users().append(KTDict{{"Name", "Ann"}});
    return doc;
}

// Answers each question with the given button and collects its text. The responder keeps the
// pointer to the caller's list, so the caller has to uninstall it before that list is destroyed.
QStringList answer(const QString& button, QStringList* asked)
{
    KTModalAlert::setResponder([button, asked](const QString&, const QString& message, const QStringList& buttons) {
        asked->append(message);
        EXPECT_EQ(buttons, (QStringList{"Delete", "Cancel"}));
        return button;
    });
    return {};
}

}  // namespace

TEST(MyDocumentObjects, RenamesSkipTheSenderAndDeletesReachEveryTab)
{
    auto doc = documentWithObjects();
    Tabs tabs(*doc, {"Overview", "Table Design", "Table Edit"});
    // The last argument is the sender: the second tab made the change itself and must not hear of
    // it again. The delete below has no sender argument, so it reaches that tab too.
    doc->itemDidRename("Tables", "Items", "Goods", tabs.recorders[1]);
    EXPECT_EQ(tabs.recorders[0]->heard, QStringList{"rename Tables Items>Goods"});
    EXPECT_TRUE(tabs.recorders[1]->heard.isEmpty());
    doc->itemDidDelete("Table", "Items");
    for (Recorder* r : tabs.recorders)
        EXPECT_TRUE(r->heard.contains("delete Table Items"));
    doc->setTabView(nullptr);
    doc->close();
}

TEST(MyDocumentObjects, DeletesAskAndChangeOnlyWhenConfirmed)
{
    auto doc = documentWithObjects();
    Tabs tabs(*doc, {"Overview"});
    QStringList asked;
    answer("Cancel", &asked);
    EXPECT_FALSE(doc->removeQueryNamed("Cheap"));
    EXPECT_EQ(doc->queries().count(), 2);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(asked.value(0), "Are you sure you want to delete the 'Cheap' query? Deleting this query may break other "
                              "objects referencing it (e.g. a script).");

    answer("Delete", &asked);
    EXPECT_TRUE(doc->removeQueryNamed("Cheap"));
    EXPECT_EQ(doc->queries().count(), 1);
    EXPECT_TRUE(tabs.recorders[0]->heard.contains("delete Query Cheap"));
    EXPECT_TRUE(tabs.recorders[0]->heard.contains("refresh"));
    EXPECT_TRUE(doc->isDocumentEdited());

    // Starts at the opposite of the expected result: if the lookup by name found no such method,
    // the value would stay false and the check would fail.
    bool removed = false;
    QMetaObject::invokeMethod(doc.get(), "removeTableNamed", Q_RETURN_ARG(bool, removed), Q_ARG(QString, "Items"));
    EXPECT_TRUE(removed);
    EXPECT_TRUE(doc->tables().isEmpty());
    EXPECT_TRUE(doc->database()->columnsForTable("Items").isEmpty());

    // Nothing of that name: NO, and no question.
    asked.clear();
    // The set-up adds no form, so there is nothing to confirm. The list was cleared just before,
    // so a text in it could only come from this call.
    EXPECT_FALSE(doc->removeFormNamed("Nope"));
    EXPECT_TRUE(asked.isEmpty());
    // Users go without a question.
    EXPECT_TRUE(doc->removeUserNamed("Ann"));
    EXPECT_TRUE(asked.isEmpty());
    KTModalAlert::setResponder({});
    doc->setTabView(nullptr);
    doc->close();
}

// A DROP the database refuses (here: a statement of the connection still reading the table)
// leaves the table whole: its design stays, and the person is told why.
TEST(MyDocumentObjects, ATableTheDatabaseCannotDropStaysWithItsDesign)
{
    auto doc = documentWithObjects();
    Tabs tabs(*doc, {"Overview"});
    doc->database()->executeQuery("INSERT INTO Items DEFAULT VALUES");
    // A statement that has stepped to a row and is not yet reset or finalized keeps its read of
    // the table open, and SQLite then refuses the DROP. The row inserted above is needed: on an
    // empty table the step would return SQLITE_DONE and hold nothing.
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(doc->database()->handle(), "SELECT id FROM Items", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    QStringList said;
    // Takes the first button each time, which is "Delete" for the question, and so also records
    // the failure message that follows it.
    KTModalAlert::setResponder([&said](const QString& title, const QString& message, const QStringList& buttons) {
        said << title + ": " + message;
        return buttons.first();
    });
    bool removed = true;
    QMetaObject::invokeMethod(doc.get(), "removeTableNamed", Q_RETURN_ARG(bool, removed), Q_ARG(QString, "Items"));
    // Finalized only after the delete was tried, since the refusal depends on it, and before the
    // document closes its connection.
    sqlite3_finalize(reading);
    KTModalAlert::setResponder({});
    EXPECT_FALSE(removed);
    EXPECT_EQ(doc->tables().count(), 1);
    EXPECT_FALSE(doc->database()->columnsForTable("Items").isEmpty());
    ASSERT_EQ(said.size(), 2);  // the question, then why it failed
    EXPECT_TRUE(said[1].startsWith("The table could not be deleted.")) << said[1].toStdString();
    doc->setTabView(nullptr);
    doc->close();
}

// A rename of a table whose stored table the disk will not show is refused: the design is not
// renamed away from the SQL table that holds its rows (which would then pass for a table without
// any), and the person is told why, as a failed read. Read again, the rename goes through.
TEST(MyDocumentObjects, ATableRenameThatCannotReadTheStoredTableRenamesNothing)
{
    KTFullDisk disk;
    auto doc = documentWithObjects();
    Tabs tabs(*doc, {"Overview"});
    doc->database()->executeQuery("INSERT INTO Items DEFAULT VALUES");
    const KTDict items = doc->tables().dictAt(0);
    QString why;
    // Without this, SQLite could answer from its page cache and the rename would never meet the
    // failing disk.
    doc->database()->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
    disk.setUnreadable(true);
    const bool renamed = doc->renameObject("Tables", items, "Goods", nullptr, &why);
    // Made readable again before the checks, which query the same database.
    disk.setUnreadable(false);
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(why.contains("could not be read: the disk answered with an error")) << why.toStdString();
    EXPECT_EQ(doc->database()->tablesList(), QStringList{"Items"});
    EXPECT_EQ(doc->database()->columnsForTable("Items"), QStringList{"id"});
    EXPECT_TRUE(tabs.recorders[0]->heard.isEmpty());

    ASSERT_TRUE(doc->renameObject("Tables", items, "Goods", nullptr, &why)) << why.toStdString();
    EXPECT_EQ(doc->database()->tablesList(), QStringList{"Goods"});
    // The count of 1 shows that the row inserted under the old name came along with the rename.
    const DBCursorRef rows = doc->database()->executeQuery("SELECT COUNT(*) FROM Goods");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowAtIndex(0).stringAt(0), "1");
    doc->setTabView(nullptr);
    doc->close();
}

// The identifier passed is the object's own tab, at index 1. That tab, the overview and a blank
// tab do not stand in the way; in the third case "Table Edit" is one tab too many and the check
// refuses.
TEST(MyDocumentObjects, CloseCheckRefusesWhileOtherObjectTabsAreOpen)
{
    struct Case {
        QStringList types;
        bool allowed;
    };
    const Case cases[] = {
        {{"Overview", "Form Design"}, true},
        {{"Overview", "Form Design", "Blank"}, true},
        {{"Overview", "Form Design", "Table Edit"}, false},
    };
    for (const Case& c : cases) {
        auto doc = documentWithObjects();
        Tabs tabs(*doc, c.types);
        EXPECT_EQ(doc->runCloseCheck(tabs.identifiers[1], "form"), c.allowed) << c.types.join(",").toStdString();
        // With no tab to name, the check passes even in the third case, where "Table Edit" is
        // open.
        EXPECT_TRUE(doc->runCloseCheck(nullptr, "form"));  // the object has no tab of its own
        doc->setTabView(nullptr);
        doc->close();
    }
}

TEST(MyDocumentObjects, KindsLoginAndSecurityLevel)
{
    auto doc = documentWithObjects();
    EXPECT_TRUE(doc->sourceListArrayForItemTypeName("Queries").isSame(doc->queries()));
    EXPECT_FALSE(doc->levelSet());
    // Setting level 1 turns levelSet from false to true, and at that level the document no longer
    // allows queries to be added.
    doc->setSecurityLevel(1);
    EXPECT_TRUE(doc->levelSet());
    EXPECT_FALSE(doc->allowsAddingQueries());
    doc->close();
}
