// The report editor: the name rule, the name sheet of a new report, the preview round trip, what
// a clean-up stores, and restyling with a template.
#include "reports/tests/ReportTestSupport.h"

#include "platform/KTAttributedString.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTModalAlert.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTGallery.h"
#include "platform/testing/KTTestFileWatch.h"
#include "platform/testing/KTTestWait.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "platform/KTBoundedTextEdit.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextFrame>
#include <QAbstractButton>
#include <QTextEdit>
#include <functional>
#include <QCoreApplication>
#include <QTimer>
#include <QToolButton>
#include "platform/KTTargetAction.h"

namespace {

// The preview's evaluation runs off the window's thread: the window's events go on until it ends.
void waitForEvaluation(const DVReportView& editor)
{
    ASSERT_TRUE(KTTestWait::until([&] { return !editor.isEvaluating(); }));
}

// A stored report's text is read off the window's thread: the window's events go on until it is in.
void waitForRead(const DVReportView& editor)
{
    ASSERT_TRUE(KTTestWait::until([&] { return !editor.isReading(); }));
}

TEST(ReportEditor, NameRule)
{
    KTDict mine{{"Name", "Sales"}};
    KTList reports{QVariant::fromValue(KTDict{{"Name", "Monthly"}}), QVariant::fromValue(mine)};
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"", false},          // empty
        {"Monthly", false},   // another report's name
        {"monthly", true},    // letter case makes a different name
        {"   ", true},        // spaces only
        {"Sales", true},      // its own current name
        {"Yearly", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVReportView::nameIsAcceptable(c.name, reports, mine), c.ok) << c.name;
    // A report still being created has no name of its own to keep.
    EXPECT_FALSE(DVReportView::nameIsAcceptable("Monthly", reports, KTDict::make()));
}

TEST(ReportEditor, NewReportNameSheet)
{
    ReportFixture f;
    KTDict record = KTDict::make();
    f.doc.reports().append(record);
    f.doc.reports().append(KTDict{{"Name", "Taken"}});
    {
        DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
        waitForRead(editor);
        EXPECT_TRUE(editor.nameWindow()->isVisible());
        EXPECT_TRUE(record.value("Attributed String").isValid());  // the first template's empty text
        EXPECT_EQ(editor.mainField()->currentText(), "None");
        editor.nameField()->setText("Taken");
        editor.nameSheetEnded();
        EXPECT_TRUE(editor.nameWindow()->isVisible());  // refused: the sheet stays
        EXPECT_FALSE(record.contains("Name"));
        editor.nameField()->setText("Book list");
        editor.mainField()->setCurrentText("Books");
        editor.nameSheetEnded();
        EXPECT_FALSE(editor.nameWindow()->isVisible());
        EXPECT_EQ(record.string("Name"), "Book list");
        EXPECT_EQ(record.string("Content Table"), "Books");
        // Cancelling a rename changes nothing.
        editor.askForNameOpenButton();
        editor.askForNameCancelButton();
        EXPECT_EQ(f.doc.reports().count(), 2);
    }
    // Cancelling a new report's sheet removes the record, even after a refused OK.
    KTDict second = KTDict::make();
    f.doc.reports().append(second);
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, second);
    waitForRead(editor);
    editor.nameField()->setText("");
    editor.nameSheetEnded();
    editor.askForNameCancelButton();
    EXPECT_EQ(f.doc.reports().count(), 2);
    EXPECT_EQ(f.doc.reports().indexOfIdentical(second), -1);
}

