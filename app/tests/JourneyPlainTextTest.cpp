// Plain text that costs Qt much to lay out though it is short: a line of alternating isolates and
// a letter with a long train of accents, stored in a script, pasted into one, and stored in a
// record shown in the Data window and a form; and such a line logged by a script into the console.
// Each shows a cheap start where it is stored, read-only, is refused with a word where it is
// pasted, and is kept whole.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "forms/controls/FDTextField.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"
#include "platform/KTList.h"
#include "platform/KTTextLines.h"
#include "platform/KTToolbar.h"
#include "queries/DVSQLView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "toolkit/controls/KTShownText.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextBlock>

namespace {

const QString kName = QStringLiteral("Name");
const QString kCode = QStringLiteral("Code String");

// 120,000 alternating right-to-left and left-to-right isolates; "a" and 100,000 accents.
QString isolates() { return QStringLiteral("\u2067\u2066").repeated(60000); }
QString accents() { return QStringLiteral("a") + QStringLiteral("\u0301").repeated(100000); }

QString storedCode(MyDocument* doc, const QString& name)
{
    for (const KTDict& script : doc->scripts().dicts())
        if (script.string(kName) == name)
            return script.string(kCode);
    return QStringLiteral("<no script>");
}

qsizetype costliestBlock(const QTextDocument* document)
{
    qsizetype most = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        most = qMax(most, KTTextLines::layoutCost(block.text()));
    return most;
}

}  // namespace

class JourneyPlainText : public Journey {
protected:
    // The sample with the scripts added to its stored objects.
    QString sampleWithScripts(const QList<KTDict>& added)
    {
        const QString package = copyOfSample();
        std::optional<KTDict> top = objectsOf(package);
        EXPECT_TRUE(top);
        if (!top)
            return package;
        KTList scripts = top->value(QStringLiteral("Scripts")).value<KTList>();
        for (const KTDict& script : added)
            scripts.append(script);
        top->set(QStringLiteral("Scripts"), scripts);
        EXPECT_TRUE(writeObjects(package, *top));
        return package;
    }

    // The window's thread answers: a call queued to it now runs.
    static bool windowAnswers(MyDocument* doc)
    {
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        return settleUntil([&ran] { return ran; });
    }
};

