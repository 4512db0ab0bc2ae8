// The program's own controls where a person meets them, and their effects: the script editor's
// console strip, the question that offers a form for a new table, Add Action's new script,
// the recovery sheet's help, the update window's buttons, the source list's pane, a source-list
// row dropped on another document's window, and the feedback window that closes by growing and
// fading away.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "services/DVBugReport.h"
#include "services/DVRegisterer.h"
#include "services/KTBrowserView.h"
#include "scripting/editor/KTScriptDrapeView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/sourcelist/KTSourceListScrollView.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/controls/DVHudButton.h"
#include "toolkit/controls/KTRYZImagePopUpButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>

namespace {

class JourneyPanes : public Journey {
protected:
    void TearDown() override
    {
        RNAnimationClock::setManual(false);
        RNBlockAnimator::reset();
        KTSettings::standard().remove(QStringLiteral("DVAskForFormAlertSupress"));
        KTSettings::standard().remove(QStringLiteral("DVUpdateServerURL"));
        Journey::TearDown();
    }

    // The visible top-level window of the class, if any.
    template <typename T>
    static T* shownWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
                return found;
        return nullptr;
    }

    // The "Create Form?" question showing, if any.
    static QMessageBox* formQuestion()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == "Create Form?")
                return box;
        return nullptr;
    }

    // A new database (in `doc`) whose first table, "Books", is made as a person makes it, and the
    // question that then offers a form for it.
    void newDatabaseWithATable(MyDocument*& doc, QPointer<QMessageBox>& question)
    {
        DVTableDesignView::setResponder({});
        choose(QStringLiteral("New Database"));
        ASSERT_TRUE(settleUntil([this] { return menu_->currentDocument() != nullptr; }));
        doc = menu_->currentDocument();
        makeTable(doc, QStringLiteral("Books"));
        ASSERT_TRUE(settleUntil([&] { return (question = formQuestion()) != nullptr; }));
    }

    // A new table named in its designer's naming bar, then left for its records.
    void makeTable(MyDocument* doc, const QString& name)
    {
        QApplication::setActiveWindow(doc->window());
        doc->createNewTable(nullptr);
        DVTableDesignView* d = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))) != nullptr; }));
        QLineEdit* field = d->askForNameText();
        ASSERT_TRUE(settleUntil([&] { return field->isVisible() && field->isEnabled(); }));
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        settle(100);
        ASSERT_TRUE(doc->database()->tablesList().contains(name));
        clickViewButton(doc, 1);
    }

    static QString consoleImage(KTScriptViewController* editor)
    {
        return editor->consoleToggle()->property("imageName").toString();
    }
};

}  // namespace

