// Two parts of the program at work on one document at once, as a person meets them: a script
// writing while the SQL editor, the quick search or another program reads, while an import is
// stored and then cancelled or fails, and while the person reverts the document. Nothing written
// by one is lost or taken back by another, and what Save writes holds all of it.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/FieldDesign.h"
#include "exchange/DVImportController.h"
#include "queries/DVSQLView.h"
#include "queries/DVSearchMenuView.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "scripting/runner/KTScriptProcess.h"
#include "security/DVLogin.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <sqlite3.h>

namespace {

// A read held open on a database file by another program (a plain SQLite connection).
class OutsideReader {
public:
    explicit OutsideReader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM Contacts;", nullptr, nullptr, nullptr);
    }
    ~OutsideReader() { sqlite3_close(db_); }
    bool reading() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

private:
    sqlite3* db_ = nullptr;
};

// The saved package's database as another program opens it: a plain single file (no write-ahead
// log in its header, none beside it) and the first answer of a query.
struct SavedDatabase {
    bool plainFile = false;
    QString answer;
};

SavedDatabase readSaved(const QString& package, const QString& sql)
{
    SavedDatabase saved;
    const QString path = package + QStringLiteral("/MainDatabase");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray header = file.read(20);
        saved.plainFile = header.size() == 20 && header.at(18) == 1 && header.at(19) == 1
            && !QFileInfo::exists(path + QStringLiteral("-wal"));
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            saved.answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return saved;
}

// A table of many Text fields, every row holding the same words, listed in the document.
void makeWideTable(MyDocument* doc, const QString& name, int fields, int rows)
{
    KTList design = KTList::make();
    design.append(FieldDesign::idField());
    QStringList names;
    for (int f = 0; f < fields; ++f) {
        KTDict field = FieldDesign::newField();
        field.set(QStringLiteral("Name"), QStringLiteral("f%1").arg(f));
        field.set(QStringLiteral("Type"), QStringLiteral("Text"));
        design.append(field);
        names << QStringLiteral("`f%1`").arg(f);
    }
    const KTDict table{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), design}};
    KTDatabase* db = doc->database();
    ASSERT_TRUE(db->createTableFromDesign(table));
    db->createTableDesign(table);
    QStringList values(fields, QStringLiteral("'x'"));
    db->executeQuery(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO `%2` (%3) SELECT %4 FROM n")
                         .arg(rows)
                         .arg(name, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
}

}  // namespace

// A script adds three orders and renames a contact while the SQL editor runs a query that does
// not end and another program holds a read on the working copy: the script's writes are
// committed at once (other connections see them), the person's later edit too, Save works, and
// the saved package, a plain single file, holds all of it.
TEST_F(Journey, AScriptCommitsWhileTheSQLEditorAndAnotherProgramRead)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString working = doc->database()->path();

    choose(QStringLiteral("SQL Editor"));
    auto* console = qobject_cast<DVSQLView*>(selectedController(doc));
    ASSERT_NE(console, nullptr);
    console->textView()->setFocus();
    QTest::keyClicks(console->textView(), QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                         "SELECT i + 1 FROM n) SELECT i FROM n), Contacts"));
    console->executeButton()->click();
    ASSERT_TRUE(settleUntil([&] { return console->isRunning(); }));
    const OutsideReader reader(working);
    ASSERT_TRUE(reader.reading());

    QString error;
    const QString script = QStringLiteral("Add Three");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script},
                                      {"Code String", QStringLiteral("Data.addRow('Orders'); Data.addRow('Orders'); "
                                                                     "Data.addRow('Orders'); "
                                                                     "Data.setValue('Contacts', 'Name', 1, 'Ada King');")}},
                               &error))
        << error.toStdString();
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);  // Alt: run
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
    // Committed while both reads go on: nothing is left in a transaction.
    EXPECT_TRUE(console->isRunning());
    EXPECT_TRUE(reader.reading());
    EXPECT_FALSE(doc->database()->inTransaction());
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT COUNT(*) FROM Orders")), QStringLiteral("6"));
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT Name FROM Contacts WHERE id = 1")), QStringLiteral("Ada King"));

    // The person's own edit after it lands too.
    KTAlert refusal = doc->database()->insertNativeValue(QStringLiteral("Alan M. Turing"), QStringLiteral("Contacts"),
                                                         QStringLiteral("Name"), QStringLiteral("2"));
    EXPECT_FALSE(refusal);
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT Name FROM Contacts WHERE id = 2")),
              QStringLiteral("Alan M. Turing"));

    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited()) << shownAlertText().toStdString();
    console->stopButton()->click();
    ASSERT_TRUE(settleUntil([&] { return !console->isRunning(); }));

    const SavedDatabase saved = readSaved(path("Sample.kelto"), QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM Orders) || ' ' || group_concat(Name, '/') FROM Contacts WHERE id <= 2"));
    EXPECT_TRUE(saved.plainFile);
    EXPECT_EQ(saved.answer, QStringLiteral("6 Ada King/Alan M. Turing"));
}

