// Work that lets the window's events run, met by what a person or a script does meanwhile: a
// long report printed a few pages at a time from its tab, the same report printed by a script
// (its formulas evaluated and its pages laid out before the print dialog), a progress window, a
// question, and the window's closing effect. Closing the window, File ▸ Close, Quit, Revert and
// the tab's × asked meanwhile are refused with a beep and the work ends whole; a close that comes
// all the same waits for the work. So does a close that comes inside one of Qt's own loops (a
// panel's message box, a context menu, a drag). Once an object is deleted, the Inspector neither
// shows nor edits it.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/util/NSArray_ItemGetting.h"
#include "panels/DVInspector.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewObjectView.h"
#include "platform/KTFileCopyJob.h"
#include "platform/KTProgressJob.h"
#include "platform/KTWorkHold.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVReportView.h"
#include "reports/print/DVReportTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include <QAbstractProxyModel>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>

namespace {

// Runs act once, from the event loop, at the first turn at which `when` holds.
class AtTurn {
public:
    AtTurn(std::function<bool()> when, std::function<void()> act)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, when = std::move(when), act = std::move(act)] {
            if (done_ || !when())
                return;
            done_ = true;
            timer_.stop();
            act();
        });
        timer_.start(0);
    }
    bool done() const { return done_; }

private:
    QTimer timer_;
    bool done_ = false;
};

// The pages of a PDF file (-1 without pdfinfo, 0 for no readable PDF).
int pdfPages(const QString& pdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return -1;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(-1);
    return QRegularExpression(QStringLiteral("Pages:\\s*(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

// The page view a report is printed in outside its editor (by a script, from the info popover):
// one of no window.
DVReportTextView* offScreenPages()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pages = qobject_cast<DVReportTextView*>(w))
            return pages;
    return nullptr;
}

class JourneyCloseDuringWork : public ScriptJourney {
protected:
    void SetUp() override
    {
        ScriptJourney::SetUp();
        KTEnvironment::setBeepOverride([this] { ++beeps_; });
    }
    void TearDown() override
    {
        DVReportTextView::setPrintPanelResponder({});
        KTModalAlert::setResponder({});
        KTEnvironment::setBeepOverride({});
        for (const char* key : {"ExtremeAnimations"})
            KTSettings::standard().remove(QString::fromLatin1(key));
        ScriptJourney::TearDown();
    }

    // The sample with more contacts (3,000: the print and the layout take many turns of the
    // window): its report "Contact List" evaluates to a text too long to lay out at once, which is
    // laid out off the window's thread and printed a few pages at a time.
    MyDocument* openLongSample(int contacts = 3000)
    {
        MyDocument* doc = openSample();
        if (doc)
            doc->database()->executeQuery(
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                "INSERT INTO Contacts (Name, Email) SELECT 'Person ' || x, 'person' || x || '@example.org' FROM c",
                {contacts});
        return doc;
    }

    // "Contact List" opened from the source list and shown in preview, its pages laid out.
    DVReportView* previewContactList(MyDocument* doc)
    {
        openFromSourceList(doc, QStringLiteral("Contact List"));
        auto* report = qobject_cast<DVReportView*>(selectedController(doc));
        if (!report)
            return nullptr;
        KTToolbarItem* item = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
        auto* toggle = item ? qobject_cast<QAbstractButton*>(item->view()) : nullptr;
        if (!toggle)
            return nullptr;
        toggle->click();
        if (!settleUntil([&] { return report->pagesView()->finishedText() && !report->isEvaluating(); }))
            return nullptr;
        return report;
    }

    // The print dialog, answered as a person prints to a file.
    static void printTo(const QString& pdf)
    {
        DVReportTextView::setPrintPanelResponder([pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }

    // What a person (or a script) asks while the work runs: the window's close button, File ▸
    // Close, Quit and Revert to Saved (the menu's own call: it stands dimmed for an unchanged
    // document). Each is refused with a beep.
    void askToEnd(MyDocument* doc)
    {
        const int before = beeps_;
        doc->window()->close();
        QCoreApplication::sendPostedEvents(doc, QEvent::MetaCall);  // the close button's request, taken now
        for (const char* item : {"Close", "Quit Kelto"}) {
            menu_->mainMenu()->validateItems();
            QAction* action = menuItem(QString::fromUtf8(item));
            ASSERT_TRUE(action && action->isEnabled()) << item;
            action->trigger();
        }
        doc->revertDocumentToSaved();
        EXPECT_EQ(beeps_ - before, 4);
        EXPECT_FALSE(doc->isClosing());
        EXPECT_EQ(quits_, 0);
    }

    // The Page Setup sheet, answered with the top margin doubled, once it shows (from the loop).
    static void answerPageSetupDoublingTheTopMargin(bool* answered)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answered] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPageSetupDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                auto* top = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"));
                if (!top)
                    continue;
                top->setValue(top->value() * 2 + 1);
                dialog->accept();
                *answered = true;
                timer->deleteLater();
                return;
            }
        });
        timer->start(5);
    }

    int beeps_ = 0;
};

}  // namespace

