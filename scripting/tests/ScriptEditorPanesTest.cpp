// The script editor's panes: the console pane and the side panels show and hide as the
// buttons say, keep their sizes, and the snippets panel inserts a function skeleton.

#include "scripting/tests/ScriptTestSupport.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTTestWait.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ScriptEditorPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The end states at once; the slides have a test of their own.
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        fixture.addScript(QStringLiteral("Count"), QStringLiteral("var a;"));
        editor = std::make_unique<KTScriptViewController>(QStringLiteral("Count"), &fixture.doc, nullptr);
        editor->view()->resize(900, 600);
        editor->view()->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        editor.reset();
        RNBlockAnimator::reset();
        RNAnimationClock::setManual(false);
        KTEnvironment::setModifiersOverride({});
        KTSettings::standard().remove(QStringLiteral("Animations"));
    }
    QWidget* console() const { return editor->mainSplit()->widget(1); }
    QWidget* host() const { return editor->sideSplit()->widget(1); }
    QString consoleImage() const { return editor->consoleToggle()->property("imageName").toString(); }
    // The clip the main split view fills when no pane slides.
    QRect splitClip() const { return editor->mainSplit()->parentWidget()->rect(); }
    void stripMouse(QEvent::Type type, QPoint at)
    {
        QWidget* strip = editor->consoleStrip();
        QMouseEvent event(type, at, strip->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    }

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
    EXPECT_EQ(consoleImage(), "SB2_ConsoleClose");
    // The console button, clicked in its strip: the pane goes, the strip and its button stay,
    // just below the script text, 22 points high.
    QTest::mouseClick(editor->consoleToggle(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(editor->consoleOut());
    EXPECT_FALSE(console()->isVisible());
    EXPECT_GT(editor->textView()->height(), 400);
    QWidget* strip = editor->consoleStrip();
    ASSERT_TRUE(strip->isVisible());
    ASSERT_TRUE(editor->consoleToggle()->isVisible());
    EXPECT_EQ(strip->height(), 22);
    const QRect text(editor->textView()->mapTo(editor->view(), QPoint(0, 0)), editor->textView()->size());
    EXPECT_EQ(strip->mapTo(editor->view(), QPoint(0, 0)).y(), text.bottom() + 1);
    EXPECT_EQ(strip->mapTo(editor->view(), QPoint(0, strip->height())).y(), editor->view()->height());
    EXPECT_EQ(consoleImage(), "SB2_ConsoleOpen");
    // The second press brings the pane back at its former height.
    QTest::mouseClick(editor->consoleToggle(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(editor->consoleOut());
    EXPECT_EQ(console()->height(), height);
    EXPECT_EQ(consoleImage(), "SB2_ConsoleClose");
    EXPECT_EQ(editor->mainSplit()->geometry(), splitClip());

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
        {"console", true, "snippets"},  // the console hides; the strip's buttons still work
        {"snippets", false, "snippets"},
        {"errors", true, "errors"},     // any panel button shows a hidden host with its panel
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
        ASSERT_TRUE(button->isVisible()) << s.button;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(editor->sidebarOut(), s.out) << s.button;
        EXPECT_EQ(host()->isVisible(), s.out) << s.button;
        QWidget* expected = panel(s.shown);
        EXPECT_EQ(editor->currentSideView(), expected) << s.button;
        EXPECT_EQ(expected->isVisible(), s.out) << s.button;
    }
}

// With "Animations" on, a pane slides as one block of 0.2 s (3 s with Shift): the state turns at
// once, the end state follows the block, and a press meanwhile does nothing.
TEST_F(ScriptEditorPanes, PanesSlideAsOneBlockAndRefusePressesWhileTheySlide)
{
    KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    const int height = console()->height();
    RNAnimationClock::clearStarted();
    editor->toggleConsole();
    ASSERT_TRUE(RNBlockAnimator::isAnimating());
    EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.2});
    EXPECT_FALSE(editor->consoleOut());
    EXPECT_TRUE(console()->isVisible());  // still sliding out of sight
    EXPECT_EQ(consoleImage(), "SB2_ConsoleClose");
    RNAnimationClock::advance(0.1);
    EXPECT_GT(editor->mainSplit()->height(), splitClip().height());  // growing downwards
    EXPECT_EQ(editor->mainSplit()->y(), 0);                          // from its top edge
    editor->toggleConsole();  // refused while the block runs
    editor->errorsButton();
    EXPECT_FALSE(editor->consoleOut());
    EXPECT_FALSE(editor->sidebarOut());
    RNAnimationClock::advance(1.0);
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
    EXPECT_FALSE(console()->isVisible());
    EXPECT_EQ(consoleImage(), "SB2_ConsoleOpen");
    EXPECT_EQ(editor->mainSplit()->geometry(), splitClip());

    // Shift stretches the next slide; the console comes back at its height.
    KTEnvironment::setModifiersOverride([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
    RNAnimationClock::clearStarted();
    editor->toggleConsole();
    KTEnvironment::setModifiersOverride({});
    EXPECT_EQ(RNAnimationClock::started(), QList<double>{3.0});
    RNAnimationClock::advance(1.0);
    EXPECT_TRUE(RNBlockAnimator::isAnimating());
    RNAnimationClock::advance(2.5);
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
    EXPECT_TRUE(console()->isVisible());
    EXPECT_EQ(console()->height(), height);
    EXPECT_EQ(consoleImage(), "SB2_ConsoleClose");

    // The side panel host slides in from the right with the chosen panel.
    editor->snippetsButton();
    EXPECT_TRUE(editor->sidebarOut());
    EXPECT_GT(editor->sideSplit()->width(), editor->sideSplit()->parentWidget()->width());
    RNAnimationClock::advance(1.0);
    EXPECT_EQ(editor->sideSplit()->geometry(), editor->sideSplit()->parentWidget()->rect());
    EXPECT_TRUE(host()->isVisible());
    EXPECT_EQ(editor->currentSideView(), editor->snippetsView());

    // The naming bar slides down over the panes and back up.
    editor->renameMe();
    EXPECT_TRUE(editor->attsIsOpen());
    RNAnimationClock::advance(1.0);
    QWidget* bar = editor->nameField()->parentWidget();
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(editor->mainSplit()->parentWidget()->y(), bar->height());
    EXPECT_EQ(editor->nameField()->text(), "Count");
    editor->askForNameOK();
    EXPECT_FALSE(editor->attsIsOpen());
    RNAnimationClock::advance(1.0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(editor->mainSplit()->parentWidget()->geometry(), editor->view()->rect());
}

// Right of its first 59 points, the strip drags the console's divider, which keeps 100 points
// from the split view's top and bottom; while the console is hidden nothing is dragged.
TEST_F(ScriptEditorPanes, TheStripDragsTheConsoleDividerWithinItsLimits)
{
    const int start = console()->height();
    const int total = editor->mainSplit()->height() - editor->mainSplit()->handleWidth();
    const struct {
        int x, dy;
        int expected;
    } drags[] = {
        {200, -50, start + 50},  // up: the console grows
        {200, 30, start + 20},
        {30, -80, start + 20},   // the first 59 points drag nothing
        {200, -2000, total - 100},
        {200, 2000, 100},
    };
    for (const auto& d : drags) {
        const int y = 10;
        stripMouse(QEvent::MouseButtonPress, QPoint(d.x, y));
        stripMouse(QEvent::MouseMove, QPoint(d.x, y + d.dy));
        stripMouse(QEvent::MouseButtonRelease, QPoint(d.x, y + d.dy));
        QApplication::processEvents();
        EXPECT_EQ(console()->height(), d.expected) << d.x << " " << d.dy;
    }
    editor->toggleConsole();
    const int textHeight = editor->textView()->height();
    stripMouse(QEvent::MouseButtonPress, QPoint(200, 10));
    stripMouse(QEvent::MouseMove, QPoint(200, -100));
    stripMouse(QEvent::MouseButtonRelease, QPoint(200, -100));
    EXPECT_EQ(editor->textView()->height(), textHeight);
    editor->toggleConsole();
    EXPECT_EQ(console()->height(), 100);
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