// A script writes while the person's quick search scans a wide table (on a connection of its
// own, for seconds): the script's writes are committed, nothing stays locked, and Save keeps them.
TEST_F(Journey, AScriptCommitsWhileTheQuickSearchScans)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    makeWideTable(doc, QStringLiteral("Wide"), 400, 10000);
    if (HasFatalFailure())
        return;
    const QString working = doc->database()->path();
    QString error;
    const QString script = QStringLiteral("Add Many");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script},
                                      {"Code String", QStringLiteral("for (var i = 0; i < 200; i++) { Data.addRow('Orders'); "
                                                                     "var t = Date.now(); while (Date.now() - t < 5) {} }")}},
                               &error))
        << error.toStdString();

    QLineEdit* field = quickSearchField(doc);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("found nowhere"));
    DVSearchMenuView* results = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        results = shownSearchResults();
        return results && results->dataSearchPending();
    }));
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
    ASSERT_TRUE(settleUntil([&] { return !results->dataSearchPending(); }));
    results->window()->close();
    EXPECT_FALSE(doc->database()->inTransaction());
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT COUNT(*) FROM Orders")), QStringLiteral("203"));

    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited()) << shownAlertText().toStdString();
    const SavedDatabase saved = readSaved(path("Sample.kelto"), QStringLiteral("SELECT COUNT(*) FROM Orders"));
    EXPECT_TRUE(saved.plainFile);
    EXPECT_EQ(saved.answer, QStringLiteral("203"));
}

