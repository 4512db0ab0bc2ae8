// A script's writes that did not land, as the person and the script meet them: writes the
// database took back on a full disk, writes waiting for another
// program when the person stops the run, and writes that have nowhere to go. Each is told the one
// way: a line in the console, the script's next call throws, the run's end alert lists it; and
// only what was stored marks the document changed.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/tests/KTFullDisk.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "scripting/runner/KTScriptProcess.h"

#include <QProcess>
#include <algorithm>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>

namespace {

class JourneyScriptWrites : public ScriptJourney {
protected:
    void addScript(MyDocument* doc, const QString& name, const QString& code)
    {
        QString error;
        ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", name}, {"Code String", code}}, &error))
            << error.toStdString();
    }

    // Runs the script from the source list (Alt: run); answers how many runs it had before.
    qsizetype startRun(MyDocument* doc, const QString& script)
    {
        const qsizetype before = runsOf(script).size();
        openFromSourceList(doc, script, Qt::AltModifier);
        return before;
    }

    // The alert that lists what the run lost, once it shows.
    static QMessageBox* lostAlert(MyDocument* doc)
    {
        QMessageBox* lost = nullptr;
        settleUntil([&] { return (lost = doc->window()->findChild<QMessageBox*>("scriptWritesLost")) && lost->isVisible(); });
        return lost;
    }

    // Whether every script host the application started has ended.
    static bool everyHostEnded()
    {
        const QList<QProcess*> hosts = qApp->findChildren<QProcess*>();
        return !hosts.isEmpty() && std::all_of(hosts.begin(), hosts.end(), [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    }
};

}  // namespace

// The disk fills while a script adds orders with long names in one transaction: SQLite takes the
// whole transaction back when its pages no longer fit the cache. Every write of it is told as
// lost (not only the one that met the full disk), the script's next call throws it, the run's end
// alert lists it, nothing of it is stored, and the document is not marked changed. Once there is
// room again, a run's stored write marks it.
TEST_F(JourneyScriptWrites, WritesTakenBackByAFullDiskAreAllToldAndLeaveTheDocumentUnchanged)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    db->executeQuery(QStringLiteral("PRAGMA cache_size = 20"));
    const QString script = QStringLiteral("Long Orders");
    addScript(doc, script,
              QStringLiteral("var seen = [];\n"
                             "var name = new Array(3001).join('n');\n"
                             "var t = Data.table('Orders');\n"
                             "try {\n"
                             "  for (var i = 0; i < 300; i++) {\n"
                             "    t.addRow(0);\n"
                             "    Data.setValue('Orders', 'Item', t.IDAtIndex(t.numRows - 1), name);\n"
                             "  }\n"
                             "  seen.push('rows ' + t.numRows);\n"
                             "} catch (e) { seen.push('caught ' + e.message); }\n"
                             "Tools.Log(seen.join('|'));"));
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM Orders");
    const QString before = committedAnswer(db->path(), orders);

    disk.setFull(true);
    const qsizetype runs = startRun(doc, script);
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, runs); }));
    QMessageBox* lost = lostAlert(doc);
    disk.setFull(false);
    EXPECT_GT(disk.refusedWrites(), 0);

    const QStringList lines = consoleLines(runsOf(script));
    const QString caught = lines.filter(QStringLiteral("caught ")).value(0);
    EXPECT_TRUE(caught.contains(QStringLiteral("lost")) && caught.contains(QStringLiteral("The disk is full")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("rows ")).isEmpty()) << lines.join('|').toStdString();
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("lost"))) << lost->informativeText().toStdString();
    lost->close();
    EXPECT_EQ(db->rowCountForTable(QStringLiteral("Orders")), before.toLongLong());
    EXPECT_EQ(committedAnswer(db->path(), orders), before);
    EXPECT_FALSE(doc->isDocumentEdited()) << "nothing of the run was stored";

    // With room on the disk, what a run stores marks the document.
    const QString one = QStringLiteral("One Order");
    addScript(doc, one, QStringLiteral("Data.addRow('Orders');"));
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    const qsizetype oneRuns = startRun(doc, one);
    ASSERT_TRUE(settleUntil([&] { return runEnded(one, oneRuns); }));
    EXPECT_EQ(committedAnswer(db->path(), orders).toLongLong(), before.toLongLong() + 1);
    EXPECT_TRUE(doc->isDocumentEdited());
}

