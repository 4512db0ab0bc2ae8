// The script editor tab: its toolbar follows the naming, names obey the rule, a rename reaches
// the forms, runs fill the errors table and the console pane, clean-ups store only changes.

#include "scripting/tests/ScriptTestSupport.h"

#include "platform/KTTextLines.h"
#include "platform/KTToolbarItem.h"
#include "toolkit/controls/KTRYZImagePopUpButton.h"
#include "toolkit/controls/KTShownText.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/editor/KTScriptDrapeView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "scripting/find/KTFileFindController_Normal.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        testConsole();
        KTJavascriptRunController::setConsentQuestion([this](QWidget*, const QString&) {
            ++questions;
            return allow;
        });
        fixture.addScript(QStringLiteral("Count"), QStringLiteral("Tools.Log('one');"));
    }
    void TearDown() override { KTJavascriptRunController::setConsentQuestion({}); }

    std::unique_ptr<KTScriptViewController> editorFor(const QString& name)
    {
        return std::make_unique<KTScriptViewController>(name, &fixture.doc, nullptr);
    }
    static QList<KTToolbarItem*> items(KTScriptViewController& editor)
    {
        QList<KTToolbarItem*> list;
        // The editor's own items (the window's standard ones act on the document).
        for (const char* id : {"Run", "Edit Externally", "Console", "Clear", "Rename", "Delete"}) {
            EXPECT_TRUE(editor.toolbarDefaultItemIdentifiers(nullptr).contains(QLatin1String(id))) << id;
            list << editor.toolbarItemForItemIdentifier(nullptr, QLatin1String(id), true);
        }
        return list;
    }
    static bool runAndWait(KTScriptViewController& editor)
    {
        editor.runButton();
        return waitUntil([&] { return !editor.isRunning(); });
    }
    static QStringList pane(KTScriptViewController& editor)
    {
        QStringList texts;
        for (int i = 0; i < editor.consoleView()->topLevelItemCount(); ++i)
            for (int j = 0; j < editor.consoleView()->topLevelItem(i)->childCount(); ++j)
                texts << editor.consoleView()->topLevelItem(i)->child(j)->text(0);
        return texts;
    }
    QStringList names() const
    {
        QStringList list;
        for (const KTDict& s : fixture.doc.scripts().dicts())
            list << s.string(QStringLiteral("Name"));
        return list;
    }

    TestScriptDocument fixture;
    int questions = 0;
    bool allow = true;
};

}  // namespace

TEST_F(ScriptEditor, ToolbarWaitsForANameAndTheNameRuleHolds)
{
    auto editor = editorFor(QString());
    const QList<KTToolbarItem*> toolbar = items(*editor);
    for (KTToolbarItem* item : toolbar)
        EXPECT_FALSE(item->isEnabled()) << item->label().toStdString() << " before the script has a name";
    EXPECT_FALSE(editor->drape()->isHidden());
    editor->beginAskForName(true);
    EXPECT_FALSE(editor->findIsOpenable());

    // Refused names leave the bar open with the typed text; letter case makes a name new.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"", false}, {"Count", false}, {"count", true}};
    for (const auto& c : cases) {
        editor->nameField()->setText(QString::fromUtf8(c.typed));
        editor->askForNameOK();
        EXPECT_EQ(editor->attsIsOpen(), !c.accepted) << c.typed;
        EXPECT_EQ(editor->name(), c.accepted ? QString::fromUtf8(c.typed) : QString()) << c.typed;
    }
    EXPECT_EQ(names(), QStringList({"Count", "count"}));
    const KTDict record = fixture.doc.scripts().dicts().last();
    EXPECT_TRUE(record.contains(QStringLiteral("Meta: Date Created")));
    EXPECT_TRUE(record.contains(QStringLiteral("Code String")));
    for (KTToolbarItem* item : toolbar)
        EXPECT_TRUE(item->isEnabled()) << item->label().toStdString() << " once named";
    EXPECT_TRUE(editor->drape()->isHidden());
    EXPECT_TRUE(editor->findIsOpenable());

    // Cancel of a rename cancels: the name stays.
    editor->renameMe();
    ASSERT_TRUE(editor->attsIsOpen());
    editor->nameField()->setText(QStringLiteral("Other"));
    editor->askForNameCancel();
    EXPECT_FALSE(editor->attsIsOpen());
    EXPECT_EQ(editor->name(), QStringLiteral("count"));
    EXPECT_EQ(names(), QStringList({"Count", "count"}));
}