// A script adds orders one after another while File ▸ Import… stores a large file, which is then
// cancelled or fails: the import adds nothing, and every row the script wrote stays, the one it
// wrote while the import was being stored among them (it waited for the import to end).
TEST_F(Journey, AnImportCancelledOrFailedWhileAScriptWritesTakesBackOnlyItsOwnRows)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    const QString stop = KTJavascriptRunController::preferenceKey(QStringLiteral("stop"));
    const auto clearStop = qScopeGuard([&] { KTSettings::standard().remove(stop); });
    const struct {
        const char* name;
        bool cancel;  // else the file's last quote never closes, and the import fails at its end
    } cases[] = {{"cancelled", true}, {"failed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KTSettings::standard().remove(stop);
        const QString name = QString::fromLatin1(c.name);
        MyDocument* doc = openSample(name + QStringLiteral(".kelto"));
        ASSERT_NE(doc, nullptr);
        const QString working = doc->database()->path();
        QString error;
        const QString script = QStringLiteral("Keep Adding");
        ASSERT_TRUE(doc->addObject(
            QStringLiteral("Scripts"),
            KTDict{{"Name", script},
                   {"Code String", QStringLiteral("var n = 0; while (Kelto.preference('stop') != 'yes') { "
                                                  "Data.addRow('Orders'); n++; } Tools.Log('wrote ' + n);")}},
            &error))
            << error.toStdString();

        // The file to import: many rows, and for the failure a last quote that never closes.
        const QString file = path(name + QStringLiteral(".csv"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("A,B\n");
            const QByteArray rows = QByteArray("some text,12\n").repeated(1000);
            for (int i = 0; i < 400; ++i)
                out.write(rows);
            if (!c.cancel)
                out.write("\"never closed,1\n");
        }

        const qsizetype before = runsOf(script).size();
        openFromSourceList(doc, script, Qt::AltModifier);
        ASSERT_TRUE(settleUntil([&] { return doc->database()->rowCountForTable(QStringLiteral("Orders")) > 10; }))
            << "the script writes";

        choose(QStringLiteral("Import…"));
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>("ImportOpenPanel")) != nullptr; }));
        auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(fileName, nullptr);
        fileName->setText(file);
        QTest::keyClick(fileName, Qt::Key_Return);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>("Import")) && sheet->isVisible(); }));
        auto* import = sheet->findChild<QPushButton*>("import");
        ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
        import->click();
        // A write of the script meets the import's transaction and waits for it.
        ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0; }));
        EXPECT_TRUE(doc->database()->holdsLongTransaction());
        if (c.cancel)
            sheet->findChild<QPushButton*>("cancel")->click();
        auto* message = sheet->findChild<QLabel*>("message");
        ASSERT_TRUE(settleUntil([&] { return message->isVisible(); }));
        EXPECT_TRUE(message->text().contains(c.cancel ? QStringLiteral("nothing was added") : QStringLiteral("Nothing was imported")))
            << message->text().toStdString();
        if (!c.cancel)
            answer(QStringLiteral("OK"));
        sheet->findChild<QPushButton*>("cancel")->click();
        EXPECT_FALSE(doc->database()->tablesList().contains(name));

        // The waiting write is made, the script goes on, and is told to stop.
        ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() == 0; }));
        KTSettings::standard().setValue(stop, QStringLiteral("yes"));
        ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
        QString wrote;
        for (const KTConsoleMessage& m : runsOf(script).last()->messages())
            if (m.message().startsWith(QStringLiteral("wrote ")))
                wrote = m.message().mid(6);
        ASSERT_FALSE(wrote.isEmpty());
        EXPECT_FALSE(doc->database()->inTransaction());
        EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT COUNT(*) FROM Orders")), QString::number(3 + wrote.toInt()));
        EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE name = '%1'").arg(name)),
                  QStringLiteral("0"));
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        doc->close();
        settle();
    }
}

// Revert to Saved while a script writes without end: the question says the script stops, the
// run ends before the document is read again, and nothing of it reaches the reverted document.
TEST_F(Journey, RevertToSavedStopsTheDocumentsScriptsFirst)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QString error;
    const QString script = QStringLiteral("Keep Writing");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script}, {"Code String", QStringLiteral("while (true) Data.addRow('Orders');")}},
                               &error))
        << error.toStdString();
    choose(QStringLiteral("Save"));
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    // The document counts as changed once the run's writes are stored (committed).
    ASSERT_TRUE(settleUntil([&] { return doc->database()->rowCountForTable(QStringLiteral("Orders")) > 50 && doc->isDocumentEdited(); }));

    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Revert")) != nullptr; }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("scripts running in this document will be stopped")))
        << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    // Once the run has ended, every write it sent has been dealt with.
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
    EXPECT_EQ(doc->database()->rowCountForTable(QStringLiteral("Orders")), 3);
    EXPECT_EQ(committedAnswer(doc->database()->path(), QStringLiteral("SELECT COUNT(*) FROM Orders")), QStringLiteral("3"));

    // Without a run, the question says nothing of scripts.
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Revert")) != nullptr; }));
    EXPECT_FALSE(shownAlertText().contains(QStringLiteral("script"))) << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
}

