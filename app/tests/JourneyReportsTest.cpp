// Reports as a person writes them: a new report named, typed with a bold run, saved, closed and
// opened again; the sample's report opened, changed and saved.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/tests/KTFullDisk.h"
#include "platform/KTAttributedString.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVReportView.h"
#include "reports/editor/DVTemplateBar.h"
#include "reports/print/DVReportTextView.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <QToolButton>

namespace {

DVReportView* shownReport(QObject* controller)
{
    return qobject_cast<DVReportView*>(controller);
}

// The characters of the text that are drawn bold.
QString boldText(QTextDocument* text)
{
    QString bold;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                bold += it.fragment().text();
    return bold;
}

// One example of the report-language help page: the formula a person types, the content table of
// the report it is typed into (empty: the page names none), and what the page says it shows.
struct HelpExample {
    QString formula;
    QString table;
    QStringList pages;       // the shown text, one item per page of a mail merge
    QString todayPattern;    // the shown text holds today's date written so (empty: none)
};

QString plainOf(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// The examples as the page itself gives them: rows of class "example", the formula in the first
// cell's code, what it shows in the second cell's samp elements (one per page).
std::vector<HelpExample> examplesOfHelpPage(const QString& html)
{
    static const QRegularExpression row(QStringLiteral(
        R"re(<tr class="example"(?: data-table="([^"]*)")?>\s*<td><code>(.*?)</code>.*?</td>\s*<td>(.*?)</td>\s*</tr>)re"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression samp(QStringLiteral(R"re(<samp(?: class="page")?(?: data-today="([^"]*)")?>(.*?)</samp>)re"),
                                         QRegularExpression::DotMatchesEverythingOption);
    std::vector<HelpExample> found;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        HelpExample example{plainOf(m.captured(2)), m.captured(1), {}, {}};
        for (auto s = samp.globalMatch(m.captured(3)); s.hasNext();) {
            const QRegularExpressionMatch shown = s.next();
            example.pages << plainOf(shown.captured(2));
            if (!shown.captured(1).isEmpty())
                example.todayPattern = shown.captured(1);
        }
        found.push_back(example);
    }
    return found;
}

// The shown text with the date it holds (written by the pattern, digits only) put as today's.
QString withDateOf(const QString& shown, const QString& pattern, const QDate& day)
{
    QString digits;
    for (qsizetype i = 0; i < pattern.size();) {
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n] == pattern[i])
            ++n;
        digits += pattern[i].isLetter() ? QStringLiteral("\\d{%1}").arg(n) : QRegularExpression::escape(pattern.mid(i, n));
        i += n;
    }
    QString out = shown;
    return out.replace(QRegularExpression(digits), day.toString(pattern));
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Turns the event loop (no waiting) until `quietTurns` turns in a row painted nothing, at most
// `maxTurns` turns; answers whether it came to rest.
bool comesToRest(const PaintCounter& counter, int quietTurns = 10, int maxTurns = 300)
{
    int quiet = 0;
    for (int turn = 0; turn < maxTurns && quiet < quietTurns; ++turn) {
        const int before = counter.paints;
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        quiet = counter.paints == before ? quiet + 1 : 0;
    }
    return quiet >= quietTurns;
}

}  // namespace

class JourneyReports : public Journey {
protected:
    // File ▸ New Object ▸ Report, named and given its content table in the name sheet.
    DVReportView* newReport(MyDocument* doc, const QString& name, const QString& table)
    {
        choose(QStringLiteral("Report"));
        DVReportView* report = shownReport(selectedController(doc));
        if (!report || !report->nameWindow()->isVisible())
            return nullptr;
        QTest::keyClicks(report->nameField(), name);
        report->mainField()->setCurrentText(table);
        report->nameWindow()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        settle();
        return report;
    }

    // The report's tab closed, the document saved, closed and opened again (in `doc`), and the
    // report opened from the source list; answers it (null where a step failed).
    DVReportView* reopenReport(MyDocument*& doc, const QString& name)
    {
        clickTabClose(doc, name);
        doc = saveCloseAndReopen(doc);
        if (!doc)
            return nullptr;
        openFromSourceList(doc, name);
        return shownReport(selectedController(doc));
    }
};

