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

#include <QPushButton>
#include <QToolButton>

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