// A script adds orders and names each one through the row it just added, while another program
// holds the write lock: each write waits for the other program, in its order, and none is
// dropped, so every name lands in its own new row. The window's thread never waits for the
// lock meanwhile (the person types into the toolbar Search), and the script's progress window
// says what the run waits for.
TEST_F(Journey, AScriptsWritesWaitInOrderForAnotherProgramsWrite)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString working = db->path();
    QString error;
    const QString script = QStringLiteral("Name Orders");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script},
                                      {"Code String", QStringLiteral("var t = Data.table('Orders');\n"
                                                                     "for (var i = 1; i <= 3; i++) {\n"
                                                                     "  t.addRow(0);\n"
                                                                     "  Data.setValue('Orders', 'Item', t.IDAtIndex(t.numRows - 1), 'B' + i);\n"
                                                                     "}\n"
                                                                     "Tools.Log('named ' + t.numRows);")}},
                               &error))
        << error.toStdString();

    OutsideWriter other(working);
    ASSERT_TRUE(other.writing());
    const quint64 waitsBefore = db->lockWaits();
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0; }));
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (progress = doc->window()->findChild<QProgressDialog*>("scriptProgress")); }));
    EXPECT_TRUE(progress->labelText().contains(QStringLiteral("another program"))) << progress->labelText().toStdString();

    // The person works on meanwhile: the first key opens the search's pop-up, whose own field
    // takes the keys that follow.
    QLineEdit* field = quickSearchField(doc);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("D"));
    DVSearchMenuView* results = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (results = shownSearchResults()) != nullptr; }));
    QTest::keyClicks(results->searchField(), QStringLiteral("esk"));
    ASSERT_TRUE(settleUntil([&] { return !results->dataSearchPending(); }));
    EXPECT_EQ(results->searchField()->text(), QStringLiteral("Desk"));
    results->window()->close();
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 1) << "the write still waits";
    EXPECT_FALSE(runEnded(script, before));

    other.letGo();
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
    EXPECT_TRUE(consoleLines(runsOf(script)).contains(QStringLiteral("named 6"))) << consoleLines(runsOf(script)).join('|').toStdString();
    EXPECT_EQ(db->lockWaits(), waitsBefore) << "the window's thread waited for the lock";
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT group_concat(Item, '/') FROM (SELECT Item FROM Orders ORDER BY id)")),
              QStringLiteral("Notebook/Pencil/Desk lamp/B1/B2/B3"));
    EXPECT_EQ(doc->window()->findChild<QMessageBox*>("scriptWritesLost"), nullptr);

    // Stopped while its write waits: the run ends at once, and the person is told that the
    // waiting writes were not made.
    OutsideWriter again(working);
    ASSERT_TRUE(again.writing());
    const qsizetype second = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0; }));
    ASSERT_TRUE(settleUntil([&] { return (progress = doc->window()->findChild<QProgressDialog*>("scriptProgress")); }));
    auto* stopButton = progress->findChild<QPushButton*>();
    ASSERT_NE(stopButton, nullptr);
    stopButton->click();
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, second); }));
    QMessageBox* lost = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (lost = doc->window()->findChild<QMessageBox*>("scriptWritesLost")) && lost->isVisible(); }));
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("the run was stopped"))) << lost->informativeText().toStdString();
    lost->close();
    again.letGo();
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT COUNT(*) FROM Orders")), QStringLiteral("6"));
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);

    // A value the script may not set, written into a row with one it may: the write waits for
    // the other program, and the console tells of the refused value once, when the write is
    // made, not on every try meanwhile.
    const QString rename = QStringLiteral("Rename Order");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", rename},
                                      {"Code String", QStringLiteral("Data.setValue('Orders', 'Item', 1, 'Renamed');\n"
                                                                     "Data.setValue('Orders', 'id', 1, 9);\n"
                                                                     "Tools.Log('renamed');")}},
                               &error))
        << error.toStdString();
    const QString refused = QStringLiteral("The field “id” of “Orders” holds Primary Key values, which scripts cannot set.");
    OutsideWriter third(working);
    ASSERT_TRUE(third.writing());
    const qsizetype renames = runsOf(rename).size();
    openFromSourceList(doc, rename, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0; }));
    EXPECT_EQ(consoleLines(runsOf(rename)).count(refused), 0) << consoleLines(runsOf(rename)).join('|').toStdString();
    third.letGo();
    ASSERT_TRUE(settleUntil([&] { return runEnded(rename, renames); }));
    const QStringList renameLines = consoleLines(runsOf(rename));
    EXPECT_EQ(renameLines.count(refused), 1) << renameLines.join('|').toStdString();
    EXPECT_TRUE(renameLines.contains(QStringLiteral("renamed"))) << renameLines.join('|').toStdString();
    EXPECT_EQ(committedAnswer(working, QStringLiteral("SELECT Item FROM Orders WHERE id = 1")), QStringLiteral("Renamed"));
}