TEST_F(JourneyReports, ANewReportTypedSavedAndReopenedKeepsItsStyledText)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVReportView* report = newReport(doc, QStringLiteral("Quarterly"), QStringLiteral("Contacts"));
    ASSERT_NE(report, nullptr);
    ASSERT_FALSE(report->nameWindow()->isVisible());
    EXPECT_TRUE(sourceListRows(doc).contains(QStringLiteral("Quarterly"))) << "named, the report is listed before any save";

    QTextEdit* text = report->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Hello "));
    report->boldCurrent();
    QTest::keyClicks(text, QStringLiteral("bold world"));
    settle();
    ASSERT_EQ(text->toPlainText(), QStringLiteral("Hello bold world"));
    ASSERT_EQ(boldText(text->document()), QStringLiteral("bold world"));

    choose(QStringLiteral("Save"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
    clickTabClose(doc, QStringLiteral("Quarterly"));
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Quarterly"));
    DVReportView* reopened = shownReport(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->toPlainText(), QStringLiteral("Hello bold world"));
    EXPECT_EQ(boldText(reopened->textView()->document()), QStringLiteral("bold world"));
    EXPECT_EQ(reopened->dictionary().string(QStringLiteral("Content Table")), QStringLiteral("Contacts"));
    EXPECT_FALSE(again->isDocumentEdited());
}

// Saved and opened again, a report is the text typed, byte for byte: no empty paragraph comes
// before it, however often it goes round.
TEST_F(Journey, AReportSavedAndReopenedAgainAndAgainIsTheTextTyped)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Report"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    QTest::keyClicks(report->nameField(), QStringLiteral("Notes R"));
    report->nameWindow()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
    QTextEdit* text = report->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("First line"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("second line"));
    settle();
    QString typed = QStringLiteral("First line\nsecond line");
    ASSERT_EQ(text->toPlainText(), typed);
    const int blocks = text->document()->blockCount();

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        clickTabClose(doc, QStringLiteral("Notes R"));
        doc = saveCloseAndReopen(doc);
        ASSERT_NE(doc, nullptr);
        openFromSourceList(doc, QStringLiteral("Notes R"));
        report = shownReport(selectedController(doc));
        ASSERT_NE(report, nullptr);
        text = report->textView();
        EXPECT_EQ(report->dictionary().value(QStringLiteral("Attributed String")).value<KTAttributedString>().string(), typed)
            << "the stored plain text";
        EXPECT_EQ(text->toPlainText(), typed);
        EXPECT_EQ(text->document()->blockCount(), blocks) << text->document()->toHtml().toStdString();
        EXPECT_EQ(text->document()->rootFrame()->childFrames().size(), 0) << "no table or frame around the text";
        EXPECT_FALSE(doc->isDocumentEdited()) << "opening a report changed nothing";
        // One more edit at the end, as a person adds a word.
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral(" more"));
        settle();
        typed += QStringLiteral(" more");
        ASSERT_EQ(text->toPlainText(), typed);
    }
}

TEST_F(Journey, TheSampleReportOpensUnchangedAndSavesWithAnEdit)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening a report changed nothing";
    QTextEdit* text = report->textView();
    const QString before = text->toPlainText();
    ASSERT_FALSE(before.isEmpty());
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" (edited)"));
    settle();

    choose(QStringLiteral("Save"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
    choose(QStringLiteral("Close"));
    settle(100);
    ASSERT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path(QStringLiteral("Sample.kelto")));
    ASSERT_NE(again, nullptr);
    openFromSourceList(again, QStringLiteral("Contact List"));
    DVReportView* reopened = shownReport(selectedController(again));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->toPlainText(), before + QStringLiteral(" (edited)"));
}

