// Formatted text as it is stored and pasted, opened and pasted as a person does: a report whose
// stored text holds the controls and halves of surrogate pairs other writers put in comes back
// as stored through an edit and a save; stored reports within the bounds of their size but past
// what Qt lays out or styles at once open as plain text with a word and keep their stored text;
// a Markdown paste comes in as its characters, in the report editor and in the script editor;
// and every text view of the program takes pastes through the bounded reader.

#include "app/tests/KTJourney.h"

#include "platform/KTAttributedString.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTList.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextLines.h"
#include "platform/KTTextReadJob.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVTemplateBar.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

const QString kName = QStringLiteral("Name");
const QString kText = QStringLiteral("Attributed String");

// The characters other writers store inside a paragraph that libxml2 does not take.
QString oddCharacters()
{
    return QStringLiteral("line\vbreak ") + QChar(u'\x01') + QChar(u'\x1f') + QStringLiteral(" nul ") + QChar(u'\0')
           + QStringLiteral(" half ") + QChar(0xD800) + QStringLiteral(" other half ") + QChar(0xDC00)
           + QStringLiteral(" separator") + QChar(QChar::LineSeparator) + QStringLiteral("end");
}

// A stored report whose text is the HTML, and its plain characters.
KTDict storedReport(const QString& name, const QString& html, const QString& plain)
{
    return KTDict{{kName, name},
                  {QStringLiteral("Content Table"), QStringLiteral("Contacts")},
                  {kText, QVariant::fromValue(KTAttributedString(plain, KTDict{{QStringLiteral("HTML"), html}}))}};
}

DVReportView* shownReport(QObject* controller) { return qobject_cast<DVReportView*>(controller); }

qsizetype longestBlock(const QTextDocument* document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = qMax(longest, qsizetype(block.length()));
    return longest;
}

}  // namespace

class JourneyFormattedText : public Journey {
protected:


    static QString storedCode(MyDocument* doc, const QString& name)
    {
        for (const KTDict& script : doc->scripts().dicts())
            if (script.string(kName) == name)
                return script.string(QStringLiteral("Code String"));
        return QStringLiteral("<no script>");
    }

    static KTDict reportIn(const QString& package, const QString& name)
    {
        const std::optional<KTDict> top = objectsOf(package);
        if (top)
            for (const KTDict& report : top->value(QStringLiteral("Reports")).value<KTList>().dicts())
                if (report.string(kName) == name)
                    return report;
        return KTDict();
    }

    // The window's thread answers: a call queued to it now runs.
    bool windowAnswers(MyDocument* doc)
    {
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        return settleUntil([&ran] { return ran; });
    }
};

// A report written by another program with a vertical tab, controls, a NUL, halves of surrogate
// pairs and a line separator in its text: shown as stored, edited, saved and opened again, every
// character is still there, in the stored HTML as in the editor.
TEST_F(JourneyFormattedText, StoredFormattedTextComesBackAsItWasStored)
{
    QTextDocument written;
    QTextCursor cursor(&written);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Dear "), bold);
    cursor.insertText(oddCharacters(), QTextCharFormat());
    const QString package = sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Odd Characters"), written.toHtml(), written.toPlainText())});

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Odd Characters"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    EXPECT_TRUE(report->holdsTextWhole());
    EXPECT_EQ(text->document()->toRawText(), written.toRawText()) << "shown as stored";
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" (edited)"));
    settle();
    clickTabClose(doc, QStringLiteral("Odd Characters"));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);

    const QString expected = written.toRawText() + QStringLiteral(" (edited)");
    const KTDict stored = reportIn(package, QStringLiteral("Odd Characters"));
    const KTAttributedString storedText = stored.value(kText).value<KTAttributedString>();
    QTextDocument storedHtml;
    storedHtml.setHtml(storedText.attributes().string(QStringLiteral("HTML")));
    EXPECT_EQ(storedHtml.toRawText(), expected) << "the stored HTML keeps every character";
    EXPECT_TRUE(storedText.string().contains(oddCharacters().replace(QChar(QChar::LineSeparator), QLatin1Char('\n'))));

    openFromSourceList(again, QStringLiteral("Odd Characters"));
    DVReportView* reopened = shownReport(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->document()->toRawText(), expected);
}