// A script counts the orders to write to the last one while the disk refuses reads: the count is
// the script's error at that call (never 0, with a write to a row made up from it), the console
// says that the orders could not be read, not that the document is damaged, nothing is written and
// the document is not marked changed. With the disk reading again, the same script counts and
// writes.
TEST_F(JourneyScriptWrites, ACountThatCannotBeReadIsTheScriptsErrorAndNothingIsWrittenOnIt)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString script = QStringLiteral("Last Order");
    addScript(doc, script,
              QStringLiteral("var t = Data.table('Orders');\n"
                             "var n = t.numRows;\n"
                             "Data.setValue('Orders', 'Item', t.IDAtIndex(n - 1), 'The Last');\n"
                             "Tools.Log('rows ' + n);"));
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    const QString last = QStringLiteral("SELECT Item FROM Orders ORDER BY id DESC LIMIT 1");
    const QString before = committedAnswer(db->path(), last);
    const QString rows = committedAnswer(db->path(), QStringLiteral("SELECT COUNT(*) FROM Orders"));

    // A report formula the script evaluates reads the orders too.
    const QString formula = QStringLiteral("Order Count");
    addScript(doc, formula,
              QStringLiteral("try { Tools.Log('counted ' + window.KeltoController.knEvaluateFormula__('', "
                             "'Orders: @@Orders.:count@@')); } catch (e) { Tools.Log('caught ' + e.message); }"));
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);

    db->executeQuery(QStringLiteral("PRAGMA shrink_memory"));  // nothing of the file left in memory
    disk.setUnreadable(true);
    const qsizetype runs = startRun(doc, script);
    const bool ended = settleUntil([&] { return runEnded(script, runs); });
    const qsizetype formulaRuns = startRun(doc, formula);
    const bool formulaEnded = settleUntil([&] { return runEnded(formula, formulaRuns); });
    disk.setUnreadable(false);
    ASSERT_TRUE(ended && formulaEnded);
    const QStringList lines = consoleLines(runsOf(script));
    EXPECT_FALSE(lines.filter(QStringLiteral("“Orders” could not be read: The document’s database could not be read: the disk "
                                             "answered with an error"))
                     .isEmpty())
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("damaged")).isEmpty()) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("rows ")).isEmpty()) << lines.join('|').toStdString();
    const QStringList formulaLines = consoleLines(runsOf(formula));
    EXPECT_FALSE(formulaLines.filter(QRegularExpression(QStringLiteral("^caught .*data could not be read.*the disk answered with an error")))
                     .isEmpty())
        << formulaLines.join('|').toStdString();
    EXPECT_TRUE(formulaLines.filter(QStringLiteral("counted ")).isEmpty()) << formulaLines.join('|').toStdString();
    EXPECT_EQ(committedAnswer(db->path(), last), before);
    EXPECT_FALSE(doc->isDocumentEdited());

    const qsizetype again = startRun(doc, script);
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, again); }));
    EXPECT_TRUE(consoleLines(runsOf(script)).contains(QStringLiteral("rows ") + rows)) << consoleLines(runsOf(script)).join('|').toStdString();
    EXPECT_EQ(committedAnswer(db->path(), last), QStringLiteral("The Last"));
}

