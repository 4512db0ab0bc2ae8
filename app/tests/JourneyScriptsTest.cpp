// Scripts as a person runs them: every script of the sample started from the source list ends
// without an error and writes what it counts to the script console; a script host that dies
// takes back nothing a person did while it ran.

#include "app/tests/KTJourney.h"

#include "scripting/completion/KTCodeSenseController.h"
#include "scripting/completion/KTCodeSenseWindow.h"
#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "toolkit/controls/RNEasyTableView.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeWidget>
#include <csignal>
#include <sys/types.h>

// Takes the scripts from the sample itself, so a script added there is covered without a change
// here. They run one after another, each to its end before the next one starts.
TEST_F(Journey, EverySampleScriptRunsFromTheSourceListWithoutAnError)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const KTList scripts = doc->scripts();
    ASSERT_FALSE(scripts.isEmpty());
    for (const KTDict& script : scripts.dicts()) {
        const QString name = script.string(QStringLiteral("Name"));
        // The console finds runs by the script's name alone, so an earlier run of the same name
        // could pass for this one. Only a list that has grown past this count shows that a new run
        // began.
        const qsizetype before = runsOf(name).size();
        openFromSourceList(doc, name, Qt::AltModifier);  // Alt: run instead of edit
        // The result of the wait is not asserted here: the two assertions after it tell a script
        // that never ran from one that ran and did not end.
        settleUntil([&] { return runsOf(name).size() > before && runsOf(name).last()->endDate(); });
        const QList<KTConsoleSessionRef> runs = runsOf(name);
        ASSERT_GT(runs.size(), before) << name.toStdString() << " did not run";
        ASSERT_TRUE(runs.last()->endDate().has_value()) << name.toStdString() << " did not end";
        QStringList lines;
        for (const KTConsoleMessage& m : runs.last()->messages()) {
            EXPECT_TRUE(m.messageType() != KTConsoleMessageType::ScriptError && m.messageType() != KTConsoleMessageType::ParseError)
                << name.toStdString() << ": " << m.message().toStdString();
            lines << m.message();
        }
        // The list is searched for a whole line, not for a part of one, so "Orders: 30" would not
        // pass. The 3 is the number of orders in the sample.
        if (name == QLatin1String("Count Orders"))
            EXPECT_TRUE(lines.contains(QStringLiteral("Orders: 3"))) << lines.join(" | ").toStdString();
    }
}

// Two copies of the sample, neither saved yet: the console files each one's runs under its own
// name.
TEST_F(Journey, TheConsoleFilesTheRunsOfTwoUnsavedDocumentsApart)
{
    choose(QStringLiteral("Open a Sample Database"));
    choose(QStringLiteral("Open a Sample Database"));
    const QList<KTDocumentBase*> docs = controller()->documents();
    ASSERT_EQ(docs.size(), 2);
    QStringList names;
    for (KTDocumentBase* base : docs) {
        auto* doc = qobject_cast<MyDocument*>(base);
        ASSERT_TRUE(doc);
        // Without a file path there is nothing but the display name to tell the two documents
        // apart, which is the case this test is about.
        ASSERT_TRUE(doc->filePath().isEmpty());
        // Runs of both documents are counted together here. If the first pass starts at 0, the
        // second starts at 1 and waits for a second run, so last() is the run of the document at
        // hand.
        const qsizetype before = runsOf("Count Orders").size();
        openFromSourceList(doc, QStringLiteral("Count Orders"), Qt::AltModifier);
        ASSERT_TRUE(settleUntil([&] { return runsOf("Count Orders").size() > before && runsOf("Count Orders").last()->endDate(); }));
        EXPECT_EQ(runsOf("Count Orders").last()->documentPath(), doc->displayName());
        names << doc->displayName();
    }
    // This has to hold for the row check at the end to mean anything: with equal names, a single
    // row would satisfy both halves of it.
    EXPECT_NE(names.at(0), names.at(1));
    KTGlobalScriptConsoleController* console = KTGlobalScriptConsoleController::sharedController();
    console->reloadData();
    QStringList rows;
    for (int row = 0; row < console->sourceListItems().size(); ++row)
        rows << console->rowTitle(row);
    EXPECT_TRUE(rows.contains(names.at(0)) && rows.contains(names.at(1))) << rows.join(", ").toStdString();
}