TEST(ReportEditor, PreviewRoundTripAndCleanUp)
{
    ReportFixture f;
    KTDict record{{"Name", "Titles"}, {"Content Table", "Books"}};
    QTextDocument formula;
    formula.setPlainText("Title: <<Title>> é€");
    record.set("Attributed String", DVReportView::storedText(formula));
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(editor);
    // An edit made before the preview comes back too.
    QTextCursor cursor(editor.textView()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" (edited)");
    const QString before = editor.textView()->document()->toHtml();
    KTGallery gallery;
    editor.view()->resize(1000, 700);
    gallery.save("report-editor", editor.view()->grab().toImage());

    editor.switchMode();
    waitForEvaluation(editor);
    gallery.save("report-preview", editor.view()->grab().toImage());
    ASSERT_TRUE(editor.inPreviewMode());
    EXPECT_EQ(editor.previewBar()->stringValue(), "This is a preview of your report.");
    EXPECT_FALSE(editor.pagesView()->isEditable());
    const QString preview = editor.pagesView()->textStorage()->toPlainText();
    EXPECT_TRUE(preview.contains("Title: Dune é€ (edited)")) << preview.toStdString();
    EXPECT_EQ(editor.pagesView()->numberOfPages(), 4);  // one page per row of Books

    // Saving during the preview stores the formula text, never the evaluated text.
    editor.cleanUp();
    EXPECT_EQ(record.value("Attributed String").value<KTAttributedString>().string(),
              "Title: <<Title>> é€ (edited)");

    editor.switchMode();
    EXPECT_FALSE(editor.inPreviewMode());
    EXPECT_EQ(editor.previewBar()->progress(), 0.0);
    EXPECT_EQ(editor.textView()->document()->toHtml(), before);
    EXPECT_TRUE(editor.pagesView()->isEditable());
}