// Writes a script cannot make (its user may not change Contacts): the script's next call throws
// the reason, what it wrote after the failed write is not made (it may count on that row), and
// the run's end tells the person which writes were lost. The same when the script removes a row.
TEST_F(Journey, AScriptsWriteThatCannotBeMadeIsAnErrorTheScriptAndThePersonSee)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString script = QStringLiteral("Change Contacts");
    QString error;
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script},
                                      {"Code String", QStringLiteral("var seen = [];\n"
                                                                     "try {\n"
                                                                     "  Data.addRow('Contacts');\n"
                                                                     "  Data.setValue('Contacts', 'Name', 1, 'Changed');\n"
                                                                     "  seen.push('rows ' + Data.rowCount('Contacts'));\n"
                                                                     "} catch (e) { seen.push('caught ' + e.message); }\n"
                                                                     "Tools.Log(seen.join('|'));\n"
                                                                     "Data.removeRow('Contacts', 2);\n"
                                                                     "Tools.Log('not reached');")}},
                               &error))
        << error.toStdString();
    // A clerk who may read Contacts but not change it, and may run the script.
    KTDict sections = KTDict::make();
    for (const char* section : {"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"})
        sections.set(QString::fromLatin1(section), true);
    KTDict permissions{{"Admin", false}};
    for (const char* right : {"data/Read", "data/Write", "design/Read", "design/Write", "design/Delete"})
        permissions.set(QStringLiteral("Table/Contacts/%1").arg(QLatin1String(right)), QByteArray(right).endsWith("Read"));
    for (const char* right : {"data/Read", "data/Write", "design/Read", "design/Write", "design/Delete"})
        permissions.set(QStringLiteral("Script/%1/%2").arg(script, QLatin1String(right)), true);
    const KTDict clerk{{"Name", "Clerk"}, {"Password", ""}, {"ClassDefaultPermissions", sections}, {"Permissions", permissions}};
    doc->users().append(clerk);
    doc->login(std::make_shared<DVLogin>(clerk));
    settle();

    const QString contactsBefore = QStringLiteral("SELECT COUNT(*) || ' ' || (SELECT Name FROM Contacts WHERE id = 1) FROM Contacts");
    const QString stateBefore = committedAnswer(db->path(), contactsBefore);
    const qsizetype before = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, before); }));
    const QStringList lines = consoleLines(runsOf(script));
    const QString refused = QStringLiteral("You are not allowed to make this change.");
    EXPECT_TRUE(lines.contains(QStringLiteral("caught No row was added to “Contacts”: %1 The write made after it was not made "
                                              "either.")
                                   .arg(refused)))
        << lines.join('|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("not reached"))) << "the call after the failed removal throws";

    QMessageBox* lost = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (lost = doc->window()->findChild<QMessageBox*>("scriptWritesLost")) && lost->isVisible(); }));
    EXPECT_TRUE(lost->text().contains(script)) << lost->text().toStdString();
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("No row was added to “Contacts”"))) << lost->informativeText().toStdString();
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("Row 2 of “Contacts” was not removed: ") + refused))
        << lost->informativeText().toStdString();
    lost->close();

    EXPECT_EQ(committedAnswer(db->path(), contactsBefore), stateBefore);
}