// One press of the console button hides the console but not its strip: the button stays (its
// image now "SB2_ConsoleOpen"), the panel buttons still open the side panel, and the second
// press brings the console back at its height.
TEST_F(JourneyPanes, TheConsoleButtonStaysWithItsStripAndBringsTheConsoleBack)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    QToolButton* console = editor->consoleToggle();
    ASSERT_TRUE(console->isVisible());
    EXPECT_EQ(consoleImage(editor), "SB2_ConsoleClose");
    const int height = editor->consolePane()->height();

    QTest::mouseClick(console, Qt::LeftButton);
    settle();
    EXPECT_FALSE(editor->consoleOut());
    EXPECT_FALSE(editor->consolePane()->isVisible());
    ASSERT_TRUE(console->isVisible()) << "the console button went with its pane";
    EXPECT_EQ(consoleImage(editor), "SB2_ConsoleOpen");
    // The strip lies under the script text, at the bottom of the tab, 22 points high.
    QWidget* strip = editor->consoleStrip();
    EXPECT_EQ(strip->height(), 22);
    EXPECT_EQ(strip->mapTo(editor->view(), QPoint(0, 22)).y(), editor->view()->height());

    // A panel button shows the hidden side panel with its panel while the console is hidden.
    QTest::mouseClick(editor->view()->findChild<QToolButton*>(QStringLiteral("errorsButton")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(editor->sidebarOut());
    EXPECT_TRUE(editor->sidePanelHost()->isVisible());
    EXPECT_TRUE(editor->errorsTable()->isVisible());

    QTest::mouseClick(console, Qt::LeftButton);
    settle();
    EXPECT_TRUE(editor->consoleOut());
    EXPECT_TRUE(editor->consolePane()->isVisible());
    EXPECT_EQ(editor->consolePane()->height(), height);
    EXPECT_EQ(consoleImage(editor), "SB2_ConsoleClose");
    clickTabClose(doc, QStringLiteral("Count Orders"));
}

// The question that offers a form names its table, and its check box stops it for good.
TEST_F(JourneyPanes, CreateFormNamesItsTableAndItsCheckBoxStopsTheQuestion)
{
    QPointer<QMessageBox> question;
    MyDocument* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(newDatabaseWithATable(doc, question));
    EXPECT_TRUE(question->informativeText().startsWith("Would you like to create an autogenerated form for this table?"));
    EXPECT_TRUE(question->informativeText().contains("Books"));
    QCheckBox* suppress = question->checkBox();
    ASSERT_NE(suppress, nullptr);
    ASSERT_TRUE(suppress->isVisible());
    EXPECT_FALSE(suppress->isChecked());
    QTest::mouseClick(suppress, Qt::LeftButton, Qt::NoModifier, QPoint(8, suppress->height() / 2));
    ASSERT_TRUE(suppress->isChecked());
    for (QAbstractButton* b : question->buttons())
        if (b->text() == "Don't Create")
            QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_FALSE(question);
    EXPECT_TRUE(KTSettings::standard().boolValue(QStringLiteral("DVAskForFormAlertSupress")));
    EXPECT_TRUE(doc->forms().isEmpty());

    // The next table is made without the question.
    makeTable(doc, QStringLiteral("Authors"));
    settle(200);
    EXPECT_EQ(formQuestion(), nullptr);
    EXPECT_TRUE(doc->forms().isEmpty());
}

// Add Action on a control of a form that has no script of its name makes the script, opens it and
// offers its name for a change at once: the naming bar shows it, and the name typed is kept.
TEST_F(JourneyPanes, AddActionOffersTheNewScriptsNameAtOnce)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    for (const KTDict& script : doc->scripts().dicts())
        ASSERT_NE(script.string("Name").toLower(), QStringLiteral("contact card"));
    auto* designer = openFormDesigner(doc, QStringLiteral("Contact Card"));
    ASSERT_NE(designer, nullptr);
    FDCanvas* canvas = designer->canvas();
    ASSERT_FALSE(canvas->controls().isEmpty());
    FDControl* control = canvas->controls().first();
    const QString bridge = control->info().string("Script Bridge Name");
    ASSERT_FALSE(bridge.isEmpty());
    QApplication::setActiveWindow(doc->window());
    const QPoint body(control->labelOffset() + 5, control->height() / 2);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, body);
    settle();
    ASSERT_EQ(canvas->selection().size(), 1);
    auto* addAction = doc->window()->findChild<QToolButton*>(QStringLiteral("Actions/Outlets"));
    ASSERT_NE(addAction, nullptr);
    ASSERT_TRUE(addAction->isEnabled());
    QTest::mouseClick(addAction, Qt::LeftButton);
    settle();

    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name(), QStringLiteral("Contact Card"));
    EXPECT_TRUE(editor->textView()->toPlainText().contains("function form_" + bridge + "(ctrl)"));
    ASSERT_TRUE(editor->attsIsOpen());
    QLineEdit* field = editor->nameField();
    ASSERT_TRUE(settleUntil([&] { return field->isVisible(); }));
    EXPECT_EQ(field->text(), QStringLiteral("Contact Card"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(editor->drape()->isHidden());  // a rename: the script stays in view

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Card Actions"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_FALSE(editor->attsIsOpen());
    EXPECT_EQ(editor->name(), QStringLiteral("Card Actions"));
    EXPECT_TRUE(sourceListRows(doc).contains(QStringLiteral("Card Actions")));
    EXPECT_EQ(sourceListRows(doc).count(QStringLiteral("Contact Card")), 1);  // the form alone
    // The control acts on the script under its new name.
    clickTab(doc, QStringLiteral("Contact Card"));
    auto* again = qobject_cast<DVFormDesignController*>(selectedController(doc));
    ASSERT_NE(again, nullptr);
    bool linked = false;
    for (FDControl* c : again->canvas()->controls())
        if (c->info().string("Script Bridge Name") == bridge)
            linked = c->info().string("Control Action Script") == QStringLiteral("Card Actions");
    EXPECT_TRUE(linked);
}

// The recovery sheet's Help opens the program's own page on registering, in a window of its own,
// while the sheet waits on the document's window.
TEST_F(JourneyPanes, TheRecoverySheetsHelpOpensItsPage)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Register for Recovery…"));
    DVRegisterer* sheet = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (sheet = shownWindow<DVRegisterer>()) != nullptr; }));
    ASSERT_TRUE(sheet->helpButton()->isVisible());
    QTest::mouseClick(sheet->helpButton(), Qt::LeftButton);
    QWidget* window = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("BrowserWindow"))
                window = w;
        return window != nullptr;
    }));
    EXPECT_EQ(window->windowTitle(), DVRegisterer::helpAddress());
    EXPECT_TRUE(sheet->isVisible());
    window->close();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(settleUntil([&] { return shownWindow<DVRegisterer>() == nullptr; }));
}