namespace {
// Gives null when the selected tab is not a script editor, or when there is no controller at all,
// so callers assert on the result before they use it.
KTScriptViewController* shownEditor(QObject* controller)
{
    return qobject_cast<KTScriptViewController*>(controller);
}

}  // namespace

// Follows one text through each place it passes: the editor, the run, the document's list once the
// tab is closed, the saved file, and an editor in the reopened document. The same string, typed,
// is compared at each stop where the text is read back.
TEST_F(Journey, AScriptOpenedTypedRunAndSavedKeepsItsText)
{
    // Answers the question whether scripts may run, so that the run does not wait for a person. An
    // empty function at the end takes the answer away again.
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    ASSERT_EQ(selectedTabType(doc), QStringLiteral("ScriptEditor"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening a script changed nothing";
    const QString before = editor->textView()->toPlainText();
    // Makes sure that the sample's own code is in the editor before the typing starts. The later
    // comparisons then cover old and new text together.
    ASSERT_FALSE(before.isEmpty());

    // Typed at the end: a line that logs.
    KTScriptEditorTextView* text = editor->textView();
    // The key events below go to the text view, and the cursor has to be at the end first, or the
    // new line would split the existing code.
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("Tools.Log(\"typed here\");"));
    settle();
    const QString typed = text->toPlainText();
    // Checking the end of the text also catches a quote or bracket left over behind the typed
    // line.
    ASSERT_TRUE(typed.endsWith(QStringLiteral("Tools.Log(\"typed here\");"))) << typed.toStdString();

    // Run: the output shows in the editor's console pane.
    editor->runButton();
    // Not running would also be true of a run that never started, so the wait asks for the logged
    // text as well.
    settleUntil([&] { return !editor->isRunning() && paneTexts(editor).join('|').contains("typed here"); });
    EXPECT_FALSE(editor->isRunning());
    EXPECT_TRUE(editor->consoleOut());
    EXPECT_TRUE(paneTexts(editor).join('|').contains(QStringLiteral("typed here"))) << paneTexts(editor).join('|').toStdString();
    EXPECT_TRUE(editor->errorRows().isEmpty()) << editor->errorRows().join('|').toStdString();

    // The text is looked up in the document only after the tab has closed, so an edit that is
    // dropped on closing would show here.
    clickTabClose(doc, QStringLiteral("Count Orders"));
    // Reads the last entry of the list, so it relies on "Count Orders" being the last script of
    // the sample.
    EXPECT_EQ(doc->scripts().dicts().last().string(QStringLiteral("Code String")).toStdString(), typed.toStdString());
    EXPECT_TRUE(doc->isDocumentEdited());
    choose(QStringLiteral("Save"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    choose(QStringLiteral("Close"));
    settle(100);
    // With no document left open, what the next lines read has to come from the saved file and not
    // from a document still in memory.
    ASSERT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Count Orders"));
    KTScriptViewController* reopened = shownEditor(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->toPlainText().toStdString(), typed.toStdString());
    KTJavascriptRunController::setConsentQuestion({});
}

// A script that logs a line of a million characters and throws an error as long (the script host
// reports its first ten thousand): the editor's console pane shows the start of each, the errors
// table holds the error, and the application's console keeps the whole output of the run.
TEST_F(Journey, AScriptsLongOutputShowsItsStartAndIsKeptWhole)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    // A failed ASSERT returns from the test at once. The guard takes the consent answer back on
    // that path too, so it does not reach later tests.
    const auto restore = qScopeGuard([] { KTJavascriptRunController::setConsentQuestion({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    text->setFocus();
    text->selectAll();
    // Only this short line is typed; the script builds the long texts itself. "word " has 5
    // characters, times 200000 makes a million, and "bad " has 4, times 250000 makes a million
    // too. Typing over the selection replaces the sample's code.
    QTest::keyClicks(text, QStringLiteral("Tools.Log(\"word \".repeat(200000)); throw new Error(\"bad \".repeat(250000));"));
    const qsizetype before = runsOf(QStringLiteral("Count Orders")).size();
    editor->runButton();
    // Waits for the error row as well as for the end of the run, since the next line takes the
    // first row without asking whether there is one.
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning() && !editor->errorRows().isEmpty(); }));
    EXPECT_TRUE(editor->errorRows().first().startsWith(QStringLiteral("#1: Error: bad bad "))) << editor->errorRows().first().left(100).toStdString();
    const QStringList pane = paneTexts(editor);
    // One line for the logged text and one for the error are the least that can be there. Without
    // this check, the loop below would pass on an empty pane.
    ASSERT_GE(pane.size(), 2);
    for (const QString& line : pane)
        EXPECT_LE(line.size(), KTConsolePage::shownChars + 1);
    const QList<KTConsoleSessionRef> runs = runsOf(QStringLiteral("Count Orders"));
    ASSERT_GT(runs.size(), before);
    // The search compares whole lines, so a line that was cut, or split over several messages,
    // would not be found.
    EXPECT_TRUE(consoleLines(runs).contains(QStringLiteral("word ").repeated(200000))) << "the console keeps the whole line";
}

// Builds the last line partly by typing and partly by accepting completions, then treats the
// result as any typed text: it has to run, be saved and come back the same.
TEST_F(Journey, ANameCompletedInTheScriptEditorIsKeptAndRuns)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    auto* completion = text->findChild<KTCodeSenseController*>();
    ASSERT_NE(completion, nullptr);
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("Tools.Log('rows ' + Da"));
    settle();
    EXPECT_TRUE(completion->csWindow()->isVisible());
    // With exactly one match, the Return below can accept it without a choice in the list being
    // made first.
    EXPECT_EQ(completion->matches(), QStringList{QStringLiteral("Data")});
    // While the list is open, Return accepts the name and must not start a new line. The
    // comparison of the typed text further down would fail if it did.
    QTest::keyClick(text, Qt::Key_Return);  // "Data."
    QTest::keyClicks(text, QStringLiteral("ta"));
    QTest::keyClick(text, Qt::Key_Tab);  // "Data.table(|)"
    QTest::keyClicks(text, QStringLiteral("'Orders'"));
    // After 'Orders' the cursor still stands inside the brackets of table(). End moves it behind
    // the closing one, so that .numRows applies to the result of the call.
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, QStringLiteral(".numRows);"));
    settle();
    EXPECT_FALSE(completion->csWindow()->isVisible());
    const QString typed = text->toPlainText();
    // The expected text starts with the line break, so the whole last line is compared. A leftover
    // of the typed letters, such as "DaData", would fail here.
    ASSERT_TRUE(typed.endsWith(QStringLiteral("\nTools.Log('rows ' + Data.table('Orders').numRows);"))) << typed.toStdString();

    editor->runButton();
    settleUntil([&] { return !editor->isRunning() && paneTexts(editor).join('|').contains("rows 3"); });
    EXPECT_TRUE(paneTexts(editor).join('|').contains(QStringLiteral("rows 3"))) << paneTexts(editor).join('|').toStdString();
    EXPECT_TRUE(editor->errorRows().isEmpty()) << editor->errorRows().join('|').toStdString();

    clickTabClose(doc, QStringLiteral("Count Orders"));
    choose(QStringLiteral("Save"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());
    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Count Orders"));
    KTScriptViewController* reopened = shownEditor(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->toPlainText().toStdString(), typed.toStdString());
    KTJavascriptRunController::setConsentQuestion({});
}

// A script of a few megabytes opened from the source list goes into the editor in pieces (the
// window keeps drawing meanwhile), and opening it changes nothing in the document.
TEST_F(Journey, ALongScriptOpensInPiecesAndChangesNothing)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QString code;
    // The loop stops by size, not by a number of lines: it ends with the first line that reaches
    // 2097152 characters. The running number makes each line different.
    for (int i = 0; code.size() < 2 * 1024 * 1024; ++i)
        code += QStringLiteral("Tools.Log('line %1'); // a long script\n").arg(i);
    // Put straight into the document's list instead of through addObject, which is why the source
    // list is reloaded by hand before the script can be opened from it.
    doc->scripts().append(KTDict{{"Name", "Long Script"}, {"Code String", code}});
    doc->sourceList()->reloadData();
    // From here on, a document marked as changed can only have been marked by opening or closing
    // the editor.
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    openFromSourceList(doc, QStringLiteral("Long Script"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    settleUntil([&] { return !editor->isLoading(); });
    // More than four passes show that the text did not go in all at once.
    EXPECT_GT(editor->loadPasses(), 4);
    // A piece that was left out or put in twice would change the length.
    EXPECT_EQ(editor->textView()->toPlainText().size(), code.size());
    // The text has to be editable once loading is over, not only shown.
    EXPECT_FALSE(editor->textView()->isReadOnly());
    // The change mark is checked after the tab has closed, because closing is when an editor's
    // text goes back to the document. Text that was merely loaded must not count as an edit.
    clickTabClose(doc, QStringLiteral("Long Script"));
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening a script changed nothing";
}

namespace {

// The script hosts this program started, as the system lists its processes.
QList<pid_t> scriptHosts()
{
    QList<pid_t> hosts;
    // Kept as bytes, to be compared directly with the parent field of each stat entry.
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
    // Linux has one directory under /proc for each process, named by its number. Entries such as
    // "self" do not convert to a number and are passed over below.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t pid = pid_t(entry.toInt(&isProcess));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the listing and this open. Its file is then gone, and the
        // entry is skipped.
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ..."
        const QByteArray text = stat.readAll();
        // The name may itself hold spaces and brackets, so it is taken from the first opening
        // bracket to the last closing one, not by splitting the whole line.
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skips the bracket and the space after it. From "4242 (KTScriptHost) S 4100 1" this
        // leaves "S", "4100", "1", so index 1 is the parent's process number.
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        // The name can be compared whole, since Linux keeps up to 15 characters of it here and
        // this one has 12. The state is not looked at, so a killed host counts until its parent
        // has collected it.
        if (text.mid(open + 1, close - open - 1) == "KTScriptHost" && rest.size() > 1 && rest.at(1) == me)
            hosts.append(pid);
    }
    return hosts;
}

// What any other connection finds in the database file, that is what is committed: the tables a
// person made, sorted, and the first answer of a query.
QStringList committedTables(const QString& path)
{
    DBDatabase file(path);
    // A failure is answered with a text that no table has as its name, so the comparison fails and
    // prints the reason instead of an empty list.
    if (!file.open())
        return {QStringLiteral("(unreadable)")};
    // In LIKE an underscore stands for any one character, so it is escaped to mean itself: DV\_%
    // leaves out names that begin with "DV_" but would keep one like "DVDs". The sorting matches
    // that of sorted() for the plain names used here.
    const DBCursorRef c = file.executeQuery(QStringLiteral(
        "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND name NOT LIKE 'DBL\\_%' ESCAPE '\\' AND name NOT LIKE 'DV\\_%' ESCAPE '\\' ORDER BY name"));
    if (!c)
        return {QStringLiteral("(no answer)")};
    QStringList names;
    for (int row = 0; row < c->rowCount(); ++row)
        names << c->rowAtIndex(row).stringAt(0);
    return names;
}

QStringList sorted(QStringList names)
{
    // Works on its own copy of the list, so the caller's stays in its order. Both sides of a
    // comparison need one order, and the expected tables in the cases are written in this one.
    names.sort();
    return names;
}

}  // namespace

// A script writes without end; meanwhile a person renames, creates, drops or redesigns a table;
// then the script host is killed. The person's change stays, in the document's lists and in its
// database alike (also after Save and reopening), and so do the rows the script wrote.
TEST_F(Journey, AScriptHostKilledTakesBackNothingDoneMeanwhile)
{
    // The three answers set here stand in for the person wherever the test would otherwise wait
    // for one. They are shared by the whole program, not tied to a document.
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    DVTableDesignView::setResponder([](const QString&, const QString&, const QStringList& buttons) {
        return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
    });
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList& buttons) {
        return buttons.contains(QStringLiteral("Delete")) ? QStringLiteral("Delete") : buttons.value(0);
    });
    // The test can return early, from a failed ASSERT or from the check inside the loop. The guard
    // clears the answers on those paths as well.
    const auto answeredByPeople = qScopeGuard([] {
        KTModalAlert::setResponder({});
        DVTableDesignView::setResponder({});
        KTJavascriptRunController::setConsentQuestion({});
    });
    // A new table named in the designer's naming bar: the table exists once Return is typed.
    auto designerOf = [](MyDocument* doc) { return dynamic_cast<DVTableDesignView*>(selectedController(doc)); };
    // Types the name but leaves Return to the caller, so that the table can be created at a chosen
    // moment. It reports with EXPECT, as ASSERT cannot be used in a function that returns a value,
    // and gives null when there is no name field.
    auto nameNewTable = [&](MyDocument* doc) {
        doc->createNewTable(nullptr);
        DVTableDesignView* d = nullptr;
        EXPECT_TRUE(settleUntil([&] { return (d = designerOf(doc)) != nullptr; }));
        QLineEdit* name = d ? d->askForNameText() : nullptr;
        EXPECT_TRUE(name && settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
        if (name)
            QTest::keyClicks(name, QStringLiteral("Notes"));
        return name;
    };
    // The loop below runs the steps of a case in the order before, script start, during, change,
    // kill. The first two may be empty and are tested before the call; change is called without a
    // test, so each case has to supply it.
    struct Case {
        const char* name;
        std::function<void(MyDocument*)> before;  // before the run
        std::function<void(MyDocument*)> during;  // while the script writes, up to its last step
        std::function<void(MyDocument*)> change;  // the step that changes the database
        QStringList tables;
        const char* contactsAs;  // where the 4 rows of Contacts are (null: dropped)
        QStringList notesFields;  // of the table Notes, when there is one
    };
    // Carries the name field from the during step of "create" to its change step. The event loop
    // runs in between and may delete the field; the pointer then becomes null and the step fails
    // cleanly instead of using a dead widget.
    QPointer<QLineEdit> naming;
    const Case cases[] = {
        {"rename", {}, {},
         [](MyDocument* doc) {
             QString why;
             KTDict contacts;
             for (const KTDict& t : doc->tables().dicts())
                 if (t.string(QStringLiteral("Name")) == QLatin1String("Contacts"))
                     contacts = t;
             EXPECT_TRUE(doc->renameObject(QStringLiteral("Tables"), contacts, QStringLiteral("People"), nullptr, &why))
                 << why.toStdString();
         },
         {"Orders", "People"}, "People", {}},
        {"create", {}, [&](MyDocument* doc) { naming = nameNewTable(doc); },
         [&](MyDocument*) {
             ASSERT_FALSE(naming.isNull());
             QTest::keyClick(naming, Qt::Key_Return);
         },
         {"Contacts", "Notes", "Orders"}, "Contacts", {"id"}},
        {"drop", {}, {},
         [](MyDocument* doc) {
             EXPECT_TRUE(static_cast<KTDocumentServices*>(doc)->removeTableNamed(QStringLiteral("Contacts")));
         },
         {"Orders"}, nullptr, {}},
        {"design change of an empty table",
         [&](MyDocument* doc) {
             // Creates the table before the script runs, waits until the database has it, then
             // closes the tab so that the during step opens a designer of its own.
             if (QLineEdit* name = nameNewTable(doc))
                 QTest::keyClick(name, Qt::Key_Return);
             ASSERT_TRUE(settleUntil([&] { return doc->database()->tablesList().contains(QStringLiteral("Notes")); }));
             clickTabClose(doc, QStringLiteral("Notes"));
         },
         [&](MyDocument* doc) {
             openFromSourceList(doc, QStringLiteral("Notes"), Qt::AltModifier);
             DVTableDesignView* designer = designerOf(doc);
             ASSERT_NE(designer, nullptr);
             designer->addRowButtonPressed(nullptr);
             RNEasyTableView* grid = designer->tableView();
             QLineEdit* editor = nullptr;
             // Row 0 is the id field every new table here starts with, so the added field is row
             // 1. Its editor may appear only after some turns of the event loop, hence the wait.
             ASSERT_TRUE(settleUntil([&] {
                 return (editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 0)))) != nullptr;
             }));
             QTest::keyClicks(editor, QStringLiteral("Title"));
             QTest::keyClick(editor, Qt::Key_Return);
             // The typed name has to have reached the design before this step ends. The change
             // step then has nothing left to do but commit it.
             ASSERT_TRUE(settleUntil([&] { return designer->objectValue(QStringLiteral("Name"), 1) == "Title"; }));
         },
         // Leaving the designer (the document tells it so) commits the design.
         [&](MyDocument* doc) { designerOf(doc)->cleanUp(); },
         {"Contacts", "Notes", "Orders"}, "Contacts", {"id", "Title"}},
    };
    const QString script = QStringLiteral("Keep Writing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, for example "design-change-of-an-empty-table.kelto",
        // so nothing an earlier case saved is opened by a later one.
        const QString file = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) + ".kelto";
        MyDocument* doc = openSample(file);
        ASSERT_NE(doc, nullptr);
        const QString path = doc->database()->path();
        if (c.before)
            c.before(doc);
        QString error;
        // The loop has no end of its own, so the host is sure to be still at work when it is
        // killed.
        const QString code = QStringLiteral("while (true) KeltoController.knAddRowAtEnd_('Orders');");
        ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", script}, {"Code String", code}}, &error))
            << error.toStdString();
        // Every case uses the same script name, so the runs of earlier cases are in this count and
        // have to be told from the new one.
        const qsizetype runs = runsOf(script).size();
        openFromSourceList(doc, script, Qt::AltModifier);  // Alt: run
        // An open transaction is the sign that the script's writes have begun to arrive.
        ASSERT_TRUE(settleUntil([&] { return doc->database()->holdsTransaction(); })) << "the script writes";
        if (c.during)
            c.during(doc);
        // An ASSERT that fails inside one of the steps leaves only that step, not the test. The
        // loop has to ask for it here, or it would go on with a half-prepared document.
        if (::testing::Test::HasFatalFailure())
            return;
        // The change lands while the script's writes are held in their transaction, and the host
        // dies right after it.
        ASSERT_TRUE(settleUntil([&] { return doc->database()->holdsTransaction(); }));
        // The during step lets the event loop run, and the transaction seen earlier may have been
        // committed in it. That is why the line above waits for one again right before the change.
        c.change(doc);
        const QList<pid_t> hosts = scriptHosts();
        // Exactly one host has to be there: none would mean that the script is not running, and a
        // second one that the wrong process might be killed.
        ASSERT_EQ(hosts.size(), 1);
        // SIGKILL cannot be caught, so the host gets no chance to finish or to report anything
        // before it goes.
        ASSERT_EQ(::kill(hosts.first(), SIGKILL), 0);
        ASSERT_TRUE(settleUntil([&] { return runsOf(script).size() > runs && runsOf(script).last()->endDate(); }));
        QStringList said;
        for (const KTConsoleMessage& m : runsOf(script).last()->messages())
            said << m.message();
        EXPECT_TRUE(said.contains(QStringLiteral("The script ended unexpectedly."))) << said.join(" | ").toStdString();

        // The lists and the database agree, on the person's change.
        EXPECT_EQ(sorted(doc->database()->tablesList()), c.tables);
        // Asked over a connection of its own, this shows that the change was really committed and
        // not just visible inside a transaction the document still holds.
        EXPECT_EQ(committedTables(path), c.tables);
        // Both sides are the field names joined by commas, since group_concat uses a comma when no
        // other separator is given. For the redesigned Notes that is "id,Title" twice.
        for (const QString& table : c.tables)
            EXPECT_EQ(committedAnswer(path, QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('%1')").arg(table)),
                      doc->database()->allNamesForTable(table).join(QLatin1Char(',')))
                << table.toStdString();
        // In the cases without a table Notes, the expected list is empty, and so must be the
        // answer for a table that does not exist.
        EXPECT_EQ(doc->database()->allNamesForTable(QStringLiteral("Notes")), c.notesFields);
        // Asks for both names in every case: the table must be found under the expected one with
        // its 4 rows, and not under the other. For "drop" contactsAs is null, which qstrcmp never
        // finds equal to a name, so both have to be missing.
        for (const char* name : {"Contacts", "People"})
            EXPECT_EQ(committedAnswer(path, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(name))),
                      qstrcmp(name, c.contactsAs) == 0 ? QStringLiteral("4") : QStringLiteral("(nothing)"))
                << name;
        // What the script wrote before its host died is kept.
        EXPECT_GT(committedAnswer(path, QStringLiteral("SELECT COUNT(*) FROM Orders")).toInt(), 3);

        // Saved and opened again, the document still lists what its database holds.
        MyDocument* again = saveCloseAndReopen(doc, file);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(sorted(again->database()->tablesList()), c.tables);
        // The path is asked for again, as the one kept above belongs to the document that has been
        // closed.
        EXPECT_EQ(committedTables(again->database()->path()), c.tables);
        if (c.contactsAs)
            EXPECT_EQ(again->database()->rowCountForTable(QString::fromLatin1(c.contactsAs)), 4);
        // Leaves nothing unsaved that closing could ask about, so the next case starts without
        // this document.
        again->updateChangeCount(KTDocumentBase::ChangeCleared);
        again->close();
        settle();
    }
}