TEST_F(ScriptEditor, ARenameReachesEveryFormControlThatActsOnTheScript)
{
    auto control = [](const QString& script) {
        return KTDict{{QStringLiteral("Info"), KTDict{{QStringLiteral("Control Action Script"), script}}}};
    };
    KTList controls = KTList::make();
    controls.append(control(QStringLiteral("Count")));
    controls.append(control(QStringLiteral("Other")));
    KTList second = KTList::make();
    second.append(control(QStringLiteral("Count")));
    fixture.doc.forms().append(KTDict{{QStringLiteral("Name"), QStringLiteral("F1")}, {QStringLiteral("Controls"), controls}});
    fixture.doc.forms().append(KTDict{{QStringLiteral("Name"), QStringLiteral("F2")}, {QStringLiteral("Controls"), second}});

    auto editor = editorFor(QStringLiteral("Count"));
    editor->renameMe();
    editor->nameField()->setText(QStringLiteral("Tally"));
    editor->renameMe();  // Rename again commits
    EXPECT_FALSE(editor->attsIsOpen());
    EXPECT_EQ(editor->name(), QStringLiteral("Tally"));
    EXPECT_EQ(names(), QStringList({"Tally"}));
    QStringList acts;
    for (const KTDict& form : fixture.doc.forms().dicts())
        for (const KTDict& c : form.list(QStringLiteral("Controls")).dicts())
            acts << c.dict(QStringLiteral("Info")).string(QStringLiteral("Control Action Script"));
    EXPECT_EQ(acts, QStringList({"Tally", "Other", "Tally"}));
}

TEST_F(ScriptEditor, ARunShowsItsOutputAndItsErrorsUntilTheNextRun)
{
    auto editor = editorFor(QStringLiteral("Count"));
    editor->textView()->setPlainText(QStringLiteral("Tools.Log('first');\nvar a = 1;\nnoSuchFunction();\n"));
    ASSERT_TRUE(runAndWait(*editor));
    EXPECT_EQ(questions, 1) << "the document's scripts were not allowed: Run asks";
    ASSERT_EQ(editor->errorRows().size(), 1);
    EXPECT_TRUE(editor->errorRows().first().startsWith(QStringLiteral("#3: "))) << editor->errorRows().first().toStdString();
    EXPECT_TRUE(pane(*editor).contains(QStringLiteral("first"))) << pane(*editor).join('|').toStdString();
    // The text ran as typed; the record has it only after a clean-up.
    EXPECT_EQ(fixture.doc.scripts().dicts().first().string(QStringLiteral("Code String")), QStringLiteral("Tools.Log('one');"));

    editor->textView()->setPlainText(QStringLiteral("Tools.Log('second');"));
    ASSERT_TRUE(runAndWait(*editor));
    EXPECT_EQ(questions, 1) << "asked once per editor";
    EXPECT_TRUE(editor->errorRows().isEmpty());
    EXPECT_TRUE(pane(*editor).contains(QStringLiteral("second")));
}

TEST_F(ScriptEditor, RunDoesNothingWhenTheUserDoesNotAllowTheScripts)
{
    allow = false;
    auto editor = editorFor(QStringLiteral("Count"));
    editor->runButton();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(editor->isRunning());
    EXPECT_TRUE(pane(*editor).isEmpty());
}