// The update window's two buttons are its HUD buttons; Close hides the window.
TEST_F(JourneyPanes, TheUpdateWindowsButtonsAreHudButtons)
{
    KTSettings::standard().setValue(QStringLiteral("DVUpdateServerURL"), QStringLiteral("http://127.0.0.1:9"));
    choose(QString::fromUtf8("Check for Updates…"));
    QWidget* window = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("SoftwareUpdateWindow"))
                window = w;
        return window != nullptr;
    }));
    auto* update = window->findChild<DVHudButton*>(QStringLiteral("updateButton"));
    auto* close = window->findChild<DVHudButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(update, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(update->imageName(), QStringLiteral("Update Normal"));
    EXPECT_EQ(close->tag(), 1);
    // Nobody answers at that address: the failure is told, then Close hides the window.
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

// The source list lies on its grey pane, darker while its window is the active one; the script
// editor's Edit Externally is the icon button with its arrow that opens its menu on a click or an
// arrow key.
TEST_F(JourneyPanes, TheSourceListsPaneAndTheExternalEditorButton)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    auto* pane = qobject_cast<KTSourceListScrollView*>(doc->sourceList()->parentWidget());
    ASSERT_NE(pane, nullptr);
    QApplication::setActiveWindow(doc->window());
    ASSERT_TRUE(settleUntil([&] { return doc->window()->isActiveWindow(); }));
    // Its edge beside the list: dark grey.
    const QPoint edge(pane->width() - 1, pane->height() / 2);
    const QColor shown = pane->grab(QRect(edge, QSize(1, 1))).toImage().pixelColor(0, 0);
    EXPECT_EQ(shown.name(), QColor::fromRgbF(0.251f, 0.251f, 0.251f).name());

    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* button = doc->window()->findChild<KTRYZImagePopUpButton*>(QStringLiteral("editExternallyButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    EXPECT_EQ(button->size(), QSize(37, 32));
    EXPECT_TRUE(button->showsMenuWhenIconClicked());
    const QList<std::function<void()>> ways = {
        [&] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); },  // on the icon
        [&] { pressKeys(button, QKeySequence(Qt::Key_Down)); },
        [&] { pressKeys(button, QKeySequence(Qt::Key_Up)); },
    };
    for (const auto& way : ways) {
        way();
        QMenu* menu = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        EXPECT_EQ(menu, button->menu());
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Default Application"));
        menu->close();
        settle();
    }
}

// A table's row dragged from one document's source list and dropped on another document's window
// moves that window's row of the same name; a row that window has no namesake for is refused.
TEST_F(JourneyPanes, ARowDroppedOnAnotherDocumentsWindowMovesItsNamesake)
{
    MyDocument* first = openSample();
    MyDocument* second = openSample(QStringLiteral("Second.kelto"));
    ASSERT_TRUE(first && second);
    KTNewSourceList* from = first->sourceList();
    KTNewSourceList* to = second->sourceList();
    auto rowOf = [](KTNewSourceList* list, const QString& text) {
        for (int r = 0; r < list->numberOfRows(); ++r)
            if (list->itemAtRow(r).data().toString() == text)
                return r;
        return -1;
    };
    const QString moved = second->tables().dictAt(second->tables().count() - 1).string("Name");
    ASSERT_NE(second->tables().dictAt(0).string("Name"), moved);
    const int dragged = rowOf(from, moved);
    ASSERT_GE(dragged, 0);
    std::unique_ptr<QMimeData> payload(from->writeItems({from->itemAtRow(dragged)}));
    ASSERT_TRUE(payload);
    const QModelIndex tables = to->itemAtRow(rowOf(to, QStringLiteral("TABLES")) >= 0 ? rowOf(to, QStringLiteral("TABLES"))
                                                                                         : rowOf(to, QStringLiteral("Tables")));
    ASSERT_TRUE(tables.isValid());
    const QStringList firstBefore = sourceListRows(first);

    ASSERT_EQ(to->validateDrop(payload.get(), tables, 0, from), Qt::MoveAction);
    ASSERT_TRUE(to->acceptDrop(payload.get(), tables, 0));
    EXPECT_EQ(second->tables().dictAt(0).string("Name"), moved);
    EXPECT_TRUE(second->isDocumentEdited());
    EXPECT_EQ(sourceListRows(first), firstBefore);  // the dragging window is left as it was
    EXPECT_FALSE(first->isDocumentEdited());

    // A script only the first document has: nothing in the second to move.
    KTDict only = KTDict::make();
    only.set("Name", QStringLiteral("Only Here"));
    only.set("Code String", QStringLiteral("// first only"));
    ASSERT_TRUE(first->addObject(QStringLiteral("Scripts"), only));
    first->sourceList()->reloadData();
    const int onlyRow = rowOf(from, QStringLiteral("Only Here"));
    ASSERT_GE(onlyRow, 0);
    std::unique_ptr<QMimeData> stranger(from->writeItems({from->itemAtRow(onlyRow)}));
    int scriptsRow = rowOf(to, QStringLiteral("SCRIPTS"));
    if (scriptsRow < 0)
        scriptsRow = rowOf(to, QStringLiteral("Scripts"));
    const QModelIndex scripts = to->itemAtRow(scriptsRow);
    const KTList before = second->scripts();
    const QStringList order = [&] {
        QStringList names;
        for (const KTDict& s : before.dicts())
            names << s.string("Name");
        return names;
    }();
    EXPECT_EQ(to->validateDrop(stranger.get(), scripts, 0, from), Qt::IgnoreAction);
    EXPECT_FALSE(to->acceptDrop(stranger.get(), scripts, 0));
    QStringList after;
    for (const KTDict& s : second->scripts().dicts())
        after << s.string("Name");
    EXPECT_EQ(after, order);
}