TEST_F(Journey, AnExportWritesTheReportTextTheEditorShowsBeforeAnySave)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" Thanks for reading"));
    settle();

    choose(QStringLiteral("Export…"));
    QDialog* sheet = nullptr;
    settleUntil([&] {
        for (QDialog* d : doc->mainWindow()->findChildren<QDialog*>(QStringLiteral("Export")))
            if (d->isVisible())
                sheet = d;
        return sheet != nullptr;
    });
    ASSERT_NE(sheet, nullptr) << "no Export sheet";
    sheet->findChild<QAction*>(QStringLiteral("Report"))->trigger();
    settle();
    EXPECT_EQ(sheet->findChild<QComboBox*>(QStringLiteral("miniTable"))->currentText(), QStringLiteral("Contact List"));
    auto* formats = sheet->findChild<QComboBox*>(QStringLiteral("miniFileFormat"));
    formats->setCurrentIndex(formats->count() - 1);  // HTML
    settle();
    QPushButton* next = nullptr;
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
        if (b->isVisible() && b->objectName() != QLatin1String("miniCancel"))
            next = b;
    ASSERT_NE(next, nullptr);
    next->click();
    QFileDialog* panel = nullptr;
    settleUntil([&] { return (panel = sheet->findChild<QFileDialog*>(QStringLiteral("ExportSavePanel"))) != nullptr; });
    ASSERT_NE(panel, nullptr);
    const QString file = path(QStringLiteral("Contact List.html"));
    panel->selectFile(file);
    static_cast<QDialog*>(panel)->accept();  // as the Save button does
    settleUntil([&] { return QFileInfo::exists(file); });

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no file written";
    const QString html = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Thanks for reading"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Grace Hopper"))) << "the report is evaluated";
}

// A report over Orders merges each order's Number fields as the grid shows them: a quantity of
// 3 prints as 3, never as the database's "3.0", a price of 4.5 as 4.5, and an infinity (as an
// import or a script stores one) as "∞" or "-∞", never as 0.
TEST_F(JourneyReports, TheMergePrintsNumbersAsTheGridShowsThem)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    doc->database()->executeQuery(QStringLiteral("INSERT INTO Orders (Item, Quantity, Price) VALUES ('Globe', 9e999, -9e999)"));
    ASSERT_TRUE(doc->database()->lastSucceeded());
    DVReportView* report = newReport(doc, QStringLiteral("Order Lines"), QStringLiteral("Orders"));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("<<Item>>: <<Quantity>> at <<Price>>;"));
    settle();

    KTToolbarItem* preview = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    ASSERT_NE(preview, nullptr);
    auto* toggle = qobject_cast<QAbstractButton*>(preview->view());
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    // The pages as the view shows them, one line each (a page break reads as a line break).
    const QStringList pages = report->textView()->toPlainText().replace(QChar(0x0C), QChar('\n')).split(QChar('\n'));
    EXPECT_EQ(pages, (QStringList{"Notebook: 3 at 4.5;", "Pencil: 12 at 0.8;", "Desk lamp: 1 at 24.9;",
                                  QString::fromUtf8("Globe: \u221E at -\u221E;")}));
}