// The sample's report over a long Contacts table, in preview, printed with File ▸ Print… to a
// file: while "Printing..." shows, the window's close button, File ▸ Close, Quit, Revert, the
// tab's × and the report's Delete are refused with a beep; the print comes out whole, and the
// tab and the document then close.
TEST_F(JourneyCloseDuringWork, AReportPrintingPageByPageKeepsItsTabAndDocumentUntilItIsDone)
{
    MyDocument* doc = openLongSample();
    ASSERT_NE(doc, nullptr);
    DVReportView* report = previewContactList(doc);
    ASSERT_NE(report, nullptr);
    DVReportTextView* pages = report->pagesView();
    const int pageCount = pages->numberOfPages();
    ASSERT_GT(pageCount, 10);
    const QString pdf = path(QStringLiteral("Contact List.pdf"));
    printTo(pdf);
    AtTurn during([&] { return pages->isPrinting(); }, [&] {
        EXPECT_EQ(report->previewBar()->stringValue(), DVReportPreviewBar::printingText());
        askToEnd(doc);
        const int before = beeps_;
        clickTabClose(doc, QStringLiteral("Contact List"));
        EXPECT_EQ(beeps_ - before, 1);
        // The report's own Delete (its toolbar's) is refused too, and says so.
        QString told;
        KTModalAlert::setResponder([&](const QString&, const QString& message, const QStringList&) {
            told = message;
            return QStringLiteral("OK");
        });
        report->deleteMe();
        KTModalAlert::setResponder({});
        EXPECT_EQ(beeps_ - before, 2);
        EXPECT_EQ(told, QStringLiteral("Report not deleted"));
    });
    choose(QStringLiteral("Print…"));
    EXPECT_TRUE(during.done()) << "the print took no turn of the window";
    settle();
    ASSERT_EQ(controller()->documents().size(), 1);
    EXPECT_FALSE(doc->isClosing());
    EXPECT_EQ(quits_, 0);
    EXPECT_NE(tabNamed(doc, QStringLiteral("Contact List")), nullptr);
    EXPECT_FALSE(NSArray_ItemGetting::objectWithName(doc->reports(), QStringLiteral("Contact List")).isNull());
    EXPECT_FALSE(pages->isPrinting());
    const int printed = pdfPages(pdf);
    EXPECT_TRUE(printed == pageCount || printed < 0) << printed << " of " << pageCount << " pages printed";

    // The print done, the tab and the document close as asked.
    clickTabClose(doc, QStringLiteral("Contact List"));
    EXPECT_EQ(tabNamed(doc, QStringLiteral("Contact List")), nullptr);
    choose(QStringLiteral("Close"));
    ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
}

// A script prints the long report (Document.printReport): its formulas are evaluated while the
// script waits, then its pages are laid out off the window's thread before the print dialog,
// the window answering throughout. The close button, File ▸ Close, Quit and Revert are refused
// during both, and the print comes out whole.
TEST_F(JourneyCloseDuringWork, AReportPrintedByAScriptKeepsItsDocumentWhileEvaluatedAndLaidOut)
{
    MyDocument* doc = openLongSample();
    ASSERT_NE(doc, nullptr);
    QString error;
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", "Print List"}, {"Code String", QStringLiteral("Document.printReport('Contact List');")}},
                               &error))
        << error.toStdString();
    const QString pdf = path(QStringLiteral("Printed by a script.pdf"));
    printTo(pdf);
    AtTurn evaluating([&] { return KTWorkHold::holds(doc) && !offScreenPages(); }, [&] { askToEnd(doc); });
    AtTurn layingOut(
        [&] {
            DVReportTextView* pages = offScreenPages();
            return pages && pages->isLayingOut();
        },
        [&] { askToEnd(doc); });
    const qsizetype before = runsOf(QStringLiteral("Print List")).size();
    openFromSourceList(doc, QStringLiteral("Print List"), Qt::AltModifier);  // runs it
    ASSERT_TRUE(settleUntil([&] {
        return runEnded(QStringLiteral("Print List"), before) && QFileInfo(pdf).size() > 0 && !KTWorkHold::holds(doc);
    }));
    EXPECT_TRUE(evaluating.done()) << "the evaluation took no turn of the window";
    EXPECT_TRUE(layingOut.done()) << "the layout took no turn of the window";
    ASSERT_EQ(controller()->documents().size(), 1);
    EXPECT_EQ(offScreenPages(), nullptr);
    const int printed = pdfPages(pdf);
    EXPECT_TRUE(printed > 10 || printed < 0) << printed;
}