// The feedback window chosen from the Help menu closes through a picture of itself that grows and
// fades away (with "Animations" on), and is gone at once with "Animations" off.
TEST_F(JourneyPanes, TheFeedbackWindowClosesByGrowingAndFading)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        KTSettings::standard().setValue(QStringLiteral("Animations"), animated);
        RNAnimationClock::setManual(true);
        RNBlockAnimator::reset();
        choose(QString::fromUtf8("Send Feedback…"));
        QWidget* window = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("BugReportWindow"))
                    window = w;
            return window != nullptr;
        }));
        QPointer<QWidget> closing = window;
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        EXPECT_FALSE(closing && closing->isVisible());
        QPointer<QWidget> mirror;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible())
                mirror = w;
        if (animated) {
            ASSERT_TRUE(mirror);
            EXPECT_GT(mirror->width(), 2 * DVBugReport::mirrorGrowth);
            RNAnimationClock::advance(1.0);
            settle();
        }
        EXPECT_FALSE(mirror && mirror->isVisible());
        RNAnimationClock::setManual(false);
    }
}

// A panel button that swaps the script editor's side panel puts the new panel over the old one;
// the old one leaves the host 0.05 s after the animator's duration (0.1 s in all with "Animations"
// off), unless it is the panel on show again by then.
TEST_F(JourneyPanes, AReplacedSidePanelLeavesAMomentAfterTheSwap)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    RNAnimationClock::setManual(true);
    auto click = [&](const char* button) {
        auto* b = editor->view()->findChild<QToolButton*>(QLatin1String(button) + QLatin1String("Button"));
        ASSERT_TRUE(b && b->isVisible()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    };
    QWidget* host = editor->sidePanelHost();
    QWidget* errors = editor->errorsView();
    QWidget* snippets = editor->snippetsView();
    click("errors");  // the host shows with the errors
    RNAnimationClock::advance(1.0);
    ASSERT_TRUE(host->isVisible());

    click("snippets");
    EXPECT_EQ(editor->currentSideView(), snippets);
    EXPECT_TRUE(snippets->isVisible());
    EXPECT_TRUE(errors->isVisible()) << "the replaced panel left at once";
    EXPECT_TRUE(snippets->isAncestorOf(host->childAt(host->rect().center())) || host->childAt(host->rect().center()) == snippets)
        << "the new panel does not lie over the old one";
    const double delay = RNBlockAnimator::offDuration + KTScriptViewController::replacedPanelDelay;
    RNAnimationClock::advance(delay - 0.02);
    EXPECT_TRUE(errors->isVisible());
    RNAnimationClock::advance(0.04);
    EXPECT_FALSE(errors->isVisible());
    EXPECT_TRUE(snippets->isVisible());
    EXPECT_EQ(snippets->geometry(), host->rect());

    // Back and forth within the moment: the panel on show again stays.
    click("errors");
    click("snippets");
    RNAnimationClock::advance(1.0);
    EXPECT_EQ(editor->currentSideView(), snippets);
    EXPECT_TRUE(snippets->isVisible());
    EXPECT_FALSE(errors->isVisible());
}

// The question that offers a form is a sheet whose default button is "Create": once the person
// has turned to it, Return makes the form named like the table.
TEST_F(JourneyPanes, ReturnOnTheFormQuestionCreatesTheForm)
{
    QPointer<QMessageBox> question;
    MyDocument* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(newDatabaseWithATable(doc, question));
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    QApplication::setActiveWindow(question);
    QTest::keyClick(question, Qt::Key_Return);
    EXPECT_TRUE(settleUntil([&] { return !question; }));
    ASSERT_EQ(doc->forms().count(), 1);
    EXPECT_EQ(doc->forms().dicts().first().string(QStringLiteral("Name")), QStringLiteral("Books"));
}
