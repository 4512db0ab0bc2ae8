// The script editor's panes: the console pane and the side panels show and hide as the
// buttons say, keep their sizes, and the snippets panel inserts a function skeleton.

#include "scripting/tests/ScriptTestSupport.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QApplication>
#include <QSplitter>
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
    };
    for (const auto& s : steps) {
        if (QLatin1String(s.button) == QLatin1String("errors"))
            editor->errorsButton();
        else
            editor->snippetsButton();
        QApplication::processEvents();
        EXPECT_EQ(editor->sidebarOut(), s.out) << s.button;
        EXPECT_EQ(host()->isVisible(), s.out) << s.button;
        QWidget* expected = QLatin1String(s.shown) == QLatin1String("errors") ? editor->errorsView() : editor->snippetsView();
        EXPECT_EQ(editor->currentSideView(), expected) << s.button;
        EXPECT_EQ(expected->isVisible(), s.out) << s.button;
    }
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