TEST_F(ScriptEditor, CleanUpStoresChangesOnlyAndNamesAnUnnamedScript)
{
    fixture.addScript(QStringLiteral("untitled 1"), QString());
    {
        auto editor = editorFor(QStringLiteral("Count"));
        fixture.doc.setChanged(false);
        editor->cleanUp();
        EXPECT_FALSE(fixture.doc.isDocumentEdited()) << "an editor only looked at changes nothing";
        editor->textView()->setPlainText(QStringLiteral("x = 2;"));
        editor->cleanUp();
        EXPECT_TRUE(fixture.doc.isDocumentEdited());
        EXPECT_EQ(fixture.doc.scripts().dicts().first().string(QStringLiteral("Code String")), QStringLiteral("x = 2;"));
    }
    auto fresh = editorFor(QString());
    // Neither named nor given text: nothing is made.
    fresh->cleanUp();
    EXPECT_EQ(names(), QStringList({"Count", "untitled 1"}));
    EXPECT_TRUE(fresh->name().isEmpty());
    fresh->textView()->setPlainText(QStringLiteral("y = 3;"));
    fresh->cleanUp();
    EXPECT_EQ(fresh->name(), QStringLiteral("untitled 2"));
    fresh->textView()->setPlainText(QStringLiteral("y = 4;"));
    fresh->cleanUp();
    EXPECT_EQ(names(), QStringList({"Count", "untitled 1", "untitled 2"}));
    EXPECT_EQ(fixture.doc.scripts().dicts().last().string(QStringLiteral("Code String")), QStringLiteral("y = 4;"));
}
// A long script goes into the editor in pieces, one per pass of the event loop, so no pass
// holds the window for the whole text: meanwhile the text is read-only and whole for a clean-up
// or a run; once in, it is no undo step and no change to the document.
TEST_F(ScriptEditor, ALongScriptOpensInPiecesWithoutAnUndoStepOrAChange)
{
    const int chunk = KTScriptViewController::loadChunkChars();
    KTScriptViewController::setLoadChunkChars(1000);
    QString text;
    for (int i = 0; text.size() < 40'000; ++i)
        text += QStringLiteral("function f%1(a) { return a * %1; } // line %1\n").arg(i);
    text += QStringLiteral("Tools.Log('last');");
    fixture.addScript(QStringLiteral("Long"), text);
    ASSERT_FALSE(fixture.doc.isDocumentEdited());
    auto editor = editorFor(QStringLiteral("Long"));
    QSignalSpy loaded(editor.get(), &KTScriptViewController::textLoaded);
    EXPECT_TRUE(editor->isLoading());
    EXPECT_LT(editor->textView()->toPlainText().size(), 2000);
    EXPECT_TRUE(editor->textView()->isReadOnly());
    EXPECT_EQ(editor->currentText(), text);
    editor->cleanUp();  // while it loads: nothing to store
    EXPECT_FALSE(fixture.doc.isDocumentEdited());
    ASSERT_TRUE(waitUntil([&] { return loaded.count() > 0; }));
    EXPECT_FALSE(editor->isLoading());
    EXPECT_GE(editor->loadPasses(), 40);
    EXPECT_EQ(editor->textView()->toPlainText(), text);
    EXPECT_FALSE(editor->textView()->isReadOnly());
    EXPECT_FALSE(editor->textView()->document()->isUndoAvailable());
    editor->cleanUp();
    EXPECT_FALSE(fixture.doc.isDocumentEdited());

    // A short text is put in at once; another text given while one loads replaces it.
    KTScriptViewController::setLoadChunkChars(chunk);
    auto second = editorFor(QStringLiteral("Count"));
    EXPECT_FALSE(second->isLoading());
    EXPECT_EQ(second->loadPasses(), 1);
    KTScriptViewController::setLoadChunkChars(1000);
    auto third = editorFor(QStringLiteral("Long"));
    EXPECT_TRUE(third->isLoading());
    third->finishLoading();
    EXPECT_EQ(third->textView()->toPlainText(), text);
    EXPECT_FALSE(third->textView()->isReadOnly());
    KTScriptViewController::setLoadChunkChars(chunk);
}

// A script whose lines the editor does not lay out (one of four million characters; a screen of
// long ones; a short one of alternating isolates, as costly) is shown read-only, each costly line
// cut, with a word; the script's own text is what is copied from it, run and stored, and nothing
// is stored while it is only looked at. A text that fits again is edited as ever.
TEST_F(ScriptEditor, AScriptOfLinesPastWhatTheEditorLaysOutIsShownCutAndKeptWhole)
{
    const QString longLine = QStringLiteral("var data = \"") + QString(4'000'000, QLatin1Char('x')) + QStringLiteral("\";");
    const QString screen = (QString(KTTextLines::maxLineChars * 2 / 3 + 1, QLatin1Char('y')) + QStringLiteral("\n")).repeated(3);
    const QString isolates = QStringLiteral("var s = '") + QStringLiteral("\u2067\u2066").repeated(60000) + QStringLiteral("';");
    for (const QString& text : {QStringLiteral("// head\r\n") + longLine + QStringLiteral("\nTools.Log(1);"), screen,
                                QStringLiteral("// isolates\n") + isolates + QStringLiteral("\nTools.Log(s.length);")}) {
        SCOPED_TRACE(text.size());
        fixture.addScript(QStringLiteral("Data"), text);
        fixture.doc.setChanged(false);
        auto editor = editorFor(QStringLiteral("Data"));
        editor->finishLoading();
        QTextDocument* shown = editor->textView()->document();
        EXPECT_TRUE(editor->showsCut());
        EXPECT_TRUE(editor->textView()->isReadOnly());
        EXPECT_EQ(shown->toPlainText(), KTTextLines::shownText(text));
        EXPECT_EQ(editor->currentText(), text);
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = editor->view()->findChild<QMessageBox*>(QStringLiteral("ScriptShownCutAlert"))); }));
        EXPECT_EQ(alert->text(), QStringLiteral("The script \u201cData\u201d is shown read-only."));
        alert->close();

        // A copy from within the cut line's start to past its cut takes the rest of the line.
        const QTextBlock cut = shown->findBlockByNumber(1);
        EXPECT_TRUE(cut.text().endsWith(QChar(0x2026)));
        QTextCursor part(shown);
        part.setPosition(cut.position() + 4);
        part.setPosition(cut.position() + cut.length() - 1, QTextCursor::KeepAnchor);
        editor->textView()->setTextCursor(part);
        editor->textView()->copy();
        const qsizetype second = KTTextLines::positionInText(text, 1, 0);
        const qsizetype end = KTTextLines::positionInText(text, 2, 0) - 1;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(second + 4, end - second - 4));
        editor->textView()->selectAll();
        editor->textView()->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

        QTest::keyClicks(editor->textView(), QStringLiteral("typed"));
        editor->cleanUp();
        EXPECT_FALSE(fixture.doc.isDocumentEdited());
        EXPECT_EQ(fixture.doc.scripts().dicts().last().string(QStringLiteral("Code String")), text);

        // The script changed elsewhere to a text the editor lays out: edited as ever.
        fixture.doc.scripts().dicts().last().set(QStringLiteral("Code String"), QStringLiteral("var a;"));
        editor->refresh();
        EXPECT_FALSE(editor->showsCut());
        EXPECT_FALSE(editor->textView()->isReadOnly());
        EXPECT_EQ(editor->currentText(), QStringLiteral("var a;"));
        fixture.doc.scripts().removeAt(fixture.doc.scripts().count() - 1);
    }
    QGuiApplication::clipboard()->clear();
}