// File ▸ Revert to Saved reads the document again behind a progress window, which the person
// cannot get past; a script's Document.close() and Kelto.quit() still come in meanwhile (here
// while the read waits at its first report of progress): both are refused and the revert ends
// whole. Another document opening behind such a window keeps every document: a script's close of
// an open one is carried out once the opening has ended.
TEST_F(JourneyCloseDuringWork, AProgressWindowKeepsTheDocumentsItReadsFor)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString other = copyOfSample(QStringLiteral("Other.kelto"));
    auto release = std::make_shared<std::atomic_bool>(false);
    KTProgressJob::setProgressHook([release] {
        QElapsedTimer waited;
        waited.start();
        while (!*release && waited.elapsed() < KTTestWait::guardMs())
            QThread::msleep(1);
    });
    const int progressDelay = KTProgressJob::showDelay(), copyDelay = KTFileCopyJob::showDelay();
    KTProgressJob::setShowDelay(0);
    KTFileCopyJob::setShowDelay(0);
    auto progressShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == KTProgressJob::windowName() && w->isVisible())
                return true;
        return false;
    };

    doc->setChanged(true);  // an edit, which the revert throws away
    AtTurn reverting(progressShown, [&] {
        const int before = beeps_;
        doc->performClose();  // what a script's Document.close() does
        KTDocumentControllerBase::quitApplication();  // Kelto.quit()
        EXPECT_EQ(beeps_ - before, 2);
        EXPECT_FALSE(doc->isClosing());
        *release = true;
    });
    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    ASSERT_TRUE(settleUntil([&] { return reverting.done() && !KTWorkHold::any(); }));
    EXPECT_FALSE(doc->isDocumentEdited()) << "the revert ended whole";
    EXPECT_NE(doc->database(), nullptr);
    EXPECT_EQ(quits_, 0);

    // Another document opens behind a progress window while a script closes this one.
    *release = false;
    QPointer<MyDocument> closing(doc);
    AtTurn opening(progressShown, [&] {
        doc->performClose();
        EXPECT_TRUE(closing && !doc->isClosing()) << "the close waits for the opening";
        EXPECT_NE(doc->database(), nullptr);
        *release = true;
    });
    QString error;
    MyDocument* opened = qobject_cast<MyDocument*>(controller()->openDocumentWithContentsOfPath(other, true, &error));
    KTProgressJob::setProgressHook({});
    KTProgressJob::setShowDelay(progressDelay);
    KTFileCopyJob::setShowDelay(copyDelay);
    ASSERT_NE(opened, nullptr) << error.toStdString();
    EXPECT_TRUE(opening.done());
    ASSERT_TRUE(settleUntil([&] { return closing.isNull(); })) << "the close was carried out after the opening";
    EXPECT_EQ(controller()->documents(), QList<KTDocumentBase*>{opened});
}

// A question that waits for its answer (the Confirm Delete of a script, from the Overview's −)
// keeps its document: a script's close and Quit that come in meanwhile are refused, and the
// answer then deletes the script in a document that is still there.
TEST_F(JourneyCloseDuringWork, AQuestionKeepsItsDocumentUntilItIsAnswered)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QString error;
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", "Old Script"}, {"Code String", "1;"}}, &error));
    auto* overview = qobject_cast<DVOverview*>(selectedController(doc));
    ASSERT_NE(overview, nullptr);
    overview->refresh();
    KTOverviewObjectView* scripts = overview->list(DVOverview::Scripts);
    int row = -1;
    for (int r = 0; r < scripts->numberOfRows(); ++r)
        if (scripts->objectAt(r).toString() == QStringLiteral("Old Script"))
            row = r;
    ASSERT_GE(row, 0);
    scripts->scrollRowToVisible(row);
    QTest::mouseClick(scripts, Qt::LeftButton, Qt::NoModifier, scripts->rectOfRow(row).center().toPoint());
    settle();
    int asked = 0;
    KTModalAlert::setResponder([&](const QString&, const QString&, const QStringList&) {
        ++asked;
        const int before = beeps_;
        doc->performClose();                          // a script's Document.close()
        KTDocumentControllerBase::quitApplication();  // Kelto.quit()
        EXPECT_EQ(beeps_ - before, 2);
        return QStringLiteral("Delete");
    });
    overview->button(DVOverview::Scripts, 1)->click();
    settle();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(controller()->documents().size(), 1);
    EXPECT_EQ(quits_, 0);
    for (const KTDict& script : doc->scripts().dicts())
        EXPECT_NE(script.string(QStringLiteral("Name")), QStringLiteral("Old Script"));
}