// A calculation that runs long: the preview evaluates it while the window goes on, shows a
// Cancel button that returns to the text, and past the report's time limit shows what was
// evaluated with a note.
TEST(ReportEditor, PreviewEvaluatesOffTheWindowsThreadWithCancelAndATimeLimit)
{
    ReportFixture f;
    KTDict record{{"Name", "Slow"}};
    QTextDocument formula;
    formula.setPlainText("Sum: !!2+2!! Slow: !!2^9999999!!");
    record.set("Attributed String", DVReportView::storedText(formula));
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(editor);
    editor.view()->resize(1000, 700);

    editor.switchMode();
    ASSERT_TRUE(editor.isEvaluating());
    EXPECT_TRUE(editor.previewBar()->cancelButton()->isVisibleTo(editor.view()));
    EXPECT_EQ(editor.previewBar()->stringValue(), "Evaluating Formulas...");
    bool windowAnswered = false;
    QTimer::singleShot(0, [&] { windowAnswered = true; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(windowAnswered);
    EXPECT_TRUE(editor.isEvaluating());
    editor.previewBar()->cancelButton()->click();
    waitForEvaluation(editor);
    EXPECT_FALSE(editor.inPreviewMode());
    EXPECT_TRUE(editor.pagesView()->isEditable());
    EXPECT_EQ(editor.textView()->toPlainText(), "Sum: !!2+2!! Slow: !!2^9999999!!");

    // A limit the slow calculation never meets, with room for the quick one on a busy machine.
    const int limit = DVReportParser::timeLimit();
    DVReportParser::setTimeLimit(3000);
    editor.switchMode();
    waitForEvaluation(editor);
    DVReportParser::setTimeLimit(limit);
    EXPECT_TRUE(editor.inPreviewMode());
    EXPECT_FALSE(editor.previewBar()->cancelButton()->isVisibleTo(editor.view()));
    EXPECT_EQ(editor.previewBar()->stringValue(),
              "Stopped after 3 seconds: the formulas not evaluated by then are left as written.");
    EXPECT_EQ(editor.pagesView()->textStorage()->toPlainText(), "Sum: 4 Slow: !!2^9999999!!");
}

TEST(ReportEditor, RestyleKeepsTextAndNeedsBothParts)
{
    QTextDocument text;
    text.setPlainText("Prix: 5 € — café $$STYLE$$\nsecond line");
    const QString tpl = "<html><head><style type=\"text/css\">$$STYLE$$ p { color: #102030; }</style></head>"
                        "<body><h6>Header</h6>$$BODY$$</body></html>";
    ASSERT_TRUE(DVReportView::restyle(&text, tpl));
    EXPECT_EQ(text.toPlainText(), "Header\nPrix: 5 € — café $$STYLE$$\nsecond line");
    const QString twice = text.toHtml();
    EXPECT_FALSE(DVReportView::restyle(&text, "<html><body>$$BODY$$</body></html>"));
    EXPECT_FALSE(DVReportView::restyle(&text, ""));
    EXPECT_EQ(text.toHtml(), twice);

    // The shipped templates restyle a report in the editor.
    ReportFixture f;
    KTDict record{{"Name", "R"}};
    record.set("Attributed String", DVReportView::storedText(text));
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(editor);
    editor.templateBar()->clickAt(DVTemplateBar::thumbRect(1, editor.templateBar()->height()).center());
    EXPECT_EQ(editor.templateName(), editor.templateBar()->templates()[1].name);
    EXPECT_TRUE(editor.textView()->toPlainText().contains("Prix: 5 € — café"));
}

// A template restyles what a template gave the text (the runs in the face, size and colour any
// template's style sheet sets, and an empty paragraph's own format, which text typed there takes),
// whichever template that was; a face or a colour the person chose stays.
TEST(ReportEditor, ATemplateRestylesWhatATemplateGaveAndKeepsThePersonsOwn)
{
    const auto tpl = [](const char* face, const char* colour) {
        return QStringLiteral("<html><head><style type=\"text/css\">$$STYLE$$ body { font-family: '%1', serif; font-size: 12pt; "
                              "color: %2; }</style></head><body>$$BODY$$</body></html>")
            .arg(QLatin1String(face), QLatin1String(colour));
    };
    const QStringList templates{tpl("DejaVu Sans", "#222222"), tpl("DejaVu Serif", "#2a1a10")};
    const auto faceAndColour = [](QTextDocument& text, int position) {
        QTextCursor at(&text);
        at.setPosition(position);
        return at.charFormat().fontFamilies().toStringList().value(0) + QLatin1Char(' ') + at.charFormat().foreground().color().name();
    };
    QTextDocument text;
    ASSERT_TRUE(DVReportView::restyle(&text, templates[0]));
    QTextCursor typing(&text);
    typing.insertText("Dear ");
    QTextCharFormat own;
    own.setFontFamilies(QStringList{"DejaVu Sans Mono"});
    own.setForeground(QColor("#ff0000"));
    typing.insertText("reader", own);
    EXPECT_EQ(faceAndColour(text, 2), "DejaVu Sans #222222");

    ASSERT_TRUE(DVReportView::restyle(&text, templates[1], templates));
    EXPECT_EQ(text.toPlainText(), "Dear reader");
    EXPECT_EQ(faceAndColour(text, 2), "DejaVu Serif #2a1a10");
    EXPECT_EQ(faceAndColour(text, 8), "DejaVu Sans Mono #ff0000") << "the person's own";
    ASSERT_TRUE(DVReportView::restyle(&text, templates[0], templates));
    EXPECT_EQ(faceAndColour(text, 2), "DejaVu Sans #222222");

    QTextDocument empty;
    ASSERT_TRUE(DVReportView::restyle(&empty, templates[0]));
    ASSERT_TRUE(DVReportView::restyle(&empty, templates[1], templates));
    QTextCursor(&empty).insertText("typed after");
    EXPECT_EQ(faceAndColour(empty, 3), "DejaVu Serif #2a1a10");
}

// Rich text pasted into the report is outside input: the pictures it names are never read (a
// named pipe would hold the window for ever), and HTML past the bounds comes in as its plain
// characters.
TEST(ReportEditor, PastedRichTextReadsNoFileAndIsBounded)
{
    ReportFixture f;
    KTDict record{{"Name", "R"}};
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(editor);
    QTemporaryDir dir;
    KTTestFileWatch pipe(dir.filePath("pipe"), KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(pipe.isValid());
    QTextEdit* text = editor.textView();
    auto paste = [&](const QString& html, const QString& plain) {
        auto* data = new QMimeData;
        data->setHtml(html);
        data->setText(plain);
        QGuiApplication::clipboard()->setMimeData(data);
        text->moveCursor(QTextCursor::End);
        text->paste();
        ASSERT_TRUE(KTTestWait::until([&] { return !static_cast<KTBoundedTextEdit*>(text)->isPasting(); }));
        (void)text->grab();
    };
    paste(QStringLiteral("<body background='%1'><p><img src='%1'>pasted</p></body>").arg(pipe.path()), "pasted");
    EXPECT_TRUE(text->toPlainText().contains("pasted"));
    // Past the bounds: its plain characters are stored whole, and the text is read again.
    paste(QStringLiteral("<b>").repeated(100000) + "deep" + QStringLiteral("</b>").repeated(100000), "deep");
    ASSERT_TRUE(KTTestWait::until([&] { return !editor.isReading(); }));
    EXPECT_TRUE(text->toPlainText().endsWith("deep"));
    EXPECT_FALSE(pipe.opened());
}

// The pages' margins are the root frame's: they belong to the page setup, not to the text. The
// text stored, restyled and read again is the text typed, however often it goes round, for a new
// report (whose empty text the first template styles) and after every template.
TEST(ReportEditor, TextGoesRoundWithoutGainingParagraphs)
{
    ReportFixture f;
    KTDict record = KTDict::make();
    auto editor = std::make_unique<DVReportView>(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(*editor);
    record.set("Name", "R");
    QTextEdit* view = editor->textView();
    EXPECT_EQ(view->toPlainText(), "") << "the styled empty text is empty";
    EXPECT_EQ(view->document()->blockCount(), 1);
    QTextCursor typing = view->textCursor();  // where the editor puts the keys
    typing.insertText("First");
    typing.insertBlock();
    typing.insertText("second");
    ASSERT_EQ(view->toPlainText(), "First\nsecond");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        editor->cleanUp();
        // Through the document's archive, as a save and an open take it.
        const auto back = KTKeyedArchive::unarchive(KTKeyedArchive::archive({{"text", record.value("Attributed String")}}));
        ASSERT_TRUE(back);
        record.set("Attributed String", back->value("text"));
        editor = std::make_unique<DVReportView>(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
        waitForRead(*editor);
        view = editor->textView();
        EXPECT_EQ(view->toPlainText(), "First\nsecond");
        EXPECT_EQ(view->document()->blockCount(), 2);
        EXPECT_TRUE(view->document()->rootFrame()->childFrames().isEmpty());
        const auto& templates = editor->templateBar()->templates();
        ASSERT_FALSE(templates.isEmpty());
        editor->templateBarDidSelectTemplate(templates[round % templates.size()].name, templates[round % templates.size()].html);
        EXPECT_EQ(view->toPlainText(), "First\nsecond") << templates[round % templates.size()].name.toStdString();
    }
}

// A clean-up stores the text and marks the document changed only after a change: opening a
// report, previewing it or a new font of the view leave the record and the document as they were.
TEST(ReportEditor, CleanUpStoresOnlyChanges)
{
    ReportFixture f;
    QTextDocument text;
    text.setHtml("<p style=\"font-size:18pt\"><b>Books</b> by <<Author>></p><p>@@Books.count@@</p>");
    const QVariant stored = DVReportView::storedText(text);
    const struct {
        const char* what;
        std::function<void(DVReportView&)> act;
        bool changes;
        bool textChanges = changes;
    } cases[] = {
        {"looked at", [](DVReportView&) {}, false},
        {"previewed", [](DVReportView& e) { e.switchMode(); e.switchMode(); }, false},
        {"cleaned up while previewing", [](DVReportView& e) { e.switchMode(); }, false},
        {"shown in another font", [](DVReportView& e) { e.textView()->setFont(QFont("DejaVu Serif", 17)); }, false},
        {"typed in",
         [](DVReportView& e) {
             QTextCursor cursor(e.textView()->document());
             cursor.insertText("Our ");
         },
         true},
        {"made bold",
         [](DVReportView& e) {
             e.textView()->selectAll();
             e.boldCurrent();
         },
         true},
        {"restyled",
         [](DVReportView& e) {
             e.templateBar()->clickAt(DVTemplateBar::thumbRect(1, e.templateBar()->height()).center());
             ASSERT_TRUE(KTTestWait::until([&] { return !e.isReading(); }));
         },
         true},
        // The pages' margins are the page setup's, not the text's: the text stays as stored.
        {"given a page setup", [](DVReportView& e) { e.setPageSetup(DVReportPageSetup{QSizeF(595, 842), QMarginsF(50, 50, 50, 50)}); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KTDict record{{"Name", "Titles"}, {"Attributed String", stored}};
        f.doc.setChanged(false);
        DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
        waitForRead(editor);
        editor.view()->show();
        c.act(editor);
        editor.cleanUp();
        EXPECT_EQ(f.doc.isDocumentEdited(), c.changes);
        EXPECT_EQ(record.value("Attributed String") == stored, !c.textChanges);
        if (c.changes && !c.textChanges)
            EXPECT_TRUE(record.value("Print Info").isValid());
    }
}

// The tab's toolbar: every item the editor offers acts on it, the preview item is a toggle that
// follows the mode, and a refused delete is told and leaves the report as it was.
TEST(ReportEditor, ToolbarAndRefusedDelete)
{
    ReportFixture f;
    KTDict record{{"Name", "Not in the document"}};
    DVReportView editor(KTDocumentServices::of(&f.doc), f.db.get(), nullptr, record);
    waitForRead(editor);
    const QStringList defaults = editor.toolbarDefaultItemIdentifiers(nullptr);
    for (const char* id : {"Bold", "Italic", "Underline", "Formulas", "Rename", "Delete", "Text Table",
                           "NSToolbarShowColorsItem", "NSToolbarShowFontsItem"}) {
        EXPECT_TRUE(defaults.contains(id)) << id;
        EXPECT_TRUE(editor.toolbarAllowedItemIdentifiers(nullptr).contains(id)) << id;
        std::unique_ptr<KTToolbarItem> item(editor.toolbarItemForItemIdentifier(nullptr, id, true));
        EXPECT_TRUE(item->view() || KTTargetAction::respondsTo(item->target(), item->action())) << id;
    }
    std::unique_ptr<KTToolbarItem> text(editor.toolbarItemForItemIdentifier(nullptr, "Text Table", true));
    EXPECT_EQ(text->paletteLabel(), "Insert Text Table");

    // Bold through the toolbar makes the typed text bold.
    std::unique_ptr<KTToolbarItem> bold(editor.toolbarItemForItemIdentifier(nullptr, "Bold", true));
    editor.textView()->setPlainText("plain");
    editor.textView()->selectAll();
    ASSERT_TRUE(bold->sendAction());
    EXPECT_EQ(editor.textView()->currentCharFormat().fontWeight(), QFont::Bold);

    std::unique_ptr<KTToolbarItem> preview(editor.toolbarItemForItemIdentifier(nullptr, "Formulas", true));
    auto* toggle = qobject_cast<QAbstractButton*>(preview->view());
    ASSERT_TRUE(toggle);
    EXPECT_EQ(preview->label(), "Preview");
    toggle->click();
    EXPECT_TRUE(editor.inPreviewMode());
    EXPECT_TRUE(toggle->isChecked());
    editor.switchMode();
    EXPECT_FALSE(toggle->isChecked());

    QStringList alerts;
    KTModalAlert::setResponder([&](const QString&, const QString& message, const QStringList& buttons) {
        alerts << message;
        return buttons.value(0);
    });
    editor.deleteMe();  // the document has no report of that name: it refuses
    KTModalAlert::setResponder({});
    EXPECT_EQ(alerts, QStringList{"Report not deleted"});
    // Still in business: a clean-up stores the text again.
    record.remove("Attributed String");
    editor.cleanUp();
    EXPECT_TRUE(record.contains("Attributed String"));
}

}  // namespace