// Stored reports within the bound of their size but past what Qt styles or lays out at once: a
// style sheet of two thousand rules over five thousand paragraphs, and one paragraph of two
// hundred thousand characters. Each opens at once as plain text with a word, read-only, its long
// paragraph in pieces; leaving it keeps its stored text.
TEST_F(JourneyFormattedText, AStoredReportPastWhatQtTakesOpensAsPlainTextWithAWord)
{
    QString rules = QStringLiteral("<html><head><style type=\"text/css\">");
    for (int i = 0; i < 2000; ++i)
        rules += QStringLiteral(".c%1 { color: #%2; }\n").arg(i).arg(i % 0x1000, 3, 16, QLatin1Char('0'));
    rules += QStringLiteral("</style></head><body>");
    QStringList lines;
    for (int i = 0; i < 5000; ++i) {
        rules += QStringLiteral("<p class=\"c%1\">line %2</p>").arg(i % 2000).arg(i);
        lines << QStringLiteral("line %1").arg(i);
    }
    rules += QStringLiteral("</body></html>");
    const QString words = QStringLiteral("four thousand words ").repeated(10000);
    const struct {
        const char* name;
        QString html;
        QString plain;
    } reports[] = {
        {"Many Rules", rules, lines.join(QLatin1Char('\n'))},
        {"One Long Paragraph", QStringLiteral("<p>") + words + QStringLiteral("</p>"), words},
    };
    QList<KTDict> added;
    for (const auto& r : reports)
        added << storedReport(QString::fromLatin1(r.name), r.html, r.plain);
    const QString package = sampleWith(QStringLiteral("Reports"), added);
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromLatin1(r.name);
        openFromSourceList(doc, name);
        DVReportView* report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
        EXPECT_TRUE(shownAlertText().contains(QStringLiteral("is shown as plain text"))) << shownAlertText().toStdString();
        EXPECT_TRUE(answer(QStringLiteral("OK")));
        EXPECT_FALSE(report->holdsTextWhole());
        // A long one is laid out off the window's thread, the bar saying so, and then shown.
        DVReportTextView* pages = report->pagesView();
        const bool long_ = r.plain.size() > DVReportTextView::atOnceCharacters;
        ASSERT_TRUE(settleUntil([&] { return !report->isEvaluating(); }));
        EXPECT_EQ(pages->finishedText() != nullptr, long_);
        EXPECT_TRUE(report->previewBar()->isHidden());
        QTextEdit* text = report->textView();
        EXPECT_TRUE(text->isReadOnly());
        const QTextDocument* shown = long_ ? pages->finishedText() : text->document();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->toPlainText().remove(QChar(QChar::ParagraphSeparator)).remove(QLatin1Char('\n')),
                  QString(r.plain).remove(QLatin1Char('\n')));
        EXPECT_EQ(shown->toHtml().count(QStringLiteral("color:#")), 0) << "no rule reached Qt";
        EXPECT_LE(longestBlock(shown), KTSealedTextDocument::plainPiece + 2);
        EXPECT_GT(pages->numberOfPages(), long_ ? 5 : 1);
        EXPECT_TRUE(windowAnswers(doc));
        const int characters = shown->characterCount();
        // Its preview shows the same characters, and leaving it shows the plain text again.
        report->switchMode();
        ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
        const QTextDocument* previewed = long_ ? pages->finishedText() : text->document();
        ASSERT_NE(previewed, nullptr);
        EXPECT_EQ(previewed->characterCount(), characters);
        report->switchMode();
        ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode() && !report->isEvaluating(); }));
        EXPECT_EQ(pages->finishedText() != nullptr, long_);
        EXPECT_TRUE(report->previewBar()->isHidden());
        EXPECT_TRUE(text->isReadOnly());
        // Keys typed change nothing, and the stored text stays as it was.
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("typed"));
        clickTabClose(doc, name);
        settle();
        EXPECT_FALSE(doc->isDocumentEdited());
    }
    // The records a Save would write hold the stored text as it was.
    for (const auto& r : reports) {
        KTDict record;
        for (const KTDict& report : doc->reports().dicts())
            if (report.string(kName) == QString::fromLatin1(r.name))
                record = report;
        EXPECT_EQ(record.value(kText).value<KTAttributedString>().attributes().string(QStringLiteral("HTML")), r.html) << r.name;
    }
}

