// Scripts as a person runs them: every script of the sample started from the source list ends
// without an error and writes what it counts to the script console.

#include "app/tests/KTJourney.h"

#include "scripting/completion/KTCodeSenseController.h"
#include "scripting/completion/KTCodeSenseWindow.h"
#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include "shell/sourcelist/KTNewSourceList.h"

#include <QTreeWidget>

namespace {

// The console's runs of the named script, newest last.
QList<KTConsoleSessionRef> runsOf(const QString& script)
{
    QList<KTConsoleSessionRef> runs;
    for (const KTConsoleSessionRef& s : KTGlobalScriptConsoleController::sharedController()->set().sessions())
        if (s && s->scriptName() == script)
            runs.append(s);
    return runs;
}

}  // namespace

TEST_F(Journey, EverySampleScriptRunsFromTheSourceListWithoutAnError)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const KTList scripts = doc->scripts();
    ASSERT_FALSE(scripts.isEmpty());
    for (const KTDict& script : scripts.dicts()) {
        const QString name = script.string(QStringLiteral("Name"));
        const qsizetype before = runsOf(name).size();
        openFromSourceList(doc, name, Qt::AltModifier);  // Alt: run instead of edit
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
        ASSERT_TRUE(doc->filePath().isEmpty());
        const qsizetype before = runsOf("Count Orders").size();
        openFromSourceList(doc, QStringLiteral("Count Orders"), Qt::AltModifier);
        ASSERT_TRUE(settleUntil([&] { return runsOf("Count Orders").size() > before && runsOf("Count Orders").last()->endDate(); }));
        EXPECT_EQ(runsOf("Count Orders").last()->documentPath(), doc->displayName());
        names << doc->displayName();
    }
    EXPECT_NE(names.at(0), names.at(1));
    KTGlobalScriptConsoleController* console = KTGlobalScriptConsoleController::sharedController();
    console->reloadData();
    QStringList rows;
    for (int row = 0; row < console->sourceListItems().size(); ++row)
        rows << console->rowTitle(row);
    EXPECT_TRUE(rows.contains(names.at(0)) && rows.contains(names.at(1))) << rows.join(", ").toStdString();
}

namespace {
KTScriptViewController* shownEditor(QObject* controller)
{
    return qobject_cast<KTScriptViewController*>(controller);
}

// The texts the editor's console pane shows, session headings and lines.
QStringList paneTexts(KTScriptViewController* editor)
{
    QStringList texts;
    KTConsolePage* page = editor->consoleView();
    for (int i = 0; i < page->topLevelItemCount(); ++i) {
        QTreeWidgetItem* session = page->topLevelItem(i);
        for (int j = 0; j < session->childCount(); ++j)
            texts << session->child(j)->text(0);
    }
    return texts;
}
}  // namespace

TEST_F(Journey, AScriptOpenedTypedRunAndSavedKeepsItsText)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    ASSERT_EQ(selectedTabType(doc), QStringLiteral("ScriptEditor"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening a script changed nothing";
    const QString before = editor->textView()->toPlainText();
    ASSERT_FALSE(before.isEmpty());

    // Typed at the end: a line that logs.
    KTScriptEditorTextView* text = editor->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("Tools.Log(\"typed here\");"));
    settle();
    const QString typed = text->toPlainText();
    ASSERT_TRUE(typed.endsWith(QStringLiteral("Tools.Log(\"typed here\");"))) << typed.toStdString();

    // Run: the output shows in the editor's console pane.
    editor->runButton();
    settleUntil([&] { return !editor->isRunning() && paneTexts(editor).join('|').contains("typed here"); });
    EXPECT_FALSE(editor->isRunning());
    EXPECT_TRUE(editor->consoleOut());
    EXPECT_TRUE(paneTexts(editor).join('|').contains(QStringLiteral("typed here"))) << paneTexts(editor).join('|').toStdString();
    EXPECT_TRUE(editor->errorRows().isEmpty()) << editor->errorRows().join('|').toStdString();

    clickTabClose(doc, QStringLiteral("Count Orders"));
    EXPECT_EQ(doc->scripts().dicts().last().string(QStringLiteral("Code String")).toStdString(), typed.toStdString());
    EXPECT_TRUE(doc->isDocumentEdited());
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
    EXPECT_EQ(completion->matches(), QStringList{QStringLiteral("Data")});
    QTest::keyClick(text, Qt::Key_Return);  // "Data."
    QTest::keyClicks(text, QStringLiteral("ta"));
    QTest::keyClick(text, Qt::Key_Tab);  // "Data.table(|)"
    QTest::keyClicks(text, QStringLiteral("'Orders'"));
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, QStringLiteral(".numRows);"));
    settle();
    EXPECT_FALSE(completion->csWindow()->isVisible());
    const QString typed = text->toPlainText();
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
    for (int i = 0; code.size() < 2 * 1024 * 1024; ++i)
        code += QStringLiteral("Tools.Log('line %1'); // a long script\n").arg(i);
    doc->scripts().append(KTDict{{"Name", "Long Script"}, {"Code String", code}});
    doc->sourceList()->reloadData();
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    openFromSourceList(doc, QStringLiteral("Long Script"));
    KTScriptViewController* editor = shownEditor(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    settleUntil([&] { return !editor->isLoading(); });
    EXPECT_GT(editor->loadPasses(), 4);
    EXPECT_EQ(editor->textView()->toPlainText().size(), code.size());
    EXPECT_FALSE(editor->textView()->isReadOnly());
    clickTabClose(doc, QStringLiteral("Long Script"));
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening a script changed nothing";
}
