// Formatted text from outside tried by the reader process before the window takes it, as a person
// meets it: stored reports of tables nested deep, of a large table, of bidirectional isolates and
// of a list Qt reads in seconds open without holding the window (the window answers while they
// are read), each shown as the reader could lay it out (edited, read-only from the reader's pages,
// or as plain text) with a word, their stored text kept through a Save; a reader given up is
// killed at once and Quit waits for nothing; a paste the editor does not lay out at once is stored
// whole and the report it leaves read-only is mended with Select All and Delete or Paste; and a
// paste still being read when Preview, Revert or Close comes goes into the text it was made for.

#include "app/tests/KTJourney.h"

#include "platform/KTAttributedString.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTList.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"

#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

const QString kName = QStringLiteral("Name");
const QString kText = QStringLiteral("Attributed String");

KTDict storedReport(const QString& name, const QString& html, const QString& plain)
{
    return KTDict{{kName, name},
                  {QStringLiteral("Content Table"), QStringLiteral("Contacts")},
                  {kText, QVariant::fromValue(KTAttributedString(plain, KTDict{{QStringLiteral("HTML"), html}}))}};
}

DVReportView* shownReport(QObject* controller) { return qobject_cast<DVReportView*>(controller); }

QString nestedTables(int depth)
{
    return QStringLiteral("<table border=1><tr><td>").repeated(depth) + QStringLiteral("inner")
           + QStringLiteral("</td></tr></table>").repeated(depth);
}

// One paragraph of alternating right-to-left and left-to-right isolates around letters.
QString isolates(int characters)
{
    QString text;
    text.reserve(characters);
    while (text.size() < characters)
        text += QChar(text.size() % 4 == 0 ? 0x2067 : 0x2066) + QStringLiteral("a");
    return text.left(characters);
}

QString bigTable(int rows, int columns)
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>") + QStringLiteral("<td>x</td>").repeated(columns) + QStringLiteral("</tr>");
    return html + QStringLiteral("</table>");
}

}  // namespace

class JourneyOutsideTextReader : public Journey {
protected:
    void TearDown() override
    {
        KTTextReadJob::setDeadline(deadline_);
        KTTextReadJob::setEditingBudget(budget_);
        KTTextReadJob::setReadHook({});
        Journey::TearDown();
    }


    static KTDict reportIn(MyDocument* doc, const QString& name)
    {
        for (const KTDict& report : doc->reports().dicts())
            if (report.string(kName) == name)
                return report;
        return KTDict();
    }

    static QString storedHtml(MyDocument* doc, const QString& name)
    {
        return reportIn(doc, name).value(kText).value<KTAttributedString>().attributes().string(QStringLiteral("HTML"));
    }

    static QString storedCharacters(MyDocument* doc, const QString& name)
    {
        return reportIn(doc, name).value(kText).value<KTAttributedString>().string();
    }

    // The window's thread answers: a call queued to it now runs.
    bool windowAnswers(MyDocument* doc)
    {
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        return settleUntil([&ran] { return ran; });
    }

    // Opens the report and waits until it is read, the window answering while it is: its alert's
    // words (none when it opened for editing), answered.
    QString openReport(MyDocument* doc, const QString& name)
    {
        openFromSourceList(doc, name);
        DVReportView* report = shownReport(selectedController(doc));
        EXPECT_NE(report, nullptr);
        if (!report)
            return {};
        if (report->isReading())
            EXPECT_TRUE(windowAnswers(doc));
        EXPECT_TRUE(settleUntil([&] { return !report->isReading() && !report->isEvaluating(); }));
        settle();
        const QString said = shownAlertText();
        if (!said.isEmpty())
            EXPECT_TRUE(answer(QStringLiteral("OK")));
        return said;
    }

    int deadline_ = KTTextReadJob::deadline();
    int budget_ = KTTextReadJob::editingBudget();
};