// With Kelto ▸ Preferences ▸ UI ▸ "Use the extreme effect when a document window closes" on, the
// window shrinks away as it closes, drawn as it stood, with a table's and a query's grid open:
// File ▸ Close of an unchanged document, of a changed one with Don't Save and with Save, and Quit.
TEST_F(JourneyCloseDuringWork, TheClosingEffectDrawsTheWindowBeforeTheDocumentGoes)
{
    KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    KTSettings::standard().setValue(QStringLiteral("ExtremeAnimations"), true);
    struct Case {
        const char* item;
        bool changed;
        const char* answer;
    };
    const Case cases[] = {{"Close", false, nullptr}, {"Close", true, "Don’t Save"}, {"Close", true, "Save"}, {"Quit Kelto", true, "Save"}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.item), QString::fromUtf8(c.answer ? c.answer : "")).toStdString());
        const QString name = QStringLiteral("Effect %1.kelto").arg(++i);
        MyDocument* doc = openSample(name);
        ASSERT_NE(doc, nullptr);
        openFromSourceList(doc, QStringLiteral("Contacts"));
        ASSERT_EQ(selectedTabType(doc), QStringLiteral("Table Edit"));
        const QString query = doc->queries().dictAt(0).string(QStringLiteral("Name"));
        openFromSourceList(doc, query);
        ASSERT_FALSE(query.isEmpty());
        if (c.changed) {  // an edit of a record, as the grid stores it
            doc->database()->executeQuery("UPDATE Contacts SET Name = 'Changed' WHERE id = 1");
            doc->setChanged(true);
        }
        const int quitsBefore = quits_;
        choose(QString::fromUtf8(c.item));
        if (c.answer)
            ASSERT_TRUE(answer(QString::fromUtf8(c.answer)));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
        EXPECT_EQ(quits_ - quitsBefore, QByteArray(c.item).startsWith("Quit") ? 1 : 0);
        if (c.answer && QByteArray(c.answer) == "Save")
            EXPECT_EQ(committedAnswer(path(name) + QStringLiteral("/MainDatabase"), "SELECT Name FROM Contacts WHERE id = 1"),
                      QStringLiteral("Changed"));
    }
}

