// Script edits that reach the document at once: a person opens a script of the sample, changes
// it (typing, the find bar's Replace All in both modes, "Insert a Function"), sees the window's
// change mark, quits, is asked, saves, and finds the edit in the script after reopening.

#include "app/tests/KTJourney.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/find/KTFileFindBorderlessButton.h"
#include "scripting/find/KTFileFindGradientButton.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>
#include <vector>

namespace {

struct ScriptEdit {
    const char* what;
    // Makes the edit in the shown editor as a person does.
    std::function<void(KTScriptViewController*)> edit;
};

QString storedCode(MyDocument* doc, const QString& name)
{
    for (const KTDict& s : doc->scripts().dicts())
        if (s.string(QStringLiteral("Name")) == name)
            return s.string(QStringLiteral("Code String"));
    return {};
}

void replaceAllInFindBar(KTScriptViewController* editor, bool regex, const QString& find, const QString& with)
{
    KTScriptEditorTextView* text = editor->textView();
    // Ctrl+F (Edit ▸ Find…) in the script text, its window in front.
    QApplication::setActiveWindow(text->window());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    KTFileFindView* bar = editor->fileFindView();
    ASSERT_TRUE(bar && bar->isOpen());
    if (regex != bar->regexMode())
        QTest::mouseClick(bar->regexToggle(), Qt::LeftButton);
    ASSERT_EQ(bar->regexMode(), regex);
    bar->findField()->clear();
    QTest::keyClicks(bar->findField(), find);
    bar->replaceField()->clear();
    QTest::keyClicks(bar->replaceField(), with);
    QTest::mouseClick(bar->replaceAllControl(), Qt::LeftButton);
}

}  // namespace

TEST_F(Journey, EveryScriptEditMarksTheDocumentAtOnceAndQuitKeepsIt)
{
    const QString script = QStringLiteral("Count Orders");
    const ScriptEdit edits[] = {
        {"typing a line",
         [](KTScriptViewController* editor) {
             KTScriptEditorTextView* text = editor->textView();
             text->setFocus();
             text->moveCursor(QTextCursor::End);
             QTest::keyClick(text, Qt::Key_Return);
             QTest::keyClicks(text, QStringLiteral("Tools.Log(\"kept at quit\");"));
         }},
        {"Replace All", [](KTScriptViewController* editor) { replaceAllInFindBar(editor, false, "Orders", "Bookings"); }},
        {"Replace All with a regular expression",
         [](KTScriptViewController* editor) { replaceAllInFindBar(editor, true, "(O)rders", "\\1rder list"); }},
        {"Insert a Function",
         [](KTScriptViewController* editor) {
             editor->textView()->moveCursor(QTextCursor::End);
             QTest::mouseClick(editor->view()->findChild<QToolButton*>(QStringLiteral("snippetsButton")), Qt::LeftButton);
             QPushButton* insert = nullptr;
             for (QPushButton* b : editor->view()->findChildren<QPushButton*>())
                 if (b->text() == QLatin1String("Insert a Function") && b->isVisible())
                     insert = b;
             ASSERT_NE(insert, nullptr);
             QTest::mouseClick(insert, Qt::LeftButton);
         }},
    };
    int round = 0;
    for (const ScriptEdit& step : edits) {
        SCOPED_TRACE(step.what);
        const QString file = QStringLiteral("Edits%1.kelto").arg(round++);
        MyDocument* doc = openSample(file);
        ASSERT_NE(doc, nullptr);
        openFromSourceList(doc, script);
        auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(doc->isDocumentEdited());
        const QString before = editor->textView()->toPlainText();

        step.edit(editor);
        settle();
        const QString edited = editor->textView()->toPlainText();
        ASSERT_NE(edited, before) << "the edit changed nothing";
        EXPECT_TRUE(doc->isDocumentEdited()) << "the edit marks the document at once";
        EXPECT_TRUE(doc->window()->isWindowModified()) << "the title shows the change mark";

        // Quit with the tab still open: the question comes, Save keeps the edit.
        const int quitsBefore = quits_;
        choose(QStringLiteral("Quit Kelto"));
        ASSERT_TRUE(answer(QStringLiteral("Save")));
        settleUntil([&] { return controller()->documents().isEmpty(); });
        EXPECT_EQ(quits_, quitsBefore + 1);
        ASSERT_TRUE(controller()->documents().isEmpty());

        MyDocument* again = open(path(file));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(storedCode(again, script).toStdString(), edited.toStdString());
        again->close();
        settle();
    }
}

TEST_F(Journey, SavingAfterAnEditClearsTheMarkAndTheNextEditSetsItAgain)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("//a"));
    EXPECT_TRUE(doc->isDocumentEdited());
    choose(QStringLiteral("Save"));
    ASSERT_FALSE(doc->isDocumentEdited());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_B);
    EXPECT_TRUE(doc->isDocumentEdited()) << "the next key marks it again";
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText().right(3), QStringLiteral("//a"));
    EXPECT_TRUE(doc->isDocumentEdited()) << "an undo is an edit too";
}

namespace {

// A text's UTF-16 code units, so that a failure shows which unit differs.
std::vector<int> codeUnits(const QString& text)
{
    std::vector<int> units;
    for (const QChar c : text)
        units.push_back(c.unicode());
    return units;
}

}  // namespace

// A person pastes into a script text holding a NUL in the middle and lone surrogate halves (as
// another program may put on the clipboard), saves, closes and reopens: the script's code is the
// whole text, every UTF-16 code unit as it was. Reopened in the editor, edited and saved once
// more, it still is.
TEST_F(Journey, EveryCodeUnitPastedIntoAScriptSurvivesSaveAndReopen)
{
    const QString script = QStringLiteral("Count Orders");
    const QString pasted = QStringLiteral("\nTools.Log('a") + QChar(u'\0') + QStringLiteral("b'); // ") + QChar(char16_t(0xD800))
        + QStringLiteral(" and ") + QChar(char16_t(0xD83D)) + QChar(char16_t(0xDE00)) + QStringLiteral(" end ")
        + QChar(char16_t(0xDFFF));
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, script);
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    const QString before = text->toPlainText();
    QGuiApplication::clipboard()->setText(pasted);
    text->moveCursor(QTextCursor::End);
    pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    const QString edited = text->toPlainText();
    ASSERT_EQ(codeUnits(edited), codeUnits(before + pasted)) << "the paste kept every code unit";
    EXPECT_TRUE(doc->isDocumentEdited());

    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(codeUnits(storedCode(again, script)), codeUnits(edited));

    // Shown in the editor, a key typed and taken back, saved again: still every unit.
    openFromSourceList(again, script);
    editor = qobject_cast<KTScriptViewController*>(selectedController(again));
    ASSERT_NE(editor, nullptr);
    text = editor->textView();
    ASSERT_TRUE(settleUntil([&] { return text->toPlainText().size() == edited.size(); }));
    EXPECT_EQ(codeUnits(text->toPlainText()), codeUnits(edited)) << "the editor shows the whole text";
    text->moveCursor(QTextCursor::Start);
    pressKeys(text, QKeySequence(Qt::Key_X));
    pressKeys(text, QKeySequence(Qt::Key_Backspace));
    ASSERT_TRUE(again->isDocumentEdited());
    MyDocument* third = saveCloseAndReopen(again);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(codeUnits(storedCode(third, script)), codeUnits(edited));
    QGuiApplication::clipboard()->clear();
}