// Stored reports of tables nested a few levels (edited as ever), nested deep (each level doubles
// Qt's layout: shown read-only from the reader's pages, with a word) and of a picture taller than
// a layout holds (told, not drawn as a blank page). The deep one keeps its stored text through a
// Save, and the person mends it: Select All and Delete empties it, and what is typed then is
// stored.
TEST_F(JourneyOutsideTextReader, AReportOfTablesNestedDeepOpensWithoutHoldingTheWindow)
{
    const QString deep = nestedTables(24);
    const QString tall = QStringLiteral("<p>above</p><img src=\"x.png\" height=\"100000000\"><p>below</p>");
    const QString package = sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Shallow Tables"), nestedTables(3), QStringLiteral("inner")),
                                               storedReport(QStringLiteral("Deep Tables"), deep, QStringLiteral("inner")),
                                               storedReport(QStringLiteral("Tall Picture"), tall, QStringLiteral("above\nbelow"))});
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    EXPECT_EQ(openReport(doc, QStringLiteral("Shallow Tables")), QString());
    DVReportView* shallow = shownReport(selectedController(doc));
    ASSERT_NE(shallow, nullptr);
    EXPECT_TRUE(shallow->holdsTextWhole());
    EXPECT_FALSE(shallow->textView()->isReadOnly());
    clickTabClose(doc, QStringLiteral("Shallow Tables"));

    // The same text when its layout takes longer than the editing budget (none here): shown
    // read-only from the pages the reader drew, which the PDF prints.
    KTTextReadJob::setEditingBudget(0);
    const QString costly = openReport(doc, QStringLiteral("Shallow Tables"));
    KTTextReadJob::setEditingBudget(budget_);
    EXPECT_TRUE(costly.contains(QStringLiteral("\u201d is shown read-only"))) << costly.toStdString();
    shallow = shownReport(selectedController(doc));
    ASSERT_NE(shallow, nullptr);
    ASSERT_TRUE(shallow->pagesView()->showsPages());
    EXPECT_EQ(shallow->pagesView()->numberOfPages(), 1);
    EXPECT_TRUE(shallow->textView()->isHidden());
    // Its text was not read here (no read is short enough for no budget): Preview has nothing to
    // evaluate and does nothing.
    shallow->switchMode();
    settle();
    EXPECT_FALSE(shallow->inPreviewMode());
    EXPECT_TRUE(shallow->pagesView()->showsPages());
    const QString pdf = path(QStringLiteral("pages.pdf"));
    EXPECT_TRUE(shallow->pagesView()->printToPdf(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    clickTabClose(doc, QStringLiteral("Shallow Tables"));
    EXPECT_FALSE(doc->isDocumentEdited());

    const QString said = openReport(doc, QStringLiteral("Deep Tables"));
    EXPECT_TRUE(said.contains(QStringLiteral("is shown read-only")) || said.contains(QStringLiteral("shown as plain text")))
        << said.toStdString();
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->holdsTextWhole());
    EXPECT_EQ(report->pagesView()->showsPages(), said.contains(QStringLiteral("\u201d is shown read-only")));
    EXPECT_TRUE(windowAnswers(doc));
    // Keys typed into it change nothing; a Save keeps its stored text.
    QWidget* shown = report->pagesView()->showsPages() || report->textView()->isHidden() ? static_cast<QWidget*>(report->pagesView())
                                                                                           : report->textView();
    shown->setFocus();
    QTest::keyClicks(shown, QStringLiteral("typed"));
    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
    EXPECT_EQ(storedHtml(doc, QStringLiteral("Deep Tables")), deep);

    // Select All, then Delete: the report is empty, edited, and stores what is typed.
    shown->setFocus();
    pressKeys(shown, QKeySequence::SelectAll);
    pressKeys(shown, QKeySequence(Qt::Key_Delete));
    ASSERT_TRUE(settleUntil([&] { return !report->isReading() && report->holdsTextWhole(); }));
    EXPECT_FALSE(report->textView()->isReadOnly());
    EXPECT_TRUE(doc->isDocumentEdited());
    report->textView()->setFocus();
    QTest::keyClicks(report->textView(), QStringLiteral("mended"));
    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
    EXPECT_EQ(storedCharacters(doc, QStringLiteral("Deep Tables")), QStringLiteral("mended"));

    const QString tallSaid = openReport(doc, QStringLiteral("Tall Picture"));
    EXPECT_TRUE(tallSaid.contains(QStringLiteral("is too tall to be laid out"))) << tallSaid.toStdString();
    DVReportView* tallReport = shownReport(selectedController(doc));
    ASSERT_NE(tallReport, nullptr);
    EXPECT_TRUE(tallReport->textView()->toPlainText().contains(QStringLiteral("below")));
    EXPECT_EQ(storedHtml(doc, QStringLiteral("Tall Picture")), tall);
}