// Page Setup shows the report's own page: turned to landscape there, the report is landscape,
// and the next Page Setup shows it so; its OK keeps it landscape, through a save and a reopen.
TEST_F(JourneyReports, PageSetupShowsTheReportsOwnPage)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVReportView* report = newReport(doc, QStringLiteral("Wide"), QStringLiteral("Contacts"));
    ASSERT_NE(report, nullptr);
    const auto landscape = [&] {
        const QSizeF paper = report->pagesView()->printInfo().paperSize;
        return paper.width() > paper.height();
    };
    ASSERT_FALSE(landscape());

    // Page Setup…: the panel's orientation as it shows, then Landscape chosen (or not) and OK.
    const auto pageSetup = [&](bool chooseLandscape) {
        std::optional<bool> shownLandscape;
        QTimer::singleShot(0, [&] {
            QDialog* panel = nullptr;
            settleUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QRadioButton*>("landscape"))
                        panel = d;
                return panel != nullptr;
            });
            if (!panel)
                return;
            auto* wide = panel->findChild<QRadioButton*>("landscape");
            shownLandscape = wide->isChecked();
            if (chooseLandscape)
                wide->click();
            panel->accept();
        });
        choose(QStringLiteral("Page Setup…"));
        settle();
        return shownLandscape;
    };
    EXPECT_EQ(pageSetup(true), std::optional<bool>(false));
    ASSERT_TRUE(landscape());
    EXPECT_EQ(pageSetup(false), std::optional<bool>(true)) << "Page Setup shows the landscape report as portrait";
    EXPECT_TRUE(landscape()) << "OK turned the report back to portrait";

    report = reopenReport(doc, QStringLiteral("Wide"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(landscape());
    EXPECT_EQ(pageSetup(false), std::optional<bool>(true));
    EXPECT_TRUE(landscape());
}

namespace {

// The fonts the text is drawn in, one entry per run of characters and per empty line (the font
// an empty line stands in), as "family size".
QStringList fontsOfText(QTextDocument* text)
{
    QStringList fonts;
    const auto name = [](const QFont& f) { return f.family() + QLatin1Char(' ') + QString::number(f.pointSizeF()); };
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            fonts << name(block.charFormat().font());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            fonts << name(it.fragment().charFormat().font());
    }
    return fonts;
}

}  // namespace

// Typed into a new report (a mail-merge letter alike), lines and the blank lines between them are
// the lines typed, in one even size, on screen and once saved and opened again.
TEST_F(JourneyReports, TypingInANewReportGivesEvenTextAndTheBlankLinesTyped)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVReportView* report = newReport(doc, QStringLiteral("Letter"), QStringLiteral("Contacts"));
    ASSERT_NE(report, nullptr);
    QTextEdit* text = report->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Hello"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("World"));
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("Ann"));
    settle();
    const QString typed = QStringLiteral("Hello\n\nWorld\n\n\nAnn");
    ASSERT_EQ(text->toPlainText(), typed);
    const QStringList fonts = fontsOfText(text->document());
    ASSERT_FALSE(fonts.isEmpty());
    EXPECT_EQ(fonts, QStringList(fonts.size(), fonts.first()));

    report = reopenReport(doc, QStringLiteral("Letter"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->textView()->toPlainText(), typed);
    EXPECT_EQ(fontsOfText(report->textView()->document()), fonts);
}

namespace {

// A menu with the program's long labels as it is drawn (its second showing: the first may still
// be placing it).
QImage drawnMenu()
{
    QMenu menu;
    for (const char* label : {"New from Template…", "Open a Sample Database", "Users and Groups…", "Bring to Front"})
        menu.addAction(QString::fromUtf8(label));
    QImage drawn;
    for (int round = 0; round < 2; ++round) {
        menu.popup(QPoint(10, 10));
        KTTestWait::until([&] { return menu.isVisible(); });
        QApplication::processEvents();
        drawn = menu.grab().toImage();
        menu.hide();
    }
    return drawn;
}

}  // namespace

// Opening the sample's report, its text in the sizes it was written in, changes nothing outside
// its tab: menus are drawn afterwards exactly as before, in their own font and at full length.
TEST_F(JourneyReports, OpeningAReportChangesNothingOutsideItsTab)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QImage before = drawnMenu();
    ASSERT_FALSE(before.isNull());
    const QFont font = QApplication::font();

    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->textView()->toPlainText().startsWith(QStringLiteral("Contacts")));
    report->textView()->viewport()->repaint();
    settle();

    EXPECT_EQ(QApplication::font(), font);
    EXPECT_TRUE(drawnMenu() == before) << "the menus are drawn differently after the report opened";
}

