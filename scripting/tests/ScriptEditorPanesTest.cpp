// The script editor's panes: the console pane and the side panels show and hide as the
// buttons say, keep their sizes, and the snippets panel inserts a function skeleton.

#include "scripting/tests/ScriptTestSupport.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include "platform/KTToolbarItem.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ScriptEditorPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.addScript(QStringLiteral("Count"), QStringLiteral("var a;"));
        editor = std::make_unique<KTScriptViewController>(QStringLiteral("Count"), &fixture.doc, nullptr);
        editor->view()->resize(900, 600);
        editor->view()->show();
        QApplication::processEvents();
    }
    QWidget* console() const { return editor->mainSplit()->widget(1); }
    QWidget* host() const { return editor->sideSplit()->widget(1); }

    TestScriptDocument fixture;
    std::unique_ptr<KTScriptViewController> editor;
};

}  // namespace

TEST_F(ScriptEditorPanes, TheConsoleComesBackWithItsHeightAndKeepsItWhenTheWindowGrows)
{
    ASSERT_TRUE(editor->consoleOut());
    ASSERT_TRUE(console()->isVisible());
    editor->mainSplit()->setSizes({350, 200});
    QApplication::processEvents();
    const int height = console()->height();
    editor->toggleConsole();
    QApplication::processEvents();
    EXPECT_FALSE(editor->consoleOut());
    EXPECT_FALSE(console()->isVisible());
    EXPECT_GT(editor->textView()->height(), 400);
    editor->toggleConsole();
    QApplication::processEvents();
    EXPECT_TRUE(editor->consoleOut());
    EXPECT_EQ(console()->height(), height);

    // A larger window gives the room to the script text.
    editor->errorsButton();
    QApplication::processEvents();
    const int width = host()->width();
    editor->view()->resize(1300, 900);
    QApplication::processEvents();
    EXPECT_EQ(console()->height(), height);
    EXPECT_EQ(host()->width(), width);
}

TEST_F(ScriptEditorPanes, PanelButtonsShowSwapAndHideTheSidePanel)
{
    ASSERT_FALSE(editor->sidebarOut());
    ASSERT_FALSE(host()->isVisible());
    ASSERT_EQ(editor->currentSideView(), editor->errorsView());
    const struct {
        const char* button;
        bool out;
        const char* shown;
    } steps[] = {
        {"snippets", true, "snippets"},  // a hidden host shows with the chosen panel
        {"errors", true, "errors"},      // another panel's button swaps the panel
        {"errors", false, "errors"},     // the button of the panel on show hides the host
        {"errors", true, "errors"},
        {"find", true, "find"},          // the third panel
        {"find", false, "find"},
        {"snippets", true, "snippets"},
    };
    auto panel = [this](const char* name) {
        const QLatin1String n(name);
        return n == QLatin1String("errors") ? editor->errorsView()
               : n == QLatin1String("find") ? editor->findView()
                                            : editor->snippetsView();
    };
    for (const auto& s : steps) {
        // The buttons of the console pane's strip, clicked.
        auto* button = editor->view()->findChild<QToolButton*>(QLatin1String(s.button) + QLatin1String("Button"));
        ASSERT_TRUE(button) << s.button;
        button->click();
        QApplication::processEvents();
        EXPECT_EQ(editor->sidebarOut(), s.out) << s.button;
        EXPECT_EQ(host()->isVisible(), s.out) << s.button;
        QWidget* expected = panel(s.shown);
        EXPECT_EQ(editor->currentSideView(), expected) << s.button;
        EXPECT_EQ(expected->isVisible(), s.out) << s.button;
    }
}

TEST_F(ScriptEditorPanes, TheFindPanelListsTheLinesThatHoldTheTextAndSelectsAMatch)
{
    // Made on request, not offered by the identifier lists.
    KTToolbarItem* item = editor->toolbarItemForItemIdentifier(nullptr, QStringLiteral("Find"), true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label(), QStringLiteral("Find"));
    EXPECT_EQ(item->action(), QByteArray("findButton"));
    EXPECT_EQ(item->target(), editor.get());
    EXPECT_FALSE(editor->toolbarAllowedItemIdentifiers(nullptr).contains(QStringLiteral("Find")));
    ASSERT_TRUE(QMetaObject::invokeMethod(item->target(), item->action().constData()));
    QApplication::processEvents();
    ASSERT_EQ(editor->currentSideView(), editor->findView());
    ASSERT_TRUE(editor->findView()->isVisible());

    KTScriptEditorTextView* text = editor->textView();
    text->setPlainText(QStringLiteral("var total = 0;\nfor (x of list)\n  Total += x;\nlog(total);"));
    QLineEdit* field = editor->findPanelField();
    EXPECT_TRUE(field->hasFocus() || !QApplication::activeWindow());
    QTest::keyClicks(field, QStringLiteral("total"));
    QListWidget* results = editor->findPanelResults();
    QStringList rows;
    for (int i = 0; i < results->count(); ++i)
        rows << results->item(i)->text();
    EXPECT_EQ(rows, (QStringList{"1: var total = 0;", "3: Total += x;", "4: log(total);"}));
    // Choosing a line selects its match.
    results->setCurrentRow(1);
    emit results->itemActivated(results->item(1));
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("Total"));
    EXPECT_EQ(text->textCursor().selectionStart(), 33);
    // A text changed since: the list is made again rather than selecting something else.
    QTextCursor c(text->document());
    c.insertText(QStringLiteral("// top\n"));
    emit results->itemActivated(results->item(2));
    ASSERT_TRUE(KTTestWait::until([&] { return results->count() == 3 && results->item(0)->text().startsWith("2:"); }));
    QTest::keyClicks(field, QStringLiteral("zz"));
    EXPECT_EQ(results->count(), 0);
}

TEST_F(ScriptEditorPanes, TheSkeletonReplacesTheSelectionAndLeavesTheCaretInside)
{
    KTScriptEditorTextView* text = editor->textView();
    text->setPlainText(QStringLiteral("ab XX cd"));
    QTextCursor c = text->textCursor();
    c.setPosition(3);
    c.setPosition(5, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    editor->addButton();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("ab function () {\n\t\n}\n cd"));
    EXPECT_EQ(text->textCursor().position(), 3 + 15);
    EXPECT_FALSE(text->textCursor().hasSelection());
    text->undo();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("ab XX cd"));
}
