// The script editor's find bar as a person uses it: open a script, Ctrl+F, type what to find,
// replace it once, switch to regular expressions and replace every other occurrence, close the
// bar, close the tab, save, and find the replaced text in the script after reopening.

#include "app/tests/KTJourney.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/find/KTFileFindBorderlessButton.h"
#include "scripting/find/KTFileFindController_Normal.h"
#include "scripting/find/KTFileFindGradientButton.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"

#include <QRegularExpression>

TEST_F(Journey, AScriptIsSearchedAndReplacedInTheFindBarAndKeepsTheChangesWhenSaved)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    KTFileFindView* bar = editor->fileFindView();
    ASSERT_NE(bar, nullptr);
    const QString original = text->toPlainText();
    const QRegularExpression orders(QStringLiteral("orders"), QRegularExpression::CaseInsensitiveOption);
    ASSERT_GE(original.count(orders), 2) << original.toStdString();

    // Ctrl+F in the text (Edit ▸ Find…) opens the bar.
    text->moveCursor(QTextCursor::Start);
    pressKeys(text, QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(bar->isOpen());
    EXPECT_EQ(selectedTabType(doc), QStringLiteral("ScriptEditor"));
    EXPECT_EQ(bar->geometry().bottom() + 1, text->geometry().top()) << "the text moves down under the bar";

    // Typing searches as it goes; Replace puts the replacement in place of the match.
    QTest::keyClicks(bar->findField(), QStringLiteral("orders"));
    const int first = int(original.indexOf(orders));
    EXPECT_EQ(text->textCursor().selectionStart(), first);
    EXPECT_EQ(text->textCursor().selectedText().toLower(), QStringLiteral("orders"));
    QTest::keyClicks(bar->replaceField(), QStringLiteral("Bookings"));
    QTest::mouseClick(bar->replaceControl(), Qt::LeftButton);
    QString expected = original;
    expected.replace(first, 6, QStringLiteral("Bookings"));
    EXPECT_EQ(text->toPlainText().toStdString(), expected.toStdString());

    // Regular expressions: every other occurrence, its first letter kept by a group.
    QTest::mouseClick(bar->regexToggle(), Qt::LeftButton);
    ASSERT_TRUE(bar->regexMode());
    bar->findField()->clear();
    QTest::keyClicks(bar->findField(), QStringLiteral("(o)rders"));
    bar->replaceField()->clear();
    QTest::keyClicks(bar->replaceField(), QStringLiteral("\\1rder list"));
    QTest::mouseClick(bar->replaceAllControl(), Qt::LeftButton);
    expected.replace(QRegularExpression(QStringLiteral("(o)rders"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("\\1rder list"));
    EXPECT_EQ(text->toPlainText().toStdString(), expected.toStdString());

    QTest::mouseClick(bar->closeControl(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(text->geometry().top(), 0);

    clickTabClose(doc, QStringLiteral("Count Orders"));
    choose(QStringLiteral("Save"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Count Orders"));
    auto* reopened = qobject_cast<KTScriptViewController*>(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->toPlainText().toStdString(), expected.toStdString());
}

// A Replace All past the bound, as a person makes one: a line of "a" typed into the script,
// every "a" replaced by the 32,767 characters the field takes (pasted). The bar refuses it and
// says so on the replace field; the script keeps its text, and a Replace All within the bounds
// goes on working.
TEST_F(Journey, AReplaceAllPastTheBoundIsRefusedOnTheBarAndChangesNothing)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    KTFileFindView* bar = editor->fileFindView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("// ") + QString(40, QLatin1Char('a')));
    const QString typed = text->toPlainText();
    pressKeys(text, QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(bar->isOpen());
    QTest::keyClicks(bar->findField(), QStringLiteral("a"));
    bar->replaceField()->setText(QString(32767, QLatin1Char('z')));  // pasted
    QTest::mouseClick(bar->replaceAllControl(), Qt::LeftButton);
    settle();
    EXPECT_EQ(text->toPlainText().size(), typed.size());
    EXPECT_EQ(text->toPlainText(), typed);
    EXPECT_EQ(bar->replaceField()->toolTip(), KTFileFindController_Normal::tooLargeMessage());

    bar->replaceField()->clear();
    QTest::keyClicks(bar->replaceField(), QStringLiteral("b"));
    bar->findField()->clear();
    QTest::keyClicks(bar->findField(), QStringLiteral("aaaa"));
    QTest::mouseClick(bar->replaceAllControl(), Qt::LeftButton);
    settleUntil([&] { return !bar->controller()->isReplacing(); });
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("// ") + QString(10, QLatin1Char('b'))));
    EXPECT_TRUE(bar->replaceField()->toolTip().isEmpty());
}