// Stored reports whose styles cost Qt seconds to minutes though they are small: selectors that
// walk every ancestor of deeply nested paragraphs, one rule of thousands of declarations, and a
// text within every bound that is still being read at the deadline. Each is read by the reader
// process: the tab says it is reading while the window answers, then it is shown as plain text
// with a word, and a Save keeps the stored text.
TEST_F(JourneyFormattedText, AStoredReportIsReadOffTheWindowsThread)
{
    QString ancestors = QStringLiteral("<html><head><style>");
    for (int i = 0; i < 490; ++i)
        ancestors += QStringLiteral("span%1 div div div div div p { color: red }\n").arg(i);
    ancestors += QStringLiteral("</style></head><body>") + QStringLiteral("<div>").repeated(199)
                 + QStringLiteral("<p>line</p>").repeated(2000) + QStringLiteral("</div>").repeated(199) + QStringLiteral("</body></html>");
    const QString declarations = QStringLiteral("<html><head><style>p {") + QStringLiteral("color: red; ").repeated(10000)
                                 + QStringLiteral("}</style></head><body>") + QStringLiteral("<p>line</p>").repeated(2000)
                                 + QStringLiteral("</body></html>");
    const QString lines = QStringLiteral("line\n").repeated(2000).chopped(1);
    const struct {
        const char* name;
        QString html;
        bool late;  // still being read at the deadline
    } reports[] = {
        {"Nested Selectors", ancestors, false},
        {"Many Declarations", declarations, false},
        {"Read Too Long", QStringLiteral("<p>line</p>").repeated(2000), true},
    };
    QList<KTDict> added;
    for (const auto& r : reports)
        added << storedReport(QString::fromLatin1(r.name), r.html, lines);
    const QString package = sampleWith(QStringLiteral("Reports"), added);
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    const int deadline = KTTextReadJob::deadline();
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromLatin1(r.name);
        // Read by the reader process: the window answers meanwhile (the late one's reader is
        // given up at once).
        KTTextReadJob::setDeadline(r.late ? 0 : deadline);
        clickSourceListRow(doc, name, {}, true);
        DVReportView* report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        if (!r.late) {
            EXPECT_TRUE(report->isReading());
            EXPECT_FALSE(report->previewBar()->isHidden());
            EXPECT_EQ(report->previewBar()->stringValue(), DVReportPreviewBar::readingText());
            EXPECT_TRUE(report->textView()->isReadOnly());
            EXPECT_TRUE(windowAnswers(doc));
        }
        ASSERT_TRUE(settleUntil([&] { return !report->isReading() && !report->isEvaluating(); }));
        KTTextReadJob::setDeadline(deadline);
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
        EXPECT_TRUE(shownAlertText().contains(QStringLiteral("is shown as plain text"))) << shownAlertText().toStdString();
        EXPECT_TRUE(answer(QStringLiteral("OK")));
        EXPECT_FALSE(report->holdsTextWhole());
        EXPECT_TRUE(report->previewBar()->isHidden());
        EXPECT_EQ(report->textView()->toPlainText(), lines);
        EXPECT_TRUE(report->textView()->isReadOnly());
        clickTabClose(doc, name);
        settle();
    }
    ASSERT_TRUE(settleUntil([] { return KTTextReadJob::readersRunning() == 0; }));
    // A Save keeps every stored text as it was.
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    for (const auto& r : reports)
        EXPECT_EQ(reportIn(package, QString::fromLatin1(r.name)).value(kText).value<KTAttributedString>().attributes().string(QStringLiteral("HTML")),
                  r.html)
            << r.name;
}