// The Inspector shows an object chosen in the Overview; deleted (the Overview's −, the script
// editor's Delete) or replaced by Revert to Saved, the object is gone from the Inspector at once,
// and a lock, keywords or a name typed there afterwards reach no record.
TEST_F(JourneyCloseDuringWork, TheInspectorLetsGoOfAnObjectOnceItIsGone)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QString error;
    for (const char* kind : {"Queries", "Forms", "Reports", "Scripts"})
        ASSERT_TRUE(doc->addObject(QString::fromLatin1(kind),
                                   KTDict{{"Name", QStringLiteral("Gone %1").arg(QString::fromLatin1(kind))},
                                          {"Code String", "1;"}, {"Table Name", "Contacts"}, {"Content Table", "Contacts"}},
                                   &error))
            << error.toStdString();
    choose(QStringLiteral("Save"));
    auto* overview = qobject_cast<DVOverview*>(selectedController(doc));
    ASSERT_NE(overview, nullptr);
    overview->refresh();
    DVInspector* inspector = DVInspector::sharedInspector();
    choose(QStringLiteral("Show Inspector"));
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });

    // Chooses the named object in its Overview list: the Inspector shows it.
    auto inspect = [&](DVOverview::Kind kind, const QString& name) -> KTDict {
        KTOverviewObjectView* list = overview->list(kind);
        for (int r = 0; r < list->numberOfRows(); ++r)
            if (list->objectAt(r).toString() == name) {
                QApplication::setActiveWindow(doc->window());
                list->scrollRowToVisible(r);
                QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rectOfRow(r).center().toPoint());
                settle();
                return inspector->object();
            }
        return {};
    };
    // The Inspector shows nothing, and what is typed into it reaches neither the record nor the
    // document.
    auto expectLetGo = [&](const KTDict& record) {
        EXPECT_TRUE(inspector->object().isNull());
        EXPECT_EQ(inspector->nameFieldView()->text(), QStringLiteral("No Selection"));
        EXPECT_FALSE(inspector->nameEditButton()->isEnabled());
        const bool edited = doc->isDocumentEdited();
        inspector->lockedCheckBox()->click();
        inspector->searchKeywordsView()->setPlainText(QStringLiteral("after the delete"));
        inspector->nameFieldView()->setText(QStringLiteral("Renamed after the delete"));
        inspector->nameField();
        EXPECT_FALSE(record.contains(QStringLiteral("Locked")));
        EXPECT_FALSE(record.contains(QStringLiteral("Search Keywords")));
        EXPECT_NE(record.string(QStringLiteral("Name")), QStringLiteral("Renamed after the delete"));
        EXPECT_EQ(doc->isDocumentEdited(), edited);
    };

    const struct {
        DVOverview::Kind kind;
        const char* name;
    } kinds[] = {{DVOverview::Queries, "Gone Queries"}, {DVOverview::Forms, "Gone Forms"}, {DVOverview::Reports, "Gone Reports"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const KTDict record = inspect(k.kind, QString::fromLatin1(k.name));
        ASSERT_FALSE(record.isNull()) << "the Overview's click chose nothing";
        overview->button(k.kind, 1)->click();  // −
        settle();
        expectLetGo(record);
    }

    // The script editor's Delete, with the script shown by the Inspector.
    {
        const KTDict record = inspect(DVOverview::Scripts, QStringLiteral("Gone Scripts"));
        ASSERT_FALSE(record.isNull());
        openFromSourceList(doc, QStringLiteral("Gone Scripts"));
        auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(inspector->object().isSame(record)) << "the editor's tab keeps the Inspector's object";
        editor->deleteMe();
        settle();
        expectLetGo(record);
    }

    // Revert to Saved reads every object anew: the one shown is gone with the old lists.
    choose(QStringLiteral("Overview"));
    overview = qobject_cast<DVOverview*>(selectedController(doc));
    ASSERT_NE(overview, nullptr);
    const QString query = doc->queries().dictAt(0).string(QStringLiteral("Name"));
    const KTDict record = inspect(DVOverview::Queries, query);
    ASSERT_FALSE(record.isNull());
    doc->setChanged(true);
    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    settle();
    expectLetGo(record);
    inspector->hide();
}