// An error of a million characters a script reports is kept whole in the errors table, whose
// row is measured by what of it shows, and its line in the console pane shows its start.
TEST_F(ScriptEditor, AnErrorOfAMillionCharactersIsShownByWhatShows)
{
    auto editor = editorFor(QStringLiteral("Count"));
    const QString message = QStringLiteral("bad ").repeated(250'000);
    editor->scriptError({{QStringLiteral("message"), message}, {QStringLiteral("lineNumber"), 3}});
    ASSERT_EQ(editor->errorRows(), QStringList{QStringLiteral("#3: ") + message});
    QListWidget* table = editor->errorsTable();
    QStyleOptionViewItem option;
    option.initFrom(table);
    EXPECT_LE(table->itemDelegate()->sizeHint(option, table->model()->index(0, 0)).width(), KTShownText::kWidest + 64);
    const QStringList lines = pane(*editor);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.last().size(), KTConsolePage::shownChars + 1);
}

// A clean-up (leaving the tab, saving) while a Replace All still goes in pieces stores its whole
// result, never a text half replaced.
TEST_F(ScriptEditor, ACleanUpDuringALongReplaceAllStoresItsWholeResult)
{
    const int chunk = KTFileFindController_Normal::replaceChunkChars();
    KTFileFindController_Normal::setReplaceChunkChars(500);
    const QString text = QStringLiteral("Tools.Log('a-b');\n").repeated(1000);
    fixture.addScript(QStringLiteral("Many"), text);
    auto editor = editorFor(QStringLiteral("Many"));
    editor->finishLoading();
    KTFileFindView* bar = editor->fileFindView();
    ASSERT_NE(bar, nullptr);
    bar->findField()->setText(QStringLiteral("a-b"));
    bar->controlTextDidChange();
    bar->replaceField()->setText(QStringLiteral("b-a"));
    bar->replaceAll();
    EXPECT_TRUE(bar->controller()->isReplacing());
    editor->cleanUp();
    const QString replaced = QString(text).replace(QStringLiteral("a-b"), QStringLiteral("b-a"));
    EXPECT_EQ(fixture.doc.scripts().dicts().last().string(QStringLiteral("Code String")), replaced);
    EXPECT_TRUE(fixture.doc.isDocumentEdited());
    EXPECT_FALSE(editor->textView()->isReadOnly());
    KTFileFindController_Normal::setReplaceChunkChars(chunk);
}

// The Edit Externally item stays with the window's toolbar after its editor went (the tab
// closed): its menu, opened then, lists nothing and reaches nothing of the editor.
TEST_F(ScriptEditor, TheEditExternallyMenuOutlivingItsEditorReachesNothingOfIt)
{
    auto editor = editorFor(QStringLiteral("Count"));
    std::unique_ptr<KTToolbarItem> item(editor->toolbarItemForItemIdentifier(nullptr, QStringLiteral("Edit Externally"), true));
    ASSERT_TRUE(item && item->view());
    auto* button = qobject_cast<KTRYZImagePopUpButton*>(item->view());
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());  // "Default Application" at least
    editor.reset();
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_TRUE(menu->actions().isEmpty());
}