// A script that only adds orders posts them all and ends while another program holds the write
// lock: its writes wait. Stop ends the run at once; the waiting writes are dropped and listed as
// not made, none lands when the other program lets go, and Close no longer says a script runs.
TEST_F(JourneyScriptWrites, StopEndsARunWhoseHostHasEndedWhileItsWritesWait)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString working = doc->database()->path();
    const QString script = QStringLiteral("Only Writes");
    addScript(doc, script, QStringLiteral("for (var i = 0; i < 5; i++) Data.addRow('Orders');"));
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM Orders");
    const QString before = committedAnswer(working, orders);

    OutsideWriter other(working);
    ASSERT_TRUE(other.writing());
    const qsizetype runs = startRun(doc, script);
    ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0 && everyHostEnded(); }));
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (progress = doc->window()->findChild<QProgressDialog*>("scriptProgress")); }));
    auto* stopButton = progress->findChild<QPushButton*>();
    ASSERT_NE(stopButton, nullptr);
    stopButton->click();
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, runs); })) << "the run ends while the lock is still held";
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
    EXPECT_EQ(doc->scriptRuns(), 0);
    QMessageBox* lost = lostAlert(doc);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("5 writes waiting for the document’s database were not made")))
        << lost->informativeText().toStdString();
    lost->close();

    other.letGo();
    settle(100);
    EXPECT_EQ(committedAnswer(working, orders), before) << "nothing of the stopped run lands after Stop";
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty() || controller()->documents().isEmpty(); }));
    EXPECT_FALSE(shownAlertText().contains(QStringLiteral("script"))) << shownAlertText().toStdString();
    if (!controller()->documents().isEmpty())
        answer(QStringLiteral("Cancel"));
}

// Writes with nowhere to go, among them those to a table the person renamed while the run waited
// for an answer: nothing is written, and each is a failure told the one way, with what was not
// done and why. Writes the script made after one are not made either.
TEST_F(JourneyScriptWrites, WritesWithNowhereToGoAreFailuresTheScriptAndThePersonSee)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString script = QStringLiteral("Nowhere");
    addScript(doc, script,
              QStringLiteral("var seen = [];\n"
                             "function attempt(label, write) {\n"
                             "  try { write(); Data.rowCount('Contacts'); seen.push(label + ' made'); }\n"
                             "  catch (e) { seen.push(label + ': ' + e.message); }\n"
                             "}\n"
                             "attempt('table', function() { Data.addRow('NoSuchTable'); });\n"
                             "attempt('field', function() { Data.setValue('Contacts', 'NoSuchField', 1, 'x'); });\n"
                             "attempt('id', function() { Data.setValue('Contacts', 'Name', 999, 'x'); });\n"
                             "attempt('remove', function() { Data.removeRow('Contacts', 999); });\n"
                             "Tools.ShowAlert('Rename Orders now');\n"
                             "attempt('renamed', function() { Data.addRow('Orders'); Data.addRow('Orders'); });\n"
                             "Tools.Log(seen.join('|'));"));
    const QString state = QStringLiteral("SELECT (SELECT COUNT(*) FROM Contacts) || '/' || (SELECT COUNT(*) FROM Orders) || '/' || "
                                         "(SELECT group_concat(Name) FROM Contacts)");
    const QString before = committedAnswer(db->path(), state);
    const qsizetype runs = startRun(doc, script);
    ASSERT_TRUE(settleUntil([&] { return shownAlertText().contains(QStringLiteral("Rename Orders now")); }));
    KTDict orders;
    for (const KTDict& t : doc->tables().dicts())
        if (t.string(QStringLiteral("Name")) == QLatin1String("Orders"))
            orders = t;
    QString why;
    ASSERT_TRUE(doc->renameObject(QStringLiteral("Tables"), orders, QStringLiteral("Purchases"), nullptr, &why)) << why.toStdString();
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, runs); }));

    const QStringList lines = consoleLines(runsOf(script));
    const QString seen = lines.filter(QStringLiteral("table: ")).value(0);
    for (const QString& told : {QStringLiteral("table: No row was added to “NoSuchTable”: The document has no table “NoSuchTable”."),
                                QStringLiteral("field: The value of “NoSuchField” in row 1 of “Contacts” was not written: “Contacts” "
                                               "has no field “NoSuchField”."),
                                QStringLiteral("id: The values of “Name” in row 999 of “Contacts” were not written: “Contacts” has "
                                               "no row with the id 999."),
                                QStringLiteral("remove: Row 999 of “Contacts” was not removed: “Contacts” has no row with the id "
                                               "999."),
                                QStringLiteral("renamed: No row was added to “Orders”: The document has no table “Orders”. The write "
                                               "made after it was not made either.")})
        EXPECT_TRUE(seen.contains(told)) << told.toStdString() << "\n" << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral(" made|"))) << seen.toStdString();
    // The console has a line for each, and the run's end alert lists them.
    EXPECT_GE(lines.filter(QStringLiteral("NoSuch")).size(), 2) << lines.join('|').toStdString();
    QMessageBox* lost = lostAlert(doc);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("The document has no table “NoSuchTable”")))
        << lost->informativeText().toStdString();
    lost->close();
    QString renamed = state;
    renamed.replace(QStringLiteral("Orders"), QStringLiteral("Purchases"));
    EXPECT_EQ(committedAnswer(db->path(), renamed), before) << "nothing was written";
}