// The help page on the report language can never drift from the evaluator: every example it
// gives is typed into a report of the sample, as a person would, and the preview shows exactly
// what the page says it shows, a mail merge page by page.
TEST_F(JourneyReports, EveryExampleOfTheReportLanguagePageShowsWhatThePageSays)
{
    QFile page(QStringLiteral(":/help/report-language.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const std::vector<HelpExample> examples = examplesOfHelpPage(html);
    // Every kind of formula the page tells has its example.
    for (const QString& mark : {QStringLiteral("<<"), QStringLiteral("$CUR$"), QStringLiteral("$DATE"), QStringLiteral("@@"),
                                QStringLiteral("@?"), QStringLiteral("!!")})
        EXPECT_TRUE(std::any_of(examples.begin(), examples.end(), [&](const HelpExample& e) { return e.formula.contains(mark); }))
            << "no example of " << mark.toStdString();
    ASSERT_GE(examples.size(), 15u) << "the page's examples were not found";

    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTToolbarItem* preview = nullptr;
    QHash<QString, DVReportView*> reports;  // by content table
    for (const HelpExample& example : examples) {
        SCOPED_TRACE(example.formula.toStdString());
        ASSERT_FALSE(example.pages.isEmpty()) << "the page shows no result";
        const QString table = example.table.isEmpty() ? QStringLiteral("Contacts") : example.table;
        DVReportView* report = reports.value(table);
        if (!report) {
            report = newReport(doc, QStringLiteral("Examples %1").arg(table), table);
            ASSERT_NE(report, nullptr);
            reports.insert(table, report);
        } else {
            clickTab(doc, QStringLiteral("Examples %1").arg(table));
            ASSERT_EQ(selectedController(doc), report);
            // The tab shown again reads its report again (the bar saying so) before it is edited.
            ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
        }
        preview = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
        ASSERT_NE(preview, nullptr);
        auto* toggle = qobject_cast<QAbstractButton*>(preview->view());
        ASSERT_NE(toggle, nullptr);
        if (report->inPreviewMode()) {
            toggle->click();
            ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode(); }));
        }
        QTextEdit* text = report->textView();
        text->setFocus();
        QTest::keySequence(text, QKeySequence::SelectAll);
        QTest::keyClicks(text, example.formula);
        settle();
        ASSERT_EQ(text->toPlainText(), example.formula);

        const QDate before = QDate::currentDate();
        toggle->click();
        ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
        const QDate after = QDate::currentDate();
        // A page break reads as a line break.
        const QString shown = report->textView()->toPlainText().replace(QChar(0x0C), QChar('\n'));
        const QString expected = example.pages.join(QChar('\n'));
        if (example.todayPattern.isEmpty())
            EXPECT_EQ(shown, expected);
        else
            EXPECT_TRUE(shown == withDateOf(expected, example.todayPattern, before)
                        || shown == withDateOf(expected, example.todayPattern, after))
                << shown.toStdString() << " against " << expected.toStdString();
    }
}

// A report tab in front that nobody touches draws nothing more once it is shown: drawing the
// pages asks for no other drawing (it used to, every time, keeping a core busy for good).
TEST_F(Journey, AnIdleReportTabComesToRest)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->pagesView()->isVisible());
    // No blinking insertion point either: nothing is meant to draw.
    doc->mainWindow()->setFocus();
    report->textView()->clearFocus();
    settle();

    PaintCounter counter;
    counter.watch(report->pagesView());
    counter.watch(report->textView()->viewport());
    // Something drawn on purpose is drawn, and then the tab rests again.
    report->pagesView()->update();
    ASSERT_TRUE(comesToRest(counter)) << counter.paints << " paints and counting";
    EXPECT_GT(counter.paints, 0) << "the pages were drawn";
    const int drawn = counter.paints;
    for (int turn = 0; turn < 50; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(counter.paints, drawn) << "an idle report tab is drawn again and again";

    // The same after the preview is shown, whose text the view lays out anew.
    report->switchMode();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    settle();
    EXPECT_TRUE(comesToRest(counter)) << "the preview is drawn again and again";
}