// A stored report of a 300 x 300 table and one of a paragraph of 120,000 alternating isolates:
// neither holds the window; each is shown read-only with a word and keeps its stored text. The
// isolates pasted into an edited report are stored whole as pasted (not in pieces), the report
// shows them read-only, and Select All then Paste replaces them.
TEST_F(JourneyOutsideTextReader, ALargeTableAndIsolatesNeitherHoldTheWindowNorChange)
{
    const QString table = bigTable(300, 300);
    const QString line = isolates(120000);
    const QString package = sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Big Table"), table, QStringLiteral("x")),
                                               storedReport(QStringLiteral("Isolates"), QStringLiteral("<p>") + line + QStringLiteral("</p>"), line)});
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    for (const char* name : {"Big Table", "Isolates"}) {
        SCOPED_TRACE(name);
        const QString said = openReport(doc, QString::fromLatin1(name));
        EXPECT_FALSE(said.isEmpty());
        DVReportView* report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        EXPECT_FALSE(report->holdsTextWhole());
        EXPECT_TRUE(windowAnswers(doc));
    }
    EXPECT_EQ(KTTextReadJob::readerProcessesRunning(), 0);
    EXPECT_FALSE(doc->isDocumentEdited());

    // Pasted into a report being edited, the isolates are stored whole.
    EXPECT_EQ(openReport(doc, QStringLiteral("Contact List")), QString());
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    const QString before = text->toPlainText();
    QGuiApplication::clipboard()->setText(line);
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // Its layout takes longer than the program's editing budget (made none here, so that the
    // verdict does not hang on the machine's speed: the reader lays it out within the deadline
    // on some machines and not on others).
    KTTextReadJob::setEditingBudget(0);
    pressKeys(text, QKeySequence::Paste);
    ASSERT_TRUE(settleUntil([&] {
        return !static_cast<KTBoundedTextEdit*>(text)->isPasting() && !report->isReading() && !report->isEvaluating();
    }));
    settle();
    if (!shownAlertText().isEmpty())
        EXPECT_TRUE(answer(QStringLiteral("OK")));
    KTTextReadJob::setEditingBudget(budget_);
    EXPECT_EQ(storedCharacters(doc, QStringLiteral("Contact List")), before + line) << "stored as pasted";
    EXPECT_FALSE(report->holdsTextWhole());
    EXPECT_TRUE(doc->isDocumentEdited());

    // Select All, then Paste: the report holds what was pasted, edited again.
    QGuiApplication::clipboard()->setText(QStringLiteral("replaced"));
    QWidget* shown = report->textView()->isHidden() ? static_cast<QWidget*>(report->pagesView()) : report->textView();
    shown->setFocus();
    pressKeys(shown, QKeySequence::SelectAll);
    pressKeys(shown, QKeySequence::Paste);
    ASSERT_TRUE(settleUntil([&] { return !report->isReading() && report->holdsTextWhole(); }));
    EXPECT_EQ(report->textView()->toPlainText(), QStringLiteral("replaced"));
    EXPECT_EQ(storedCharacters(doc, QStringLiteral("Contact List")), QStringLiteral("replaced"));
    QGuiApplication::clipboard()->clear();
}

