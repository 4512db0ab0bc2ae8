// The login's rights hold on every path that reads or writes a table or changes the document's
// objects, whichever window or feature it comes from: a login refused one right over the sample's
// table "Contacts" (or the right to create anything) takes each path in turn. A path the right
// covers is refused (the document says "Not Allowed", or the path answers that it failed) and
// leaves the database and the object lists exactly as they were; the paths the right does not
// cover still work. A write that finds its row (an UPDATE, a DELETE, a value set by id) reads the
// table, and so needs its Read right as well; adding a row does not.
#include "app/tests/KTJourney.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTTableGate.h"
#include "core/util/NSArray_ItemGetting.h"
#include "document/DVChooserView.h"
#include "exchange/DVCSVImporterExporter.h"
#include "exchange/DVExportController.h"
#include "exchange/DVReportImporterExporter.h"
#include "exchange/KTTemplateMerge.h"
#include "exchange/KTTemplatePanel.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/KTKeyedArchive.h"
#include "queries/DVSearchMenuWorker.h"
#include "queries/DVSQLRunner.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "scripting/runner/KTScriptDocument.h"
#include "security/DVLogin.h"

#include <QBuffer>
#include <QTableView>
#include <QCryptographicHash>
#include <sqlite3.h>

namespace {

using R = KTDocumentRights::Right;

// What the login is refused, over "Contacts" (Create: over every kind).
enum class Refused { Read, Write, Create, Delete, Design };

// The text goes into the failure trace and also becomes the suffix of each test instance's name,
// so every value needs its own string of letters and digits only. The empty string after the
// switch is reached only by a value that has no enumerator.
const char* nameOf(Refused r)
{
    switch (r) {
    case Refused::Read: return "Read";
    case Refused::Write: return "Write";
    case Refused::Create: return "Create";
    case Refused::Delete: return "Delete";
    case Refused::Design: return "Design";
    }
    return "";
}

// A user with every section open and every switch of the sample's objects on, but for the one
// refused right.
KTDict restrictedUser(Refused refused)
{
    // Creating is switched per section, not per object. The Create refusal therefore closes all
    // six sections and leaves every object switch below on.
    const bool sections = refused != Refused::Create;
    KTDict classDefaults = KTDict::make();
    for (const char* section : {"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"})
        classDefaults.set(QString::fromLatin1(section), sections);
    // Admin stays false for all five refusals. The two administrator paths at the end of the test
    // list every refusal because of it.
    KTDict permissions{{"Admin", false}};
    // The names have to match the objects in the document exactly, since they become part of the
    // permission keys. "Contact Count" is the report that freshDocument adds.
    const struct {
        const char* kind;
        const char* name;
    } objects[] = {{"Table", "Contacts"},     {"Table", "Orders"},        {"Query", "Members"},
                   {"Form", "Contact Card"},  {"Report", "Contact List"}, {"Report", "Contact Count"},
                   {"Script", "Count Orders"}};
    // Seven objects times five rights give 35 keys, such as "Form/Contact Card/data/Read", all set
    // to true before one is taken away.
    for (const auto& o : objects)
        for (const char* right : {"data/Read", "data/Write", "design/Read", "design/Write", "design/Delete"})
            permissions.set(QStringLiteral("%1/%2/%3").arg(o.kind, o.name, right), true);
    // Stays null for Create, whose refusal was already made through the sections.
    const char* off = nullptr;
    switch (refused) {
    case Refused::Read: off = "Table/Contacts/data/Read"; break;
    case Refused::Write: off = "Table/Contacts/data/Write"; break;
    case Refused::Delete: off = "Table/Contacts/design/Delete"; break;
    case Refused::Design: off = "Table/Contacts/design/Read"; break;
    case Refused::Create: break;
    }
    // Must follow the loop above: it overwrites the true that the loop stored under the same key.
    if (off)
        permissions.set(QString::fromLatin1(off), false);
    // Design is the one refusal that turns off two keys. "design/Delete" stays on, so the removal
    // paths must still work for this login.
    if (refused == Refused::Design)
        permissions.set(QStringLiteral("Table/Contacts/design/Write"), false);  // renaming is design too
    return KTDict{{"Name", "Clerk"}, {"Password", ""}, {"ClassDefaultPermissions", classDefaults},
                  {"Permissions", permissions}};
}

// Each refusal is one run of the fixture, and within a run the document is replaced whenever a
// path has altered it.
class RightsEveryPath : public Journey, public ::testing::WithParamInterface<Refused> {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // The alert offers its button titles, and "Delete" is chosen where it exists, otherwise
        // the first button. With no buttons at all, value(0) gives an empty string instead of
        // reading past the list.
        KTModalAlert::setResponder([](const QString&, const QString&, const QStringList& buttons) {
            // Every question is answered yes: only the login's rights may stop a path.
            return buttons.contains(QStringLiteral("Delete")) ? QStringLiteral("Delete") : buttons.value(0);
        });
        freshDocument();
    }