// Scripts another program stored with such a line open at once, read-only, the line shown by a
// cheap start, with a word; keys change nothing and what is copied is the script's own text. The
// same line pasted into a script the editor edits is refused with a word and changes nothing,
// while the person's own edits there are saved as ever; a Save keeps the stored scripts whole.
TEST_F(JourneyPlainText, ACostlyLineOpensCutInTheScriptEditorAndIsRefusedWhenPasted)
{
    const struct {
        const char* name;
        QString line;
    } shapes[] = {{"Isolates", isolates()}, {"Accents", accents()}};
    QList<KTDict> scripts;
    for (const auto& s : shapes) {
        const QString code = QStringLiteral("// made elsewhere\nvar s = '") + s.line + QStringLiteral("';\nTools.Log(s.length);\n");
        scripts << KTDict{{kName, QString::fromLatin1(s.name)}, {kCode, code}};
    }
    MyDocument* doc = open(sampleWithScripts(scripts));
    ASSERT_NE(doc, nullptr);
    const auto clearClipboard = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });

    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        const QString name = QString::fromLatin1(s.name);
        const QString code = storedCode(doc, name);
        openFromSourceList(doc, name);
        auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(settleUntil([&] { return !editor->isLoading() && !shownAlertText().isEmpty(); }));
        EXPECT_TRUE(shownAlertText().startsWith(QStringLiteral("The script \u201c%1\u201d is shown read-only.").arg(name)))
            << shownAlertText().toStdString();
        EXPECT_TRUE(answer(QStringLiteral("OK")));
        KTScriptEditorTextView* text = editor->textView();
        EXPECT_TRUE(editor->showsCut());
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->document()->blockCount(), 4);
        EXPECT_LE(costliestBlock(text->document()), KTTextLines::shownLineChars + 8);
        EXPECT_TRUE(text->document()->findBlockByNumber(1).text().startsWith(QStringLiteral("var s = '")));
        EXPECT_TRUE(windowAnswers(doc));
        pressKeys(text, QKeySequence(Qt::Key_A));
        pressKeys(text, QKeySequence(QKeySequence::SelectAll));
        pressKeys(text, QKeySequence(QKeySequence::Copy));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
        EXPECT_EQ(editor->currentText(), code);

        // The line pasted into a script the editor edits.
        openFromSourceList(doc, QStringLiteral("Count Orders"));
        auto* other = qobject_cast<KTScriptViewController*>(selectedController(doc));
        ASSERT_NE(other, nullptr);
        KTScriptEditorTextView* otherText = other->textView();
        const QString before = otherText->toPlainText();
        QGuiApplication::clipboard()->setText(s.line);
        otherText->moveCursor(QTextCursor::End);
        pressKeys(otherText, QKeySequence(Qt::ControlModifier | Qt::Key_V));
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
        EXPECT_TRUE(shownAlertText().contains(QStringLiteral("The text was not added."))) << shownAlertText().toStdString();
        EXPECT_TRUE(answer(QStringLiteral("OK")));
        EXPECT_EQ(otherText->toPlainText(), before);
        EXPECT_TRUE(windowAnswers(doc));
        clickTabClose(doc, name);
    }
    EXPECT_FALSE(doc->isDocumentEdited());
    KTScriptEditorTextView* counting = qobject_cast<KTScriptViewController*>(selectedController(doc))->textView();
    const QString before = counting->toPlainText();
    QTest::keyClicks(counting, QStringLiteral("// kept"));
    EXPECT_TRUE(doc->isDocumentEdited());
    clickTabClose(doc, QStringLiteral("Count Orders"));

    const QString isolatesCode = storedCode(doc, QStringLiteral("Isolates"));
    const QString accentsCode = storedCode(doc, QStringLiteral("Accents"));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(storedCode(again, QStringLiteral("Isolates")), isolatesCode);
    EXPECT_EQ(storedCode(again, QStringLiteral("Accents")), accentsCode);
    EXPECT_TRUE(isolatesCode.contains(isolates()));
    EXPECT_TRUE(accentsCode.contains(accents()));
    EXPECT_EQ(storedCode(again, QStringLiteral("Count Orders")), before + QStringLiteral("// kept"));
}