// A script adds orders one by one while the person chooses File ▸ Save on a full disk: the Save
// commits the run's waiting writes before it copies the database, the commit fails, and SQLite
// takes them back. The person is told the document was not saved; the run hears of it too, at
// its next call, which throws that the writes were lost; the console says so and the run's end
// alert lists them. Every order the script added is either stored or told as lost, none that was
// lost shows, and the next Save, with room on the disk, stores what is shown.
TEST_F(JourneyScriptWrites, WritesASaveOnAFullDiskTookBackAreToldToTheRun)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    // Whatever would ask the person in a modal alert is answered, never left waiting.
    QStringList asked;
    KTModalAlert::setResponder([&asked](const QString&, const QString& message, const QStringList& buttons) {
        asked << message;
        return buttons.value(0);
    });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString script = QStringLiteral("Steady Orders");
    addScript(doc, script,
              QStringLiteral("var added = 0;\n"
                             "try {\n"
                             "  for (;;) { Data.addRow('Orders'); added++; Data.rowCount('Orders'); }\n"
                             "} catch (e) { Tools.Log('caught after ' + added + ': ' + e.message); }"));
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM Orders");
    const qint64 before = committedAnswer(db->path(), orders).toLongLong();

    const qsizetype runs = startRun(doc, script);
    // The Save comes in the same turn of the event loop in which the run's writes are seen
    // waiting in their transaction, so nothing commits them before it.
    ASSERT_TRUE(settleUntil([&] { return db->holdsTransaction() && db->holdsWrites(); }));
    disk.setFull(true);
    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, runs); })) << "the script heard of nothing and goes on";
    QMessageBox* lost = lostAlert(doc);
    disk.setFull(false);
    EXPECT_GT(disk.refusedWrites(), 0);

    // The person: the Save failed, for want of room.
    QMessageBox* saveFailed = nullptr;
    for (QMessageBox* box : doc->window()->findChildren<QMessageBox*>())
        if (box->isVisible() && box->text().contains(QStringLiteral("could not be saved")))
            saveFailed = box;
    ASSERT_NE(saveFailed, nullptr) << shownAlertText().toStdString();
    EXPECT_TRUE(saveFailed->informativeText().contains(QStringLiteral("full"), Qt::CaseInsensitive))
        << saveFailed->informativeText().toStdString();
    EXPECT_TRUE(doc->isDocumentEdited());

    // The run: its next call threw the loss, the console says so, the end alert lists it.
    const QStringList lines = consoleLines(runsOf(script));
    const QString caught = lines.filter(QStringLiteral("caught after ")).value(0);
    ASSERT_FALSE(caught.isEmpty()) << lines.join('|').toStdString();
    EXPECT_TRUE(caught.contains(QStringLiteral("lost")) && caught.contains(QStringLiteral("The disk is full")))
        << caught.toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("were lost")).isEmpty()) << lines.join('|').toStdString();
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->informativeText().contains(QStringLiteral("lost"))) << lost->informativeText().toStdString();

    // Every order the script added was stored or told as lost (with the one it posted after the
    // loss, never made); what the document shows is what is stored.
    const QRegularExpression addedAt(QStringLiteral("caught after (\\d+):"));
    const QRegularExpression lostCount(QStringLiteral("The last (\\d+) change"));
    const qint64 added = addedAt.match(caught).captured(1).toLongLong();
    const qint64 lostWrites = lostCount.match(caught).captured(1).toLongLong();
    const qint64 notMade = caught.contains(QStringLiteral("The write made after it was not made either")) ? 1 : 0;
    const qint64 stored = committedAnswer(db->path(), orders).toLongLong();
    EXPECT_GT(lostWrites, 0) << caught.toStdString();
    EXPECT_EQ(added, (stored - before) + lostWrites + notMade) << caught.toStdString();
    EXPECT_EQ(db->rowCountForTable(QStringLiteral("Orders")), stored);
    lost->close();
    saveFailed->close();
    settle();

    // With room again, Save stores what is shown, and nothing of what was lost.
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(committedAnswer(again->database()->path(), orders).toLongLong(), stored);
}