// While a report is being read a person may close its tab or revert the document: the read is
// given up and ends on its own, freeing nothing the window holds; a report reverted is read again.
TEST_F(JourneyFormattedText, AReportClosedOrRevertedWhileItIsReadGivesTheReadUp)
{
    const QString lines = QStringLiteral("line\n").repeated(200).chopped(1);
    const QString package = sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Held Report"),
                                                            QStringLiteral("<p><b>line</b></p>").repeated(200), lines)});
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    for (const char* act : {"tab closed", "document reverted"}) {
        SCOPED_TRACE(act);
        const bool closing = std::string(act) == "tab closed";
        auto released = std::make_shared<std::atomic_bool>(false);
        auto reads = std::make_shared<std::atomic_int>(0);
        KTTextReadJob::setReadHook([released, reads] {
            if (++*reads > 1)
                return;  // a read started again goes on at once
            while (!released->load())
                QThread::msleep(1);
        });
        clickSourceListRow(doc, QStringLiteral("Held Report"), {}, true);
        QPointer<DVReportView> report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->isReading());
        if (closing) {
            clickTabClose(doc, QStringLiteral("Held Report"));
            ASSERT_TRUE(settleUntil([&] { return report.isNull(); }));
        } else {
            doc->updateChangeCount(KTDocumentBase::ChangeDone);
            choose(QStringLiteral("Revert to Saved"));
            ASSERT_TRUE(answer(QStringLiteral("Revert")));
            ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
        }
        released->store(true);
        ASSERT_TRUE(settleUntil([] { return KTTextReadJob::readersRunning() == 0; }));
        KTTextReadJob::setReadHook({});
        if (!closing) {
            report = shownReport(selectedController(doc));
            ASSERT_NE(report, nullptr);
            ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
            EXPECT_TRUE(report->holdsTextWhole());
            EXPECT_EQ(report->textView()->toPlainText(), lines);
            EXPECT_FALSE(report->textView()->isReadOnly());
        }
        EXPECT_TRUE(windowAnswers(doc));
    }
}