// A page setup chosen with File ▸ Page Setup… while a long preview's pages are laid out, or while
// they print, is the one the pages then show and the next print uses: the pages are laid out again
// with it once the layout or the print under way is done.
TEST_F(JourneyCloseDuringWork, APageSetupChosenWhileThePagesAreLaidOutOrPrintedIsKept)
{
    MyDocument* doc = openLongSample(2000);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    auto* report = qobject_cast<DVReportView*>(selectedController(doc));
    ASSERT_NE(report, nullptr);
    DVReportTextView* pages = report->pagesView();
    KTToolbarItem* item = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    auto* toggle = item ? qobject_cast<QAbstractButton*>(item->view()) : nullptr;
    ASSERT_NE(toggle, nullptr);
    // The pages as the setup lays them out: the first page's text area starts at its top margin,
    // and so does the text laid out on it (a unit of the layout is a point).
    auto expectPagesOf = [&](const DVReportPageSetup& setup) {
        ASSERT_TRUE(settleUntil([&] { return pages->finishedText() && !pages->isLayingOut(); }));
        EXPECT_DOUBLE_EQ(pages->pageFrame(0).top(), setup.margins.top());
        const QTextDocument* text = pages->finishedText();
        EXPECT_NEAR(text->documentLayout()->blockBoundingRect(text->begin()).top(), setup.margins.top(), 1.0);
    };

    // While the preview's pages are laid out.
    const DVReportPageSetup before = pages->printInfo();
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return pages->isLayingOut() || pages->finishedText(); }));
    ASSERT_TRUE(pages->isLayingOut()) << "a layout of thousands of rows outlasts a turn of the window";
    // File ▸ Print… stands dimmed until there are pages to print.
    menu_->mainMenu()->validateItems();
    EXPECT_FALSE(menuItem(QStringLiteral("Print…"))->isEnabled());
    bool answered = false;
    answerPageSetupDoublingTheTopMargin(&answered);
    choose(QStringLiteral("Page Setup…"));
    ASSERT_TRUE(answered);
    const DVReportPageSetup chosen = pages->printInfo();
    ASSERT_GT(chosen.margins.top(), before.margins.top());
    expectPagesOf(chosen);
    EXPECT_EQ(pages->printInfo(), chosen);
    menu_->mainMenu()->validateItems();
    EXPECT_TRUE(menuItem(QStringLiteral("Print…"))->isEnabled());

    // While they print: the print under way keeps its pages; then the pages follow the setup, and
    // the next print has them.
    const QString first = path(QStringLiteral("First.pdf")), second = path(QStringLiteral("Second.pdf"));
    const int pagesBefore = pages->numberOfPages();
    printTo(first);
    bool answeredWhilePrinting = false;
    AtTurn during([&] { return pages->isPrinting(); }, [&] {
        answerPageSetupDoublingTheTopMargin(&answeredWhilePrinting);
        menuItem(QStringLiteral("Page Setup…"))->trigger();
    });
    choose(QStringLiteral("Print…"));
    ASSERT_TRUE(answeredWhilePrinting);
    const DVReportPageSetup last = pages->printInfo();
    ASSERT_GT(last.margins.top(), chosen.margins.top());
    const int firstPrinted = pdfPages(first);
    EXPECT_TRUE(firstPrinted == pagesBefore || firstPrinted < 0) << firstPrinted;
    expectPagesOf(last);
    printTo(second);
    choose(QStringLiteral("Print…"));
    const int secondPrinted = pdfPages(second);
    EXPECT_TRUE(secondPrinted == pages->numberOfPages() || secondPrinted < 0) << secondPrinted;
    EXPECT_GT(pages->numberOfPages(), pagesBefore) << "wider margins make more pages";
}