    // A new copy of the sample, logged in as the restricted user.
    void freshDocument()
    {
        // Skipped on the first call, when no document is open yet. Later the change count is
        // cleared before closing, so that what the last path changed does not count as unsaved
        // work.
        if (doc) {
            closeRefusals();
            doc->updateChangeCount(KTDocumentBase::ChangeCleared);
            doc->close();
            settle();
        }
        // The counter gives each copy its own file name, Sample1.kelto and then Sample2.kelto, so
        // a copy never starts from a file that an earlier path has written to.
        doc = openSample(QStringLiteral("Sample%1.kelto").arg(++copies));
        ASSERT_NE(doc, nullptr);
        // A report over no table whose formula reads the table.
        ASSERT_TRUE(doc->addObject("Reports", KTDict{{"Name", "Contact Count"}, {"Attributed String", "Contacts: @@Contacts.:count@@"}}));
        // The login comes after the report has been added. The other way round, the Create refusal
        // would stop the setup itself.
        KTDict user = restrictedUser(GetParam());
        doc->users().append(user);
        doc->login(std::make_shared<DVLogin>(user));
        settle();
    }
    void TearDown() override
    {
        closeRefusals();
        Journey::TearDown();
    }

    // The rows of every table and the archive of every object list: what no refused path may
    // change.
    QByteArray snapshot() const
    {
        // One hash takes in rows and objects together, so a path that is refused but leaves half
        // of its work behind shows up as a different value.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        KTDatabase* db = doc->database();
        // Held until the function returns, so that these reads are not judged by the login's
        // rights. Otherwise the run that refuses Read could not see the rows of "Contacts", and a
        // change to them would go unnoticed.
        KTTableGate::Trusted look;
        // The tables are taken in name order, and the rows below by their first column, so that
        // two snapshots of the same data feed the hash in the same sequence.
        const DBCursorRef tables =
            db->executeQuery("SELECT name FROM main.sqlite_schema WHERE type = 'table' ORDER BY name");
        for (int t = 0; tables && t < tables->rowCount(); ++t) {
            const QString table = tables->rowAtIndex(t).stringAt(0);
            hash.addData(table.toUtf8());
            const DBCursorRef rows = db->executeQuery(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(DBDatabase::qualifiedName(table)));
            // The \x1f after each value marks where it ends. Without it the neighbouring values
            // "ab" and "c" would hash the same as "a" and "bc".
            for (int r = 0; rows && r < rows->rowCount(); ++r)
                for (int c = 0; c < rows->columnCount(); ++c)
                    hash.addData(rows->rowAtIndex(r).stringAt(c).toUtf8() + '\x1f');
        }
        // The object lists are read from the document's memory, not from the database, so a list
        // altered without being saved also changes the hash.
        for (const KTList& list : {doc->tables(), doc->queries(), doc->forms(), doc->reports(), doc->scripts()})
            hash.addData(KTKeyedArchive::archiveRootObject(QVariant(list), QStringLiteral("list")));
        hash.addData(KTKeyedArchive::archiveRootObject(QVariant(doc->relationships()), QStringLiteral("r")));
        return hash.result();
    }