// The first run of a script the person runs from its editor asks whether the document's scripts
// may run; the person allows them while another program holds the write lock, and the script adds
// 50 orders. Stop comes right as its writes begin to wait (its host still runs), and the next run
// is stopped as it begins: each run ends at once, says that it was stopped and which writes it
// gave up, and nothing of either lands when the other program lets go.
TEST_F(JourneyScriptWrites, StopRightAfterAllowGivesUpTheWaitingWrites)
{
    int asked = 0;
    KTJavascriptRunController::setConsentQuestion([&asked](QWidget*, const QString&) {
        ++asked;
        return true;
    });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString working = doc->database()->path();
    const QString script = QStringLiteral("Fifty Orders");
    addScript(doc, script,
              QStringLiteral("var t = Data.table('Orders');\n"
                             "for (var i = 0; i < 50; i++) t.addRow(0);\n"
                             "Tools.Log('added ' + t.numRows);"));
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM Orders");
    const QString before = committedAnswer(working, orders);
    OutsideWriter other(working);
    ASSERT_TRUE(other.writing());

    openFromSourceList(doc, script);
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    editor->runButton();
    EXPECT_EQ(asked, 1) << "the first run asks";
    ASSERT_TRUE(settleUntil([&] { return KTScriptProcess::runsWaitingForRoom() > 0; }));
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (progress = doc->window()->findChild<QProgressDialog*>("scriptProgress")) && progress->isVisible(); }));
    EXPECT_FALSE(everyHostEnded()) << "the host waits for its call behind the writes";
    auto* stopButton = progress->findChild<QPushButton*>();
    ASSERT_NE(stopButton, nullptr);
    stopButton->click();
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning(); })) << "the run ends while the lock is still held";
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
    // What the host had sent of its writes is given up (it sends them in batches).
    QMessageBox* lost = lostAlert(doc);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(A write|\\d+ writes) waiting for the document’s database (was|were) not made"))
                    .match(lost->informativeText())
                    .hasMatch())
        << lost->informativeText().toStdString();
    lost->close();
    EXPECT_TRUE(paneTexts(editor).join('|').contains(QStringLiteral("The script was stopped."))) << paneTexts(editor).join('|').toStdString();

    // Stopped as it begins, with the editor's own button: no question this time.
    editor->runButton();
    ASSERT_TRUE(editor->isRunning());
    editor->runButton();
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning() && qApp->findChildren<KTJavascriptRunController*>().isEmpty(); }))
        << "the runs have gone: nothing of them is left to be offered when the lock ends";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(KTScriptProcess::runsWaitingForRoom(), 0);
    if (QMessageBox* again = doc->window()->findChild<QMessageBox*>("scriptWritesLost"))
        again->close();

    other.letGo();
    EXPECT_EQ(committedAnswer(working, orders), before) << "nothing of the stopped runs lands";
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
}