// The preview of the sample's report over a long Contacts table: the evaluated text is laid out
// off the window's thread while the bar shows how far with its Cancel and the window goes on
// answering; then the pages show, and print to PDF every one. Cancel, while the pages are laid
// out, returns to the formula text.
// The preview of the sample's contact list while the disk refuses reads: the preview bar says
// that the report's data could not be read, as a failed read and never as damage, rather than
// passing off what it could not read as no contacts. With the disk reading, the next preview is
// whole and says nothing more.
TEST_F(Journey, APreviewWhoseDataCannotBeReadSaysSo)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    KTToolbarItem* previewItem = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    ASSERT_NE(previewItem, nullptr);
    auto* toggle = qobject_cast<QAbstractButton*>(previewItem->view());
    ASSERT_NE(toggle, nullptr);
    DVReportPreviewBar* bar = report->previewBar();

    const int before = disk.failedReads();
    disk.setUnreadable(true);
    toggle->click();
    const bool shown = settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); });
    disk.setUnreadable(false);
    ASSERT_TRUE(shown);
    EXPECT_GT(disk.failedReads(), before) << "the report's data was not read from the disk";
    EXPECT_TRUE(bar->stringValue().contains(QStringLiteral("could not be read: the disk answered with an error")))
        << bar->stringValue().toStdString();
    EXPECT_FALSE(bar->stringValue().contains(QStringLiteral("damaged"))) << bar->stringValue().toStdString();

    toggle->click();  // back to the formulas
    ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode(); }));
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    EXPECT_EQ(bar->stringValue(), DVReportPreviewBar::previewText());
    EXPECT_TRUE(report->textView()->toPlainText().contains(QStringLiteral("Ada"))) << "the contacts are shown";
}

TEST_F(Journey, ThePreviewOfALongReportIsLaidOutWhileTheWindowAnswers)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const int added = 3000;
    doc->database()->executeQuery("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                                  "INSERT INTO Contacts (Name, Email) SELECT 'Person ' || x, 'person' || x || '@example.org' FROM c",
                                  {added});
    openFromSourceList(doc, QStringLiteral("Contact List"));
    DVReportView* report = shownReport(selectedController(doc));
    ASSERT_NE(report, nullptr);
    DVReportTextView* pages = report->pagesView();
    const QString formulas = report->textView()->toPlainText();
    KTToolbarItem* previewItem = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    ASSERT_NE(previewItem, nullptr);
    auto* toggle = qobject_cast<QAbstractButton*>(previewItem->view());
    ASSERT_NE(toggle, nullptr);
    DVReportPreviewBar* bar = report->previewBar();

    // A stall counter: the window's thread turns while the pages are laid out.
    int turnsWhileLayingOut = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { turnsWhileLayingOut += pages->isLayingOut() ? 1 : 0; });
    turn.start(0);
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return pages->isLayingOut() || pages->finishedText(); }));
    if (pages->isLayingOut()) {
        EXPECT_EQ(bar->stringValue(), DVReportPreviewBar::layingOutText());
        EXPECT_TRUE(bar->cancelButton()->isVisible());
        EXPECT_TRUE(report->isEvaluating());
    }
    ASSERT_TRUE(settleUntil([&] { return pages->finishedText() && !report->isEvaluating(); }));
    turn.stop();
    EXPECT_GT(turnsWhileLayingOut, 0) << "the window waited for the layout";
    EXPECT_EQ(bar->stringValue(), DVReportPreviewBar::previewText());
    EXPECT_FALSE(bar->cancelButton()->isVisible());
    EXPECT_TRUE(report->inPreviewMode());
    const QString shown = pages->finishedText()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("person%1@example.org").arg(added))) << "every row is in the preview";
    // The same pages as the text laid out at once, on this thread.
    DVReportTextView atOnce;
    atOnce.setTextStorage(pages->finishedText());
    const int pageCount = pages->numberOfPages();
    EXPECT_EQ(pageCount, atOnce.numberOfPages());
    EXPECT_GT(pageCount, 10);
    // An idle preview rests too.
    settle();
    PaintCounter counter;
    counter.watch(pages);
    pages->update();
    EXPECT_TRUE(comesToRest(counter));

    // Printed to PDF, every page of it.
    const QString pdf = path(QStringLiteral("Contact List.pdf"));
    ASSERT_TRUE(pages->printToPdf(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(-1));
    const QString pdfPages =
        QRegularExpression(QStringLiteral("Pages:\\s*(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput())).captured(1);
    EXPECT_EQ(pdfPages, QString::number(pageCount));

    // Back to the formulas, and the preview once more, cancelled while its pages are laid out.
    toggle->click();
    settle();
    EXPECT_FALSE(report->inPreviewMode());
    EXPECT_EQ(pages->finishedText(), nullptr);
    EXPECT_EQ(report->textView()->toPlainText(), formulas);
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return pages->isLayingOut() || pages->finishedText(); }));
    ASSERT_TRUE(pages->isLayingOut()) << "a layout of thousands of rows outlasts a turn of the window";
    bar->cancelButton()->click();
    EXPECT_FALSE(pages->isLayingOut());
    EXPECT_FALSE(report->inPreviewMode());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(bar->isVisible());
    settle();
    EXPECT_EQ(pages->finishedText(), nullptr) << "a cancelled layout shows nothing later";
    EXPECT_FALSE(report->textView()->isReadOnly());
    EXPECT_TRUE(report->textView()->isVisible());
    EXPECT_EQ(report->textView()->toPlainText(), formulas);
}