// A report of an ordered list of 10,000 items (Qt reads lists in time that grows with the square
// of their items: seconds here, 49,000 take minutes): not read by the deadline, it is shown as plain text with a word, and by then
// its reader is gone: nothing works on for it. Quit then ends at once, waiting for no reader.
TEST_F(JourneyOutsideTextReader, AReaderGivenUpIsGoneAndQuitWaitsForNothing)
{
    KTTextReadJob::setDeadline(300);
    const QString list = QStringLiteral("<ol>") + QStringLiteral("<li>item</li>").repeated(10000) + QStringLiteral("</ol>");
    const QString package = sampleWith(QStringLiteral("Reports"), {storedReport(QStringLiteral("Long List"), list, QStringLiteral("item\n").repeated(10000).chopped(1))});
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Long List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("is shown as plain text"))) << shownAlertText().toStdString();
    // The reader was killed when it was given up, and no thread reads for it.
    // The reader was sent its end before the alert: it is gone as soon as the system tells so.
    EXPECT_TRUE(settleUntil([] { return KTTextReadJob::readerProcessesRunning() == 0; }));
    EXPECT_EQ(KTTextReadJob::readersRunning(), 0);
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_TRUE(report->textView()->isReadOnly() || report->textView()->isHidden());
    EXPECT_FALSE(doc->isDocumentEdited());

    // Opened again and still being tried when Quit comes: Quit goes on at once and its reader goes.
    clickTabClose(doc, QStringLiteral("Long List"));
    KTTextReadJob::setDeadline(600000);
    const int quits = quits_;
    clickSourceListRow(doc, QStringLiteral("Long List"), {}, true);
    ASSERT_TRUE(settleUntil([] { return KTTextReadJob::readerProcessesRunning() > 0; }));
    choose(QStringLiteral("Quit Kelto"));
    ASSERT_TRUE(settleUntil([&] { return quits_ > quits; }));
    EXPECT_TRUE(settleUntil([] { return KTTextReadJob::readerProcessesRunning() == 0; }));
}

// A rich paste still being read (held on its reading thread) when the person chooses Preview: the
// preview waits for it, and it goes into the report, not into the preview. Revert gives such a
// paste up; Close keeps its characters in the report.
TEST_F(JourneyOutsideTextReader, APasteStillBeingReadGoesIntoTheTextItWasMadeFor)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    auto released = std::make_shared<std::atomic_bool>(false);
    auto pasteHeld = [&](DVReportView* report, const QString& words) {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<p><b>") + words + QStringLiteral("</b></p>"));
        data->setText(words);
        QGuiApplication::clipboard()->setMimeData(data);
        QTextEdit* text = report->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        pressKeys(text, QKeySequence::Paste);
        ASSERT_TRUE(static_cast<KTBoundedTextEdit*>(text)->isPasting());
    };

    for (const char* act : {"preview", "revert", "close"}) {
        SCOPED_TRACE(act);
        released->store(false);
        EXPECT_EQ(openReport(doc, QStringLiteral("Contact List")), QString());
        QPointer<DVReportView> report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        const QString before = report->textView()->toPlainText();
        const QString words = QStringLiteral("pasted %1").arg(QString::fromLatin1(act));
        KTTextReadJob::setReadHook([released] {
            while (!released->load())
                QThread::msleep(1);
        });
        pasteHeld(report, words);
        if (std::string(act) == "preview") {
            report->switchMode();
            EXPECT_FALSE(report->inPreviewMode()) << "waits for the paste";
            released->store(true);
            KTTextReadJob::setReadHook({});
            ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
            report->switchMode();
            ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode(); }));
            EXPECT_TRUE(report->textView()->toPlainText().contains(words));
            choose(QStringLiteral("Save"));
            ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
            EXPECT_TRUE(storedCharacters(doc, QStringLiteral("Contact List")).contains(words));
        } else if (std::string(act) == "revert") {
            doc->updateChangeCount(KTDocumentBase::ChangeDone);
            choose(QStringLiteral("Revert to Saved"));
            ASSERT_TRUE(answer(QStringLiteral("Revert")));
            released->store(true);
            KTTextReadJob::setReadHook({});
            ASSERT_TRUE(settleUntil([] { return KTTextReadJob::readersRunning() == 0; }));
            settle();
            report = shownReport(selectedController(doc));
            ASSERT_NE(report, nullptr);
            ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
            EXPECT_FALSE(report->textView()->toPlainText().contains(words));
            EXPECT_FALSE(doc->isDocumentEdited());
        } else {
            clickTabClose(doc, QStringLiteral("Contact List"));
            ASSERT_TRUE(settleUntil([&] { return report.isNull(); }));
            released->store(true);
            KTTextReadJob::setReadHook({});
            EXPECT_TRUE(storedCharacters(doc, QStringLiteral("Contact List")).contains(words)) << "kept at Close";
            EXPECT_TRUE(doc->isDocumentEdited());
        }
    }
    QGuiApplication::clipboard()->clear();
}