// What another program puts on the clipboard with Markdown first: pasted with Ctrl+V into the
// report editor, and into the script editor, it comes in as its characters (its thirty
// thousand nested tags never reach Qt's HTML reader; the report editor stores its long line
// whole and shows it in pieces) and the window goes on answering.
TEST_F(JourneyFormattedText, AMarkdownPasteComesInAsItsCharacters)
{
    QString markdown = QStringLiteral("# Pasted\n\n") + QStringLiteral("<div>").repeated(30000) + QStringLiteral("deep")
                             + QStringLiteral("</div>").repeated(30000) + QStringLiteral("\n");
    auto putOnClipboard = [&] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        ASSERT_EQ(QGuiApplication::clipboard()->mimeData()->formats().value(0), QStringLiteral("text/markdown"));
    };
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);

    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    const QString before = text->toPlainText();
    putOnClipboard();
    text->moveCursor(QTextCursor::End);
    // Its layout takes longer than the program's editing budget (made none here, so that the
    // verdict does not hang on the machine's speed).
    const int budget = KTTextReadJob::editingBudget();
    KTTextReadJob::setEditingBudget(0);
    pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(settleUntil([&] {
        return !static_cast<KTBoundedTextEdit*>(text)->isPasting() && !report->isReading() && !report->isEvaluating();
    }));
    KTTextReadJob::setEditingBudget(budget);
    // Its line of 360,000 characters is more than the editor lays out at once: the report stores
    // it whole, as pasted, and shows it read-only, in pieces, with a word.
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_FALSE(report->holdsTextWhole());
    QString stored;
    for (const KTDict& r : doc->reports().dicts())
        if (r.string(kName) == QStringLiteral("Contact List"))
            stored = r.value(kText).value<KTAttributedString>().string();
    EXPECT_EQ(stored.remove(QLatin1Char('\n')), QString(before + markdown).remove(QLatin1Char('\n')));
    const QTextDocument* shown = report->pagesView()->finishedText() ? report->pagesView()->finishedText() : text->document();
    if (!report->pagesView()->showsPages())
        EXPECT_LE(longestBlock(shown), KTSealedTextDocument::plainPiece + 2);
    EXPECT_TRUE(windowAnswers(doc));

    // The script editor lays a line out whole: the same paste, its line longer than the editor
    // lays out, is refused with a word; with its tags on lines of their own it comes in as its
    // characters.
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* script = editor->textView();
    const QString code = script->toPlainText();
    putOnClipboard();
    script->moveCursor(QTextCursor::End);
    pressKeys(script, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(settleUntil([&] { return shownAlertText().startsWith(QStringLiteral("The text was not added.")); }));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(script->toPlainText(), code);
    markdown.replace(QStringLiteral("<div><div>"), QStringLiteral("<div>\n<div>"));
    putOnClipboard();
    pressKeys(script, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(settleUntil([&] { return !script->isPasting(); }));  // a long paste goes in a part at a time
    EXPECT_EQ(script->toPlainText(), code + markdown);
    EXPECT_TRUE(shownAlertText().isEmpty());
    EXPECT_TRUE(windowAnswers(doc));
    QGuiApplication::clipboard()->clear();
}

// A stored report short in characters but in more runs of formatting than the editor lays out at
// once (six thousand words, bold and italic by turns): it opens read-only with its formatting and
// a word, laid out off the window's thread, and keeps its stored text. Pasted into another report,
// the same text comes in as its plain characters.
TEST_F(JourneyFormattedText, AReportInMoreRunsOfFormattingThanTheEditorLaysOutOpensReadOnly)
{
    QTextDocument written;
    QTextCursor cursor(&written);
    QTextCharFormat bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    for (int i = 0; i < 6000; ++i)
        cursor.insertText(QStringLiteral("word "), i % 2 ? bold : italic);
    const QString html = written.toHtml();
    MyDocument* doc = open(sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Many Runs"), html, written.toPlainText())}));
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Many Runs"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !report->isReading() && !report->isEvaluating() && !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("is shown read-only"))) << shownAlertText().toStdString();
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_FALSE(report->holdsTextWhole());
    EXPECT_TRUE(report->textView()->isReadOnly());
    // Laid out off the window's thread: by the reader, shown from its pages, when its layout took
    // longer than the editing budget; here otherwise (on a slow build the reader may not be done by
    // the deadline: then it is its plain characters).
    const QTextDocument* shown = report->pagesView()->finishedText();
    if (!shown && !report->pagesView()->showsPages())
        EXPECT_EQ(report->textView()->toPlainText(), written.toPlainText());
    if (shown) {
        EXPECT_EQ(shown->toPlainText(), written.toPlainText());
        EXPECT_GT(KTSealedTextDocument::formatRuns(*shown, 10000), KTSealedTextDocument::laidOutRuns) << "with its formatting";
    }
    EXPECT_TRUE(windowAnswers(doc));
    // Its preview, as many runs, is laid out off the window's thread too.
    report->switchMode();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    if (const QTextDocument* previewed = report->pagesView()->finishedText())
        EXPECT_EQ(previewed->toPlainText(), written.toPlainText());
    else if (!report->pagesView()->showsPages())
        EXPECT_EQ(report->textView()->toPlainText(), written.toPlainText());
    report->switchMode();
    ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode() && !report->isEvaluating(); }));
    clickTabClose(doc, QStringLiteral("Many Runs"));
    EXPECT_FALSE(doc->isDocumentEdited());

    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* other = shownReport(selectedController(doc));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !other->isReading(); }));
    QTextEdit* text = other->textView();
    const QString before = text->toPlainText();
    auto* pasted = new QMimeData;
    pasted->setHtml(html);
    pasted->setText(written.toPlainText());
    QGuiApplication::clipboard()->setMimeData(pasted);
    text->moveCursor(QTextCursor::End);
    pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(settleUntil([&] { return !static_cast<KTBoundedTextEdit*>(text)->isPasting() && !other->isReading(); }));
    // More runs than the editor lays out at once (or not read by the deadline on a slow build):
    // stored whole, as pasted, and shown as such a stored report is.
    settle();
    if (!shownAlertText().isEmpty())
        EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_TRUE(doc->isDocumentEdited());
    KTDict stored;
    for (const KTDict& r : doc->reports().dicts())
        if (r.string(kName) == QStringLiteral("Contact List"))
            stored = r;
    EXPECT_EQ(stored.value(kText).value<KTAttributedString>().string(), before + written.toPlainText());
    EXPECT_TRUE(windowAnswers(doc));
    QGuiApplication::clipboard()->clear();
}