// A style template restyles the report as its style sheet says. In a new report (styled by the
// first template, Plain) the text typed takes Classic's serif face and brown when Classic is
// clicked, its bold run staying bold, and in the preview too; Modern clicked in the preview
// restyles the preview alone. A template clicked before anything is typed gives the text typed
// after it its style.
TEST_F(JourneyReports, AStyleTemplateRestylesTheReportInTheEditorAndInThePreview)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    // Every run of the text in a template's face and colour; the bold characters.
    const auto style = [](QTextDocument* text) {
        QStringList styles;
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const QString style = format.fontFamilies().toStringList().value(0) + QLatin1Char(' ') + format.foreground().color().name();
                if (!styles.contains(style))
                    styles << style;
            }
        return styles.join(QStringLiteral(", "));
    };
    // A click on the template's thumbnail, and the restyled text read (by the reader process).
    const auto clickTemplate = [](DVReportView* report, int i) {
        DVTemplateBar* bar = report->templateBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, DVTemplateBar::thumbRect(i, bar->height()).center().toPoint());
        ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
        settle();
    };
    DVReportView* report = newReport(doc, QStringLiteral("Letter"), QStringLiteral("Contacts"));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->templateBar()->templates().size(), 3);
    QTextEdit* text = report->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Dear "));
    report->boldCurrent();
    QTest::keyClicks(text, QStringLiteral("reader"));
    settle();
    EXPECT_EQ(style(text->document()), QStringLiteral("DejaVu Sans #222222"));
    clickTemplate(report, 1);
    EXPECT_EQ(report->templateName(), QStringLiteral("Classic"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Dear reader"));
    EXPECT_EQ(style(text->document()), QStringLiteral("DejaVu Serif #2a1a10"));
    EXPECT_EQ(boldText(text->document()), QStringLiteral("reader"));

    KTToolbarItem* previewItem = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    ASSERT_NE(previewItem, nullptr);
    auto* toggle = qobject_cast<QAbstractButton*>(previewItem->view());
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    QTextDocument* shown = report->pagesView()->textStorage();
    EXPECT_EQ(shown->toPlainText(), QStringLiteral("Dear reader"));
    EXPECT_EQ(style(shown), QStringLiteral("DejaVu Serif #2a1a10"));
    clickTemplate(report, 2);
    EXPECT_EQ(style(report->pagesView()->textStorage()), QStringLiteral("DejaVu Sans #1a1f2e"));
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return !report->inPreviewMode(); }));
    EXPECT_EQ(style(text->document()), QStringLiteral("DejaVu Serif #2a1a10")) << "the formula text as it was";

    DVReportView* memo = newReport(doc, QStringLiteral("Memo"), QStringLiteral("Contacts"));
    ASSERT_NE(memo, nullptr);
    clickTemplate(memo, 1);
    memo->textView()->setFocus();
    QTest::keyClicks(memo->textView(), QStringLiteral("Typed after Classic"));
    settle();
    EXPECT_EQ(style(memo->textView()->document()), QStringLiteral("DejaVu Serif #2a1a10"));
}