    // "Not Allowed" messages shown since the last call (closed).
    static int closeRefusals()
    {
        // Only visible alerts count, so one that was closed but not yet destroyed is not counted a
        // second time. Deferred deletions are delivered after the loop, when no widget pointer
        // from the list is used any more.
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("RightRefusedAlert") && w->isVisible()) {
                ++shown;
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    bool hasTab(const QString& name, const QString& type) const
    {
        // A document without a tab manager has no tabs, so the answer is false rather than a call
        // through null.
        return doc->tabManager() && doc->tabManager()->itemWithName(name, type);
    }

    std::unique_ptr<KTJavascriptRunController> bridge()
    {
        // The script source is empty because the paths call the kn functions directly. Each call
        // makes a new controller, which lives until the end of the calling expression.
        return std::make_unique<KTJavascriptRunController>(QString(), KTScriptDocuments::of(doc));
    }

    // Replaced by freshDocument. The paths reach it through the fixture, so they use the current
    // document although they are built only once.
    MyDocument* doc = nullptr;
    int copies = 0;
};

}  // namespace

TEST_P(RightsEveryPath, EachPathIsRefusedWhereTheRightIsMissingAndChangesNothing)
{
    const Refused refused = GetParam();
    // Null until the loop below sets it. The helpers and paths capture the variable by reference,
    // so each sees the database of the document that is open when it runs.
    KTDatabase* db = nullptr;
    struct Path {
        const char* what;
        QList<Refused> refusedBy;       // the refusals that stop it
        std::function<bool()> run;      // true when the path did its work
        bool saysItself = false;        // it answers its caller with the refusal (no message)
    };
    // Success is asked of the database straight after the statement. Another query in between
    // would replace the answer.
    auto sqlOk = [&db](const QString& sql) {
        db->executeQuery(sql);
        return db->lastSucceeded();
    };
    auto otherConnection = [&db](const char* sql) {
        // A connection of its own, as the grid's read-aside loader, the search thread and the
        // exports open.
        sqlite3* handle = nullptr;
        if (DBDatabase::openConnection(db->path(), SQLITE_OPEN_READWRITE, &handle) != SQLITE_OK)
            return false;
        sqlite3_stmt* stmt = nullptr;
        // The statement may fail when it is prepared or at its first step. One step is enough: a
        // SELECT yields its first row there and an INSERT runs to its end. If preparing failed,
        // stmt is null and finalizing it does nothing.
        const bool ok = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) != SQLITE_ERROR;
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        return ok;
    };
    // Each path reports whether its effect can be seen. The refusals listed beside it decide what
    // is expected: "a script sets a value" lists Write and Read, so it must fail in those two runs
    // and succeed in the other three.
    const QList<Path> paths = {
        // Reading.
        {"the grid opens the table", {Refused::Read}, [&] {
             doc->switchToTableEditView("Contacts");
             return hasTab("Contacts", "Table Edit");
         }},
        {"the query over the table", {Refused::Read}, [&] {
             // The query is recognised by the tab of its table: "Members" opens "Contacts" as a
             // Table Edit tab, not a tab under its own name.
             doc->switchToQueryView("Members");
             return hasTab("Contacts", "Table Edit");
         }},
        {"the form over the table", {Refused::Read}, [&] {
             doc->switchToFormDataView("Contact Card");
             return hasTab("Contact Card", "Form Data");
         }},
        {"the report over the table", {Refused::Read}, [&] {
             doc->switchToReportView("Contact List");
             return hasTab("Contact List", "Report");
         }},
        {"a SELECT on the document's connection", {Refused::Read}, [&] { return sqlOk("SELECT Email FROM Contacts"); }},
        {"a count on the document's connection", {Refused::Read}, [&] { return sqlOk("SELECT COUNT(*) FROM Contacts"); }},
        {"a view read through another connection", {Refused::Read}, [&] {
             return otherConnection("SELECT Email FROM Contacts");
         }},
        {"the export sheet lists the table", {Refused::Read}, [&] {
             DVExportController sheet(doc, doc->window());
             sheet.switchToTables();
             return sheet.objectNames().contains("Contacts");
         }},
        {"the export sheet lists the report over the table", {Refused::Read}, [&] {
             DVExportController sheet(doc, doc->window());
             sheet.switchToReports();
             return sheet.objectNames().contains("Contact List");
         }},
        {"the report writer, over the table", {Refused::Read}, [&] {
             // A successful answer with nothing written does not count as an export, hence the
             // second condition.
             QBuffer out;
             out.open(QIODevice::WriteOnly);
             return DVReportImporterExporter::exportReport("Contact List", doc, DVReportImporterExporter::Format::PlainText, &out)
                 && !out.data().isEmpty();
         }},
        {"the report writer, a formula that reads the table (off the window's thread)", {Refused::Read}, [&] {
             // This report names no table of its own. The refusal can only arise when its formula
             // counts the rows of "Contacts".
             QBuffer out;
             out.open(QIODevice::WriteOnly);
             return DVReportImporterExporter::exportReport("Contact Count", doc, DVReportImporterExporter::Format::PlainText,
                                                           &out, nullptr, [](float) { return true; })
                 && !out.data().isEmpty();
         }},
        {"the CSV writer", {Refused::Read}, [&] {
             // Looks for the start of a stored address, so a file that holds nothing but column
             // headings would not pass as a read.
             QBuffer out;
             out.open(QIODevice::WriteOnly);
             return DVCSVImporterExporter::exportTable("Contacts", db, QLatin1Char(','), &out).ok()
                 && out.data().contains("ada@");
         }},
        {"the quick search finds the table by a value", {Refused::Read}, [&] {
             // "Ada" is a value in the rows and not part of the table's name, so the table can be
             // found only by reading its data.
             KTDict results = DVSearchMenuWorker::makeResults();
             DVSearchMenuWorker::searchString("Ada", doc, results);
             return DVSearchMenuWorker::rankedList(results, "Tables").contains("Contacts");
         }},
        {"a script reads a value", {Refused::Read}, [&] {
             return !KTScriptIsNull(bridge()->knDataValue("Contacts", "Email", "1"));
         }},
        // Writing rows.
        {"a script adds a row", {Refused::Write}, [&] {
             // The look starts after the bridge call, so the script's write is still held to the
             // login's rights and only the check is exempt. The sample has four contacts: "5"
             // means the row was added, "4" that it was not.
             bridge()->knAddRowAtEnd("Contacts");
             KTTableGate::Trusted look;
             return db->executeQuery("SELECT COUNT(*) FROM Contacts")->rowAtIndex(0).stringAt(0) == "5";
         }},
        {"a script sets a value", {Refused::Write, Refused::Read}, [&] {
             bridge()->knSetDataValue("Contacts", "Name", "1", "Changed");
             KTTableGate::Trusted look;
             return db->executeQuery("SELECT Name FROM Contacts WHERE id = 1")->rowAtIndex(0).stringAt(0) == "Changed";
         }, true},
        {"a script removes a row", {Refused::Write, Refused::Read}, [&] {
             // Counts row 2 by its id, which gives "0" once it is gone and "1" while it remains.
             bridge()->knRemoveRowWithID("Contacts", "2");
             KTTableGate::Trusted look;
             return db->executeQuery("SELECT COUNT(*) FROM Contacts WHERE id = 2")->rowAtIndex(0).stringAt(0) == "0";
         }},
        {"an UPDATE on the document's connection", {Refused::Write, Refused::Read}, [&] {
             return sqlOk("UPDATE Contacts SET Name = 'x' WHERE id = 3");
         }},
        {"an INSERT through another connection", {Refused::Write}, [&] {
             return otherConnection("INSERT INTO Contacts (Name) VALUES ('x')");
         }},
        {"a validated write of one value", {Refused::Write, Refused::Read}, [&] {
             // The answer is negated: a result that tests false means the value was written.
             return !db->insertNativeValue(QStringLiteral("Changed"), "Contacts", "Name", "4");
         }, true},
        // Creating.
        {"a new table in SQL", {Refused::Create}, [&] { return sqlOk("CREATE TABLE Extra (id INTEGER PRIMARY KEY)"); }},
        {"a new table design", {Refused::Create}, [&] {
             return doc->addObject("Tables", KTDict{{"Name", "Extra"}, {"Fields", KTList::make()}});
         }},
        {"a new query", {Refused::Create}, [&] {
             // Built over "Orders", whose switches are all on, so that the right to create alone
             // decides. Over "Contacts" another refusal could stop it too.
             return doc->addObject("Queries", KTDict{{"Name", "New Query"}, {"Table Name", "Orders"}});
         }},
        {"a form generated for a table", {Refused::Create}, [&] {
             return FDFormGenerator::generateForm(doc, "Orders");
         }},
        {"a template's objects", {Refused::Create}, [&] {
             // The archive holds two kinds of object. If only one were held back, the snapshot
             // would differ even though the merge reported failure.
             const KTDict archive{{"Tables", KTList{QVariant(KTDict{{"Name", "Stock"},
                                                                    {"Fields", KTList{QVariant(KTDict{{"Name", "id"}, {"Type", "Primary Key"}})}}})}},
                                  {"Scripts", KTList{QVariant(KTDict{{"Name", "Hello"}, {"Code String", "1;"}})}}};
             return KTTemplateMerge::merge(archive, doc);
         }},
        {"a list changed behind the document's back", {Refused::Create}, [&] {
             // Appends to the live list without going through addObject. setChanged has to follow,
             // because it is the document's chance to notice the new item and take it out again.
             doc->queries().append(QVariant(KTDict{{"Name", "Sneaked"}, {"Table Name", "Orders"}}));
             doc->setChanged(true);
             return !NSArray_ItemGetting::objectWithName(doc->queries(), "Sneaked").isNull();
         }},
        // Deleting.
        {"the document removes the table", {Refused::Delete}, [&] { return static_cast<KTDocumentServices*>(doc)->removeTableNamed("Contacts"); }},
        {"the chooser removes the table", {Refused::Delete}, [&] {
             // The row is looked up by name, as its position is not assumed. "Contacts" must be
             // listed even for a login that may not read it, since only the Delete refusal stops
             // this path. The question that removing asks is answered by the responder from SetUp.
             DVChooserView chooser(db, doc->window(), doc, "Tables");
             for (int row = 0; row < chooser.numberOfRowsInTableView(); ++row)
                 if (chooser.nameAtRow(row) == "Contacts")
                     chooser.tableView()->selectRow(row);
             chooser.removeButton(nullptr);
             return !db->tablesList().contains("Contacts");
         }},
        {"a DROP TABLE on the document's connection", {Refused::Delete}, [&] { return sqlOk("DROP TABLE Contacts"); }},
        // The design.
        {"the table designer", {Refused::Design}, [&] {
             doc->switchToTableDesignView("Contacts");
             return hasTab("Contacts", "Table Design");
         }},
        {"the chooser renames the table", {Refused::Design}, [&] {
             DVChooserView chooser(db, doc->window(), doc, "Tables");
             // Stays -1 if the table is not listed, so the rename is then asked for on no row.
             int row = -1;
             for (int r = 0; r < chooser.numberOfRowsInTableView(); ++r)
                 if (chooser.nameAtRow(r) == "Contacts")
                     row = r;
             return chooser.setObjectValue("People", row) && db->tablesList().contains("People");
         }},
        {"an ALTER TABLE on the document's connection", {Refused::Design}, [&] {
             return sqlOk("ALTER TABLE Contacts ADD COLUMN Extra TEXT");
         }},
        {"a relationship line drawn in the diagram", {Refused::Design}, [&] {
             // Edits a deep copy. Changing the document's own dictionary would alter the snapshot
             // before commitRelationships had decided anything.
             KTDict changed = doc->relationships().deepCopy();
             KTList lines = KTList::make();
             lines.append(QVariant(KTDict{{"Start Table", "Orders"}, {"Start Field", "Item"}, {"End Table", "Contacts"}}));
             changed.set("Lines", QVariant(lines));
             return doc->commitRelationships(changed);
         }},
        // An administrator's, whatever else the login may.
        {"uploading designs to the template service", {Refused::Read, Refused::Write, Refused::Create, Refused::Delete, Refused::Design}, [&] {
             // The panel is shared by all documents, so what it shows is noted first and it is
             // then hidden, to keep it from staying open into the next path.
             KTTemplatePanel::sharedPanel()->uploadButton(doc);
             const bool shown = KTTemplatePanel::sharedPanel()->selectionPanel() != nullptr;
             KTTemplatePanel::sharedPanel()->hide();
             return shown;
         }},
        {"the SQL console", {Refused::Read, Refused::Write, Refused::Create, Refused::Delete, Refused::Design}, [&] {
             doc->switchToSQLView();
             return hasTab("SQL", DVTabType::SQL);
         }},
    };

    // SetUp has already opened a copy, so the first path needs no new one.
    bool fresh = true;
    for (const Path& path : paths) {
        SCOPED_TRACE(std::string(nameOf(refused)) + " refused: " + path.what);
        // A path that did its work changed the document: the next starts from a new copy.
        if (!fresh)
            freshDocument();
        // Fetched again for every path, because a replaced document takes its database with it.
        db = doc->database();
        const bool covered = path.refusedBy.contains(refused);
        // Taken after any change of document and before the path runs. The last refusal is cleared
        // next, so that one left by an earlier path cannot pass for this one's.
        const QByteArray before = snapshot();
        KTTableGate::clearLastRefusal();
        const bool worked = path.run();
        settle();
        // A refusal counts as told when an alert was shown or the gate recorded one, so either
        // alone gives the 1 required. The exceptions are matched by the opening words of a path's
        // description, so rewording "the export sheet" or "the quick search" changes what is
        // checked.
        if (covered) {
            EXPECT_FALSE(worked) << "the path went through";
            EXPECT_EQ(snapshot(), before) << "the path changed the database or the objects";
            // (The export sheet and the search leave the table out without a word.)
            if (!path.saysItself && !QByteArray(path.what).startsWith("the export sheet")
                && !QByteArray(path.what).startsWith("the quick search"))
                EXPECT_GE(closeRefusals() + (KTTableGate::lastRefusal() ? 1 : 0), 1) << "nobody was told";
        } else {
            // The other half of the rule: a right that is refused must not stop paths it does not
            // cover.
            EXPECT_TRUE(worked) << "the path was refused, though the login has its right";
        }
        // Closes alerts that were not counted above, or they would be credited to the next path.
        closeRefusals();
        // A copy is kept only if its data is unchanged and no more than one tab is open. Tabs
        // matter because a "Contacts" tab left by the grid path would make the query path look
        // successful without doing anything.
        fresh = snapshot() == before && tabLabels(doc).size() <= 1;
    }
}

// Makes five instances whose names end in the refusal, such as "/Read", so that one right can be
// run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Refusals, RightsEveryPath,
                         ::testing::Values(Refused::Read, Refused::Write, Refused::Create, Refused::Delete, Refused::Design),
                         [](const auto& info) { return std::string(nameOf(info.param)); });