// File ▸ Close takes the document's database away, but its window and views go only at the next
// turn, and each may still have one before (a table's redisplay already posted, the Overview
// refreshed as a report's name sheet ends): they read nothing then, and nothing is left behind.
TEST_F(JourneyCloseDuringWork, ViewsThatHaveATurnAfterTheirDocumentClosedReadNothing)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QPointer<DVOverview> overview = qobject_cast<DVOverview*>(selectedController(doc));
    ASSERT_TRUE(overview);
    openFromSourceList(doc, QStringLiteral("Orders"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    const QPointer<DVTableEditView> table = container->activeEditor();
    ASSERT_TRUE(table);
    menu_->mainMenu()->validateItems();
    QAction* close = menuItem(QStringLiteral("Close"));
    ASSERT_TRUE(close && close->isEnabled());
    close->trigger();
    ASSERT_TRUE(doc->isClosed());
    ASSERT_TRUE(table && overview) << "the views went at once";
    table->redisplayTable();
    overview->refresh();
    table->tableView()->viewport()->repaint();
    EXPECT_TRUE(settleUntil([&] { return controller()->documents().isEmpty() && !table && !overview; }));
}

// Quit closes the documents one after another, and each one's closing effect lets events run: a
// document closed before may be gone while its window still waits to go, and that window's table
// is painted meanwhile. It reads nothing then.
TEST_F(JourneyCloseDuringWork, ATableOfADocumentGoneBeforeItsWindowReadsNothing)
{
    QPointer<MyDocument> doc = openSample();
    ASSERT_TRUE(doc);
    openFromSourceList(doc, QStringLiteral("Orders"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    const QPointer<DVTableEditView> table = container->activeEditor();
    ASSERT_TRUE(table);
    menu_->mainMenu()->validateItems();
    menuItem(QStringLiteral("Close"))->trigger();
    ASSERT_TRUE(doc && doc->isClosed() && table);
    delete doc.data();  // its deferred delete taken first, as in a nested turn
    ASSERT_TRUE(table) << "the window went with the document";
    QImage drawn(table->tableView()->viewport()->size(), QImage::Format_ARGB32);
    table->tableView()->viewport()->render(&drawn);
    table->redisplayTable();
    EXPECT_TRUE(settleUntil([&] { return controller()->documents().isEmpty() && !table; }));
}

// A script's close (and Quit) that comes while one of Qt's own loops runs inside a turn of the
// window (the Open panel's "File not found" box inside its Open, its Delete question, a file
// dragged from it where the platform drags in a loop of its own) waits: its question is answered, yet the document, its window and the panel
// stay until the loop has ended, and then go. Where the close's question ends the loop as it
// shows (the panel's context menu), or no loop runs (an input dialog: Backup To's chooser), the
// close goes at once, and the menu's panel or the dialog with the window.
TEST_F(JourneyCloseDuringWork, AScriptsCloseInsideQtsOwnDialogsMenusAndDragsWaitsForThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto openPanel = [this, &folder]() -> QFileDialog* {
        choose(QStringLiteral("Open\u2026"));
        QFileDialog* panel = nullptr;
        settleUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("KTOpenPanel") && w->isVisible())
                    panel = qobject_cast<QFileDialog*>(w);
            return panel != nullptr;
        });
        if (panel)
            panel->setDirectory(folder.path());
        return panel;
    };
    // A file of the folder, once the panel's view of it lists it.
    const auto listedFile = [this, &folder](QFileDialog* panel) -> QModelIndex {
        QFile file(folder.filePath(QStringLiteral("victim.csv")));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.close();
        auto* files = panel->findChild<QFileSystemModel*>();
        auto* view = panel->findChild<QAbstractItemView*>(panel->viewMode() == QFileDialog::Detail ? "treeView" : "listView");
        QModelIndex listed;
        settleUntil([&] {
            listed = panel->proxyModel()->mapFromSource(files->index(file.fileName()));
            return listed.isValid() && view->visualRect(listed).isValid();
        });
        return listed;
    };
    const auto shownBox = [](const char* words) -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(QLatin1String(words)))
                return box;
        return nullptr;
    };
    const auto shownMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    // Open with a name that names nothing there: "File not found", in a loop of its own.
    const auto openMissing = [&](MyDocument*) {
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QApplication::setActiveWindow(panel);
        name->setFocus();
        name->setText(QStringLiteral("nonexistent.kelto"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    struct Case {
        const char* name;
        const char* call;  // what the script calls
        // The person's steps into the loop (returning once it has ended, where one runs).
        std::function<void(MyDocument*)> enter;
        std::function<bool()> shows;  // the loop's dialog or menu shows
        std::function<void()> leave;  // the person ends the loop
        bool loop;                    // a loop runs: the close waits for it
    };
    const Case cases[] = {
        {"the Open panel's File not found", "knClose_(0)",
         openMissing, [&] { return shownBox("File not found") != nullptr; },
         [&] { shownBox("File not found")->button(QMessageBox::Ok)->click(); }, true},
        {"Quit inside the Open panel's File not found", "knQuit()",
         openMissing, [&] { return shownBox("File not found") != nullptr; },
         [&] { shownBox("File not found")->button(QMessageBox::Ok)->click(); }, true},
        {"the Open panel's Delete question", "knClose_(0)",
         [&](MyDocument*) {
             QFileDialog* panel = openPanel();
             ASSERT_NE(panel, nullptr);
             panel->setViewMode(QFileDialog::Detail);
             auto* details = panel->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
             const QModelIndex victim = listedFile(panel);
             ASSERT_TRUE(victim.isValid());
             QTest::mouseClick(details->viewport(), Qt::LeftButton, Qt::NoModifier, details->visualRect(victim).center());
             ASSERT_TRUE(details->selectionModel()->isRowSelected(victim.row(), victim.parent()));
             QApplication::setActiveWindow(panel);
             details->setFocus();
             QTest::keyClick(details, Qt::Key_Delete);
         },
         [&] { return shownBox("Are you sure you want to delete") != nullptr; },
         [&] { shownBox("Are you sure you want to delete")->button(QMessageBox::No)->click(); }, true},
        {"the Open panel's context menu", "knClose_(0)",
         [&](MyDocument*) {
             QFileDialog* panel = openPanel();
             ASSERT_NE(panel, nullptr);
             auto* files = panel->findChild<QAbstractItemView*>(QStringLiteral("listView"));
             const QPoint at = files->viewport()->rect().center();
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, files->viewport()->mapToGlobal(at));
             QApplication::sendEvent(files->viewport(), &event);
         },
         // The close's question closes the menu as it shows (as any modal window does), so the
         // answer comes after the menu's loop: the close goes at once, and the panel with it.
         [&] { return shownMenu() != nullptr; }, [&] { shownMenu()->close(); }, false},
        {"a drag from the Open panel", "knClose_(0)",
         [&](MyDocument*) {
             QFileDialog* panel = openPanel();
             ASSERT_NE(panel, nullptr);
             panel->setViewMode(QFileDialog::List);
             const QModelIndex file = listedFile(panel);
             ASSERT_TRUE(file.isValid());
             auto* files = panel->findChild<QAbstractItemView*>(QStringLiteral("listView"));
             const QPoint at = files->visualRect(file).center();
             QTest::mousePress(files->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseMove(files->viewport(), at + QPoint(0, 40));
             QTest::mouseMove(files->viewport(), at + QPoint(0, 80));
             QTest::mouseRelease(files->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(0, 80));
         },
         [&] { return KTWorkHold::nestedLoopRuns(); },
         [&] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QObject* to = QApplication::focusWidget();
             QApplication::sendEvent(to ? to : qApp, &escape);
         },
         true},
        {"Backup To's chooser, an input dialog", "knClose_(0)",
         [&](MyDocument* doc) {
             doc->setBackups(KTList{QVariant(KTDict{{"Name", "Folder"}, {"Type", "File"}, {"Directory", folder.path()}})});
             choose(QStringLiteral("Backup To"));
         },
         [&] {
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (qobject_cast<QInputDialog*>(w) && w->isVisible())
                     return true;
             return false;
         },
         [] {}, false},
    };
    // A drag runs a loop of its own where the platform drags (not on the offscreen one).
    const bool dragLoops = QGuiApplication::platformName() != QLatin1String("offscreen");
    const QString script = QStringLiteral("Close Soon");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name).startsWith("a drag") && !dragLoops)
            continue;
        QPointer<MyDocument> doc = openSample(QStringLiteral("Loop %1.kelto").arg(++n));
        ASSERT_TRUE(doc);
        // More contacts than the grid shows at once; the script waits for one more.
        doc->database()->executeQuery(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
            "INSERT INTO Contacts (Name) SELECT 'Person ' || x FROM c");
        QString error;
        const QString code = QStringLiteral("var n = KeltoController.knRowCountForTable_('Contacts');\n"
                                            "KeltoController.knLog_('waiting');\n"
                                            "while (KeltoController.knRowCountForTable_('Contacts') == n) {}\n"
                                            "KeltoController.%1;")
                                 .arg(QLatin1String(c.call));
        ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"), KTDict{{"Name", script}, {"Code String", code}}, &error))
            << error.toStdString();
        const qsizetype runs = runsOf(script).size();
        openFromSourceList(doc, script, Qt::AltModifier);  // Alt: run
        ASSERT_TRUE(settleUntil([&] {
            const QList<KTConsoleSessionRef> all = runsOf(script);
            if (all.size() <= runs)
                return false;
            for (const KTConsoleMessage& m : all.last()->messages())
                if (m.message() == QLatin1String("waiting"))
                    return true;
            return false;
        })) << "the script never came to wait";
        const QPointer<QWidget> window = doc->window();
        const int quitsBefore = quits_;

        // Inside the loop: the script is let go, its close asks, Close is answered.
        int phase = 0;
        bool loopRan = false, keptInside = false;
        everyTurnUntil([&] {
            switch (phase) {
            case 0:
                if (!c.shows())
                    return false;
                doc->database()->executeQuery("INSERT INTO Contacts (Name) VALUES ('One More')");
                phase = 1;
                return false;
            case 1: {
                QAbstractButton* close = shownButton(QStringLiteral("Close"));
                if (!close)
                    close = shownButton(QStringLiteral("Don\u2019t Save"));
                if (!close)
                    return false;
                close->click();
                phase = 2;
                return false;
            }
            default:
                loopRan = KTWorkHold::nestedLoopRuns();
                // What this turn asked to go would go now, inside the loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                keptInside = doc && !doc->isClosing() && window && quits_ == quitsBefore;
                if (c.shows())
                    c.leave();
                phase = 3;
                return true;
            }
        });
        c.enter(doc);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(settleUntil([&] { return phase == 3; }));
        EXPECT_EQ(loopRan, c.loop);
        if (c.loop)
            EXPECT_TRUE(keptInside) << "the close did not wait for the loop";
        EXPECT_TRUE(settleUntil([&] { return !doc && !window; }))
            << "the close never came: " << (doc ? (doc->isClosed() ? "closed" : doc->isClosing() ? "closing" : "open") : "gone")
            << (window ? ", its window stays" : "") << (KTWorkHold::any() ? ", work holds" : "");
        if (QByteArray(c.call) == "knQuit()")
            EXPECT_EQ(quits_, quitsBefore + 1);
    }
}