// A style template clicked over a report: its text with the template's styles is tried by the
// reader process and read again off the window's thread, the bar saying so and the text read-only
// meanwhile, while the window answers; then the restyled text shows, its characters as they were,
// and one Undo takes the restyle back.
TEST_F(JourneyFormattedText, ATemplateRestylesALongReportOffTheWindowsThread)
{
    QTextDocument written;
    QTextCursor cursor(&written);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < 500; ++i) {
        cursor.insertText(QStringLiteral("Paragraph %1 ").arg(i), bold);
        cursor.insertText(QStringLiteral("of a long report."), QTextCharFormat());
        cursor.insertBlock();
    }
    MyDocument* doc = open(sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Long Report"), written.toHtml(), written.toPlainText())}));
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Long Report"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
    QTextEdit* text = report->textView();
    ASSERT_FALSE(text->isReadOnly());
    const QString characters = text->toPlainText();
    const QString before = text->document()->toHtml();

    auto answered = std::make_shared<std::atomic_bool>(false);
    auto readOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    KTTextReadJob::setReadHook([answered, readOn] {
        readOn->store(QThread::currentThread());
        while (!answered->load())
            QThread::msleep(1);
    });
    DVTemplateBar* bar = report->templateBar();
    ASSERT_GE(bar->templates().size(), 2);
    const QPoint second = DVTemplateBar::thumbRect(1, bar->height()).center().toPoint();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(report->templateName(), bar->templates().at(1).name);
    EXPECT_TRUE(report->isReading());
    EXPECT_EQ(report->previewBar()->stringValue(), DVReportPreviewBar::readingText());
    EXPECT_TRUE(text->isReadOnly());
    QTimer::singleShot(0, doc->window(), [answered] { answered->store(true); });
    ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
    KTTextReadJob::setReadHook({});
    ASSERT_TRUE(settleUntil([&] { return readOn->load() != nullptr; }));
    EXPECT_NE(readOn->load(), QThread::currentThread()) << "read off the window's thread";
    EXPECT_TRUE(report->previewBar()->isHidden());
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), characters);
    EXPECT_NE(text->document()->toHtml(), before) << "the template's styles are the text's";
    pressKeys(text, QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(text->toPlainText(), characters);
    EXPECT_EQ(text->document()->toHtml(), before);
}

