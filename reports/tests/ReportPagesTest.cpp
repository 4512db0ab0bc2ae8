// The paginated report view: page geometry, pages following the text as it grows and shrinks,
// page setups, and printing every page to PDF (checked with poppler's pdfinfo and pdftotext).
#include "reports/print/DVReportPrintableMailMerge.h"
#include "reports/print/DVReportNSTextView.h"
#include "reports/print/DVReportTextView.h"

#include "reports/print/DVReportLayoutJob.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfInfo(const QString& path, const char* field)
{
    const QString info = run("pdfinfo", {path});
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

// Appends numbered lines until the text fills `pages` pages; answers the lines.
QStringList fillPages(DVReportTextView& view, int pages)
{
    QStringList lines;
    QTextCursor cursor(view.textStorage());
    while (true) {
        cursor.movePosition(QTextCursor::End);
        const QString line = QStringLiteral("Line %1 é€").arg(lines.size() + 1, 3, 10, QLatin1Char('0'));
        if (!lines.isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
        lines.append(line);
        view.relayoutPages();
        if (view.numberOfPages() > pages) {
            cursor.deletePreviousChar();
            while (!cursor.atBlockStart())
                cursor.deletePreviousChar();
            cursor.deletePreviousChar();
            lines.removeLast();
            view.relayoutPages();
            return lines;
        }
    }
}

TEST(ReportPages, PagesFollowTheText)
{
    DVReportPageSetup::resetDefault();
    DVReportTextView view;
    EXPECT_EQ(view.numberOfPages(), 1);  // an empty text still shows a page
    // Letter with 72-point sides and 90-point top and bottom; sheets 8 points apart.
    EXPECT_EQ(view.pageFrame(0), QRectF(72, 90, 468, 612));
    EXPECT_EQ(view.pageSheet(0), QRectF(0, 0, 612, 792));

    QTextCursor cursor(view.textStorage());
    int previous = 1;
    for (int i = 0; i < 400; ++i) {
        cursor.insertText(QStringLiteral("A line of report text, number %1.").arg(i));
        cursor.insertBlock();
        const int pages = view.numberOfPages();
        EXPECT_TRUE(pages == previous || pages == previous + 1) << i;  // one page at a time
        previous = pages;
    }
    ASSERT_GE(view.numberOfPages(), 4);
    EXPECT_EQ(view.numberOfPages(), view.textStorage()->pageCount());
    const int n = view.numberOfPages();
    EXPECT_EQ(view.pageFrame(1), QRectF(72, 792 + 8 + 90, 468, 612));
    EXPECT_EQ(view.pageSheet(n - 1).top(), (n - 1) * 800.0);
    EXPECT_EQ(view.height(), int(view.pageSheet(n - 1).bottom()));

    // Cutting the text back to the first page removes every later page in one pass.
    cursor.setPosition(100);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(view.numberOfPages(), 1);
    EXPECT_EQ(view.height(), 792);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    EXPECT_EQ(view.numberOfPages(), 1);
}

// The pages are edited where they are shown: every line the text view lays out lies inside the
// text frame of one sheet, for the default page setup and for one with other margins.
TEST(ReportPages, TextIsEditedOnItsSheets)
{
    DVReportPageSetup::resetDefault();
    for (const std::optional<DVReportPageSetup>& setup :
         {std::optional<DVReportPageSetup>(), std::optional(DVReportPageSetup{QSizeF(595, 842), QMarginsF(50, 60, 40, 120)})}) {
        DVReportTextView view;
        view.setPrintInfo(setup);
        DVReportNSTextView* editor = view.editor();
        ASSERT_EQ(editor->document(), view.textStorage());
        for (int i = 0; i < 150; ++i)
            editor->insertPlainText(QStringLiteral("Typed line %1 of the report\n").arg(i));
        ASSERT_GE(view.numberOfPages(), 3);
        EXPECT_EQ(editor->height(), view.height());
        QTextCursor cursor(view.textStorage());
        QList<int> linesPerPage(view.numberOfPages(), 0);
        do {
            editor->setTextCursor(cursor);
            const QRectF line = editor->cursorRect().translated(editor->pos());
            int page = -1;
            for (int p = 0; p < view.numberOfPages(); ++p)
                if (view.pageFrame(p).adjusted(-1, -0.5, 1, 0.5).contains(line))
                    page = p;
            ASSERT_GE(page, 0) << "line at " << line.top() << " lies on no page's text frame";
            ++linesPerPage[page];
        } while (cursor.movePosition(QTextCursor::NextBlock));
        for (int count : linesPerPage)
            EXPECT_GT(count, 0);
    }
}

// Completion offers the three words for the word being typed and replaces it; a read-only view
// (the preview) takes none.
TEST(ReportPages, CompletionAndReadOnlyPages)
{
    DVReportTextView view;
    DVReportNSTextView* editor = view.editor();
    const struct {
        const char* text;
        const char* partial;
        const char* after;
    } cases[] = {
        {"Total @@", "@@", "Total @@B"},
        {"Total ", "", "Total @@B"},
        {"Sum:Amou", "Amou", "Sum:@@B"},
    };
    for (const auto& c : cases) {
        editor->setPlainText(c.text);
        editor->moveCursor(QTextCursor::End);
        EXPECT_EQ(editor->partialWord(), c.partial) << c.text;
        editor->insertCompletion("@@B");
        EXPECT_EQ(editor->toPlainText(), c.after) << c.text;
    }
    view.setEditable(false);
    editor->insertCompletion("@@A");
    EXPECT_EQ(editor->toPlainText(), "Sum:@@B");
}

TEST(ReportPages, PageSetupMovesPagesAndKeepsItsOwnSettings)
{
    DVReportPageSetup::resetDefault();
    QWidget superview;
    superview.resize(700, 3000);
    auto* view = new DVReportTextView(&superview);
    fillPages(*view, 2);
    ASSERT_EQ(view->numberOfPages(), 2);

    DVReportPageSetup wide;
    wide.margins = QMarginsF(144, 144, 144, 144);
    view->setPrintInfo(wide);
    EXPECT_EQ(view->pageFrame(0), QRectF(144, 144, 324, 504));
    EXPECT_EQ(view->pageFrame(1).top(), 792 + 8 + 144);
    EXPECT_GE(view->numberOfPages(), 3);  // narrower pages hold less
    EXPECT_GE(view->height(), 3000);      // never shorter than what holds it
    // This report's setup, not the application's.
    EXPECT_EQ(DVReportPageSetup::applicationDefault(), DVReportPageSetup());

    // The stored form reads back; broken records fall back to the default.
    bool valid = false;
    EXPECT_EQ(DVReportPageSetup::fromDict(wide.toDict(), &valid), wide);
    EXPECT_TRUE(valid);
    KTDict broken = wide.toDict();
    broken.set("Left Margin", 600.0);
    EXPECT_EQ(DVReportPageSetup::fromDict(broken, &valid), DVReportPageSetup());
    EXPECT_FALSE(valid);
    EXPECT_EQ(DVReportPageSetup::fromVariant(QVariant(QStringLiteral("junk")), &valid), DVReportPageSetup());

    // Read-only holds for pages added later too.
    view->setEditable(false);
    fillPages(*view, 5);
    EXPECT_FALSE(view->isEditable());
    EXPECT_TRUE(view->editor()->isReadOnly());
    EXPECT_EQ(DVReportTextView::completions(), (QStringList{"@@A", "@@B", "@@C"}));
}

TEST(ReportPages, PrintsEveryPageToPdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    DVReportPageSetup::resetDefault();
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::optional<DVReportPageSetup> setup;
        const char* pageSize;
    } cases[] = {
        {"default", std::nullopt, "612 x 792 pts (letter)"},
        {"a4", DVReportPageSetup{QSizeF(595, 842), QMarginsF(50, 60, 50, 60)}, "595 x 842 pts (A4)"},
    };
    for (const auto& c : cases) {
        DVReportTextView view;
        view.setPrintInfo(c.setup);
        const QStringList lines = fillPages(view, 3);
        ASSERT_EQ(view.numberOfPages(), 3) << c.name;

        // Printing through the off-screen printer, with the record's page setup.
        KTDict record = KTDict::make();
        if (c.setup)
            record.set("Print Info", c.setup->toDict());
        DVReportPrintableMailMerge printer(record, *view.textStorage());
        EXPECT_EQ(printer.numberOfPages(), 3) << c.name;
        // (With KELTO_GALLERY_DIR set the PDF is kept there, to look at its pages.)
        const QString gallery = qEnvironmentVariable("KELTO_GALLERY_DIR");
        const QString path = (gallery.isEmpty() ? dir.path() : gallery) + "/report-" + c.name + ".pdf";
        ASSERT_TRUE(printer.printToPdf(path)) << c.name;
        EXPECT_EQ(pdfInfo(path, "Pages"), "3") << c.name;
        EXPECT_EQ(pdfInfo(path, "Page size"), c.pageSize) << c.name;

        QStringList printed;
        for (const QString& line : run("pdftotext", {"-enc", "UTF-8", path, "-"}).split(QRegularExpression("[\n\f]")))
            if (!line.trimmed().isEmpty())
                printed.append(line.trimmed());
        EXPECT_EQ(printed, lines) << c.name << printed.join("|").toStdString();  // nothing cut off, nothing twice, "é€" intact
        // The last line of each page is on that page.
        const QString pageThree = run("pdftotext", {"-f", "3", "-l", "3", "-enc", "UTF-8", path, "-"});
        EXPECT_TRUE(pageThree.contains(lines.last())) << c.name;
    }
    QString error;
    DVReportTextView view;
    EXPECT_FALSE(view.printToPdf(dir.filePath("no such folder/x.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A report as the evaluator makes one of a long table: a heading, a bordered table of `rows`
// rows of two columns, then, after a form feed (a mail merge's next page), a closing line.
std::unique_ptr<QTextDocument> longTableReport(int rows)
{
    auto text = std::make_unique<QTextDocument>();
    text->setUndoRedoEnabled(false);
    QTextCursor cursor(text.get());
    cursor.insertText(QStringLiteral("Contacts"));
    cursor.insertBlock();
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0.5);
    format.setCellSpacing(0);
    format.setCellPadding(4.5);
    QTextTable* table = cursor.insertTable(rows, 2, format);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    for (int r = 0; r < rows; ++r) {
        cell.insertText(QStringLiteral("Person %1").arg(r + 1));
        cell.movePosition(QTextCursor::NextCell);
        cell.insertText(QStringLiteral("person%1@example.org").arg(r + 1));
        cell.movePosition(QTextCursor::NextCell);
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\fThe end of the list"));
    return text;
}

// A long finished text (a preview) is laid out off the window's thread while the window runs
// its events, and then shows, counts and prints the same pages as the text laid out on the
// window's thread; a cancel drops it and the view keeps what it showed.
TEST(ReportPages, AFinishedTextIsLaidOutOffTheWindowsThread)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    DVReportPageSetup::resetDefault();
    const int rows = 600;
    const std::unique_ptr<QTextDocument> report = longTableReport(rows);
    DVReportTextView onThread;
    onThread.setTextStorage(report.get());
    const int pages = onThread.numberOfPages();
    ASSERT_GT(pages, 10);

    DVReportTextView view;
    view.resize(700, 900);
    float lastProgress = -1;
    QObject::connect(&view, &DVReportTextView::layoutProgress, [&](float p) { lastProgress = p; });
    // The window's events go on meanwhile: a timer of the window's thread keeps firing.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { turns += view.isLayingOut() ? 1 : 0; });
    turn.start(0);
    view.showFinishedText(std::unique_ptr<QTextDocument>(report->clone()));
    EXPECT_TRUE(view.isLayingOut());
    EXPECT_EQ(view.finishedText(), nullptr) << "shown once laid out";
    ASSERT_TRUE(view.waitForLayout());
    turn.stop();
    EXPECT_GT(turns, 0) << "the window's thread waited for the layout";
    EXPECT_FALSE(view.isLayingOut());
    EXPECT_EQ(lastProgress, 1.0f);
    EXPECT_FALSE(view.editor()->isVisible());
    EXPECT_EQ(view.numberOfPages(), pages);
    EXPECT_EQ(view.finishedText()->toPlainText().count(QStringLiteral("@example.org")), rows);

    // The first page shows its text (the view draws it).
    const QRect first = view.pageFrame(0).toAlignedRect();
    QImage image(first.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(first));
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 200) << "the text of the first page is drawn";

    // Printed a few pages at a time: every page, the last row and the closing line on the last.
    QTemporaryDir dir;
    int progressReports = 0;
    QObject::connect(&view, &DVReportTextView::printProgress, [&](float) { ++progressReports; });
    const QString path = dir.filePath("long.pdf");
    ASSERT_TRUE(view.printToPdf(path));
    EXPECT_GT(progressReports, 1);
    EXPECT_EQ(pdfInfo(path, "Pages"), QString::number(pages));
    const QString last = run("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages), path, "-"});
    EXPECT_TRUE(last.contains("The end of the list")) << last.toStdString();
    const QString beforeLast = run("pdftotext", {"-f", QString::number(pages - 1), "-l", QString::number(pages - 1), path, "-"});
    EXPECT_TRUE(beforeLast.contains(QStringLiteral("Person %1").arg(rows))) << "the form feed starts a page";
    // A print cancelled stops.
    const QMetaObject::Connection stop =
        QObject::connect(&view, &DVReportTextView::printProgress, &view, &DVReportTextView::cancelPrinting);
    EXPECT_FALSE(view.printToPdf(dir.filePath("cancelled.pdf")));
    EXPECT_FALSE(view.isPrinting());
    QObject::disconnect(stop);

    // Cancelled, a layout ends at once, unshown: the view keeps the pages it showed.
    const QTextDocument* shown = view.finishedText();
    bool endedShown = false;
    QObject::connect(&view, &DVReportTextView::layoutEnded, [&](bool s) { endedShown = endedShown || s; });
    view.showFinishedText(longTableReport(rows));
    ASSERT_TRUE(view.isLayingOut());
    view.cancelLayout();
    EXPECT_FALSE(view.isLayingOut());
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(endedShown);
    EXPECT_EQ(view.finishedText(), shown);

    // Another page setup lays the text out again, off the thread; the storage shows again after.
    view.setPrintInfo(DVReportPageSetup{QSizeF(595, 842), QMarginsF(50, 60, 50, 60)});
    EXPECT_TRUE(view.isLayingOut());
    ASSERT_TRUE(view.waitForLayout());
    DVReportTextView a4;
    a4.setPrintInfo(DVReportPageSetup{QSizeF(595, 842), QMarginsF(50, 60, 50, 60)});
    a4.setTextStorage(report.get());
    EXPECT_EQ(view.numberOfPages(), a4.numberOfPages());
    view.setTextStorage(nullptr);
    EXPECT_EQ(view.finishedText(), nullptr);
    EXPECT_FALSE(view.editor()->isHidden());
    EXPECT_EQ(view.numberOfPages(), 1);
}

// When the program ends, a layout still at work (its view not gone, as at Quit) is cancelled
// first: the end waits for the step it is in, not for the whole of a long text.
TEST(ReportPages, TheProgramsEndCancelsALayoutAtWork)
{
    auto text = std::make_unique<QTextDocument>();
    text->setPlainText(QStringLiteral("a line of a long plain report, laid out in steps\n").repeated(80000));
    DVReportLayoutJob job(std::move(text), DVReportPageSetup::applicationDefault());
    job.start();
    ASSERT_TRUE(job.isRunning());
    DVReportLayoutJob::waitForDroppedJobs();
    ASSERT_TRUE(KTTestWait::until([&] { return job.isFinished(); }));
    EXPECT_TRUE(job.wasCancelled()) << "4,000,000 characters are not laid out in the moment after the start";
}

}  // namespace