// A contact's name of 20,000 alternating isolates: the Data window's text and the form's field
// show its cheap start, read-only, and nothing typed there changes the stored name; the next
// contact is edited as ever.
TEST_F(JourneyPlainText, ACostlyValueShowsItsStartReadOnlyInTheDataWindowAndTheForm)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString costly = QStringLiteral("Ada ") + QStringLiteral("\u2067\u2066").repeated(10000);
    db->executeQuery(QStringLiteral("UPDATE Contacts SET Name = ? WHERE id = 1"), {costly});
    const QString preview = KTShownText::editorPreview(costly);
    EXPECT_LT(preview.size(), 4096);

    openFromSourceList(doc, QStringLiteral("Contact Card"));
    auto* cards = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(cards, nullptr);
    DVFormDataController* form = cards->activeEditor();
    ASSERT_NE(form, nullptr);
    FDTextField* nameField = nullptr;
    for (FEControl* control : form->feview()->controls())
        if (control->info().valuePath() == QLatin1String("Name"))
            nameField = dynamic_cast<FDTextField*>(control->NSControl());
    ASSERT_NE(nameField, nullptr);
    ASSERT_TRUE(settleUntil([&] { return form->shownRecord() == QLatin1String("1"); }));
    EXPECT_TRUE(nameField->isReadOnly());
    EXPECT_EQ(nameField->text(), preview);
    EXPECT_EQ(nameField->stringValue(), costly);

    // The Data window follows the field clicked and shows the same start, read-only.
    KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    data->sendAction();
    settle();
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    ASSERT_TRUE(panel && panel->panel()->isVisible());
    QApplication::setActiveWindow(nameField->window());
    QTest::mouseClick(nameField, Qt::LeftButton);
    settle();
    auto* text = panel->panel()->findChild<QPlainTextEdit*>(QStringLiteral("textCtrl"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(settleUntil([&] { return text->toPlainText() == preview; }));
    EXPECT_TRUE(text->isReadOnly());
    QTest::keyClicks(nameField, QStringLiteral("typed"));
    QTest::keyClick(nameField, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("typed"));
    panel->complete();
    settle();
    const DBCursorRef name = db->executeQuery(QStringLiteral("SELECT Name FROM Contacts WHERE id = 1"));
    ASSERT_TRUE(name && name->rowCount() == 1);
    EXPECT_EQ(name->rowAtIndex(0).stringAt(0), costly);
    data->sendAction();  // the Data window closes
    settle();
}

// A script that logs such a line: the editor's console pane shows a cheap start of it, and the
// application's console keeps the whole line.
TEST_F(JourneyPlainText, ACostlyLineLoggedShowsACheapStartInTheConsole)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    const auto restore = qScopeGuard([] { KTJavascriptRunController::setConsentQuestion({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("Tools.Log(\"\\u2067\\u2066\".repeat(60000));"));
    const qsizetype before = runsOf(QStringLiteral("Count Orders")).size();
    editor->runButton();
    ASSERT_TRUE(settleUntil([&] { return !editor->isRunning() && runsOf(QStringLiteral("Count Orders")).size() > before; }));
    ASSERT_TRUE(settleUntil([&] { return consoleLines(runsOf(QStringLiteral("Count Orders"))).contains(isolates()); }));
    const QStringList pane = paneTexts(editor);
    ASSERT_FALSE(pane.isEmpty());
    for (const QString& line : pane)
        EXPECT_LE(KTTextLines::layoutCost(line), KTConsolePage::shownChars + 8) << line.size();
    EXPECT_TRUE(std::any_of(pane.cbegin(), pane.cend(), [](const QString& line) {
        return line.endsWith(QChar(0x2026)) && line.contains(QStringLiteral("\u2067\u2066"));
    }));
}

// Another program's empty text on the clipboard, pasted with Ctrl+V into the script editor and
// into the SQL editor, changes nothing (it once ended the program).
TEST_F(JourneyPlainText, AnEmptyTextPastedChangesNothing)
{
    KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const auto clearClipboard = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    doc->switchToSQLView();
    settle();
    auto* sqlView = qobject_cast<DVSQLView*>(selectedController(doc));
    ASSERT_NE(sqlView, nullptr);
    QPlainTextEdit* sql = sqlView->textView();
    QTest::keyClicks(sql, QStringLiteral("SELECT 1"));
    for (QPlainTextEdit* text : {static_cast<QPlainTextEdit*>(editor->textView()), sql}) {
        const QString before = text->toPlainText();
        auto* empty = new QMimeData;
        empty->setData(QStringLiteral("text/plain"), QByteArray());
        QGuiApplication::clipboard()->setMimeData(empty);
        pressKeys(text, QKeySequence(QKeySequence::SelectAll));
        pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
        EXPECT_EQ(text->toPlainText(), before);
    }
    EXPECT_FALSE(doc->isDocumentEdited());
}

// 150,000 lines pasted with Ctrl+V into a script go in a part at a time: the window answers while
// they do, the script read-only meanwhile; then the script holds them all, one Undo takes the
// paste back and Redo brings it again, and a Save keeps it.
TEST_F(JourneyPlainText, ALongPasteGoesInAPartAtATimeWhileTheWindowAnswers)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const auto clearClipboard = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    const QString before = text->toPlainText();
    QString lines;
    for (int i = 0; i < 150000; ++i)
        lines += QStringLiteral("// %1\n").arg(i);
    QGuiApplication::clipboard()->setText(lines);
    text->moveCursor(QTextCursor::End);
    pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(text->isPasting());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(windowAnswers(doc));
    ASSERT_TRUE(settleUntil([&] { return !text->isPasting(); }));
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), before + lines);
    pressKeys(text, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(text->toPlainText(), before);
    pressKeys(text, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(text->toPlainText(), before + lines);
    clickTabClose(doc, QStringLiteral("Count Orders"));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(storedCode(again, QStringLiteral("Count Orders")), before + lines);
}