// A script another program stored with a line of four million characters (minified data, say)
// opens at once, read-only, its long line shown cut, with a word; what is copied from it is the
// script's own text, and the text is kept whole through closing the tab, a Save and opening it
// again. The same line pasted as Markdown into another script is refused with a word and changes
// nothing, while the person's own edits there are saved as ever.
TEST_F(JourneyFormattedText, AScriptOfAFourMillionCharacterLineOpensCutAndIsKeptWhole)
{
    const QString data = QStringLiteral("var data = '") + QStringLiteral("0123456789").repeated(400000) + QStringLiteral("';");
    const QString code = QStringLiteral("// made by a generator\r\n") + data + QStringLiteral("\nTools.Log(data.length);\n");
    MyDocument* doc = open(sampleWith(QStringLiteral("Scripts"), {KTDict{{kName, QStringLiteral("Data")}, {QStringLiteral("Code String"), code}}}));
    ASSERT_NE(doc, nullptr);

    openFromSourceList(doc, QStringLiteral("Data"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !editor->isLoading() && !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(shownAlertText().startsWith(QStringLiteral("The script \u201cData\u201d is shown read-only.")))
        << shownAlertText().toStdString();
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    KTScriptEditorTextView* text = editor->textView();
    EXPECT_TRUE(editor->showsCut());
    EXPECT_TRUE(text->isReadOnly());
    // What the view lays out: the script's three lines and an empty last one, none longer than a
    // cut line.
    EXPECT_EQ(text->document()->blockCount(), 4);
    EXPECT_LE(longestBlock(text->document()), KTTextLines::shownLineChars + 2);
    EXPECT_TRUE(text->document()->findBlockByNumber(1).text().startsWith(QStringLiteral("var data = '0123456789")));
    EXPECT_TRUE(windowAnswers(doc));
    // Keys change nothing; Select All and Copy take the script's own text.
    pressKeys(text, QKeySequence(Qt::Key_A));
    pressKeys(text, QKeySequence(QKeySequence::SelectAll));
    pressKeys(text, QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_EQ(editor->currentText(), code);

    // The line pasted as Markdown into a script the editor edits is refused.
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* other = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(other, nullptr);
    KTScriptEditorTextView* otherText = other->textView();
    const QString before = otherText->toPlainText();
    auto* pasted = new QMimeData;
    pasted->setData(QStringLiteral("text/markdown"), data.toUtf8());
    QGuiApplication::clipboard()->setMimeData(pasted);
    otherText->moveCursor(QTextCursor::End);
    pressKeys(otherText, QKeySequence(Qt::ControlModifier | Qt::Key_V));
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("Edit Externally"))) << shownAlertText().toStdString();
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(otherText->toPlainText(), before);
    EXPECT_FALSE(doc->isDocumentEdited());
    QTest::keyClicks(otherText, QStringLiteral("// kept"));
    EXPECT_TRUE(doc->isDocumentEdited());

    clickTabClose(doc, QStringLiteral("Data"));
    clickTabClose(doc, QStringLiteral("Count Orders"));
    EXPECT_EQ(storedCode(doc, QStringLiteral("Data")), code);
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(storedCode(again, QStringLiteral("Data")), code);
    EXPECT_EQ(storedCode(again, QStringLiteral("Count Orders")), before + QStringLiteral("// kept"));
    openFromSourceList(again, QStringLiteral("Data"));
    auto* reopened = qobject_cast<KTScriptViewController*>(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !reopened->isLoading() && !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_TRUE(reopened->showsCut());
    EXPECT_EQ(reopened->currentText(), code);
    QGuiApplication::clipboard()->clear();
}

// Every text view the program shows takes what is pasted or dropped through the bounded reader:
// the report editor, the script editor, a form's text views, the SQL editor, the inspector's notes.
TEST_F(JourneyFormattedText, EveryTextViewTakesPastesThroughTheBoundedReader)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    for (const char* object : {"Contact List", "Count Orders", "Contact Card"})
        openFromSourceList(doc, QString::fromLatin1(object));
    choose(QStringLiteral("Show Inspector"));
    settle(100);
    int views = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<QTextBrowser*>(widget))
            continue;  // read-only: nothing is pasted there
        if (qobject_cast<QTextEdit*>(widget)) {
            ++views;
            EXPECT_TRUE(widget->inherits("KTBoundedTextEdit")) << widget->metaObject()->className();
        } else if (qobject_cast<QPlainTextEdit*>(widget)) {
            ++views;
            EXPECT_TRUE(widget->inherits("KTBoundedPlainTextEdit")) << widget->metaObject()->className();
        }
    }
    EXPECT_GE(views, 2);
    // The Inspector is closed again, as a person closes it: the next journey finds none.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QLatin1String("Inspector"))
            window->close();
    settle();
}
