// Tabs as a person uses them: every kind opened from the source list or the menus and closed
// with its × button, the View buttons switched back and forth, Revert to Saved over open tabs,
// a heading of the source list double-clicked, the Overview's shortcut pressed again and again
// beside clicks with Ctrl held.

#include "app/tests/KTJourney.h"

#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewBGOverlay.h"
#include "panels/KTOverviewObjectView.h"
#include "design/DVTableDesignView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "toolkit/controls/RNEasyTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "services/DVSnakeGame.h"
#include "services/DVSnakeGameView.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>

namespace {

QString firstContactName(MyDocument* doc)
{
    return doc->database()->executeQuery("SELECT Name FROM Contacts ORDER BY id LIMIT 1")->rowAtIndex(0).stringAt(0);
}

QStringList types(MyDocument* doc)
{
    QStringList t;
    for (KTTabViewItem* item : doc->tabView()->tabViewItems())
        t << DVNSIdentifiedView::identifier(item->view());
    return t;
}

// The names the Overview's lists show, in the order of its lists.
QStringList overviewNames(MyDocument* doc)
{
    QStringList names;
    for (KTOverviewObjectView* list : doc->window()->findChildren<KTOverviewObjectView*>())
        for (int row = 0; row < list->numberOfRows(); ++row)
            names << list->objectAt(row).toString();
    return names;
}

}  // namespace

TEST_F(Journey, EveryKindOfTabOpensAndClosesWithItsCloseButton)
{
    KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    // Double clicks open the data views, with Alt the designers; then the menus.
    openFromSourceList(doc, QStringLiteral("Contacts"));
    openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
    openFromSourceList(doc, QStringLiteral("Members"));
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    openFromSourceList(doc, QStringLiteral("Contact Card"), Qt::AltModifier);
    openFromSourceList(doc, QStringLiteral("Contact List"));
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    choose(QStringLiteral("Relationships"));
    choose(QStringLiteral("SQL Editor"));
    choose(QStringLiteral("Report"));  // File ▸ New Object ▸ Report: a new, empty report
    if (QAbstractButton* cancel = shownButton(QStringLiteral("Cancel")))
        cancel->click();
    const QStringList opened = types(doc);
    for (const char* kind : {"Overview", "Table Edit", "Table Design", "Form Data", "Form Design", "Report",
                             "ScriptEditor", "Relationship", "SQL"})
        EXPECT_TRUE(opened.contains(QLatin1String(kind))) << kind << " not among " << opened.join(", ").toStdString();

    // Each tab goes by its × button, the selected one and the ones behind it alike.
    while (doc->tabView()->numberOfTabViewItems() > 1) {
        const QStringList labels = tabLabels(doc);
        const QString victim = labels.size() % 2 ? labels.first() : labels.last();
        clickTabClose(doc, victim);
        ASSERT_EQ(tabLabels(doc).size(), labels.size() - 1) << "the × did not close " << victim.toStdString();
    }
    clickTabClose(doc, tabLabels(doc).first());
    settle(100);
    EXPECT_EQ(doc->tabView()->numberOfTabViewItems(), 1);  // a blank tab takes the last one's place
}

TEST_F(Journey, ViewButtonsSwitchATableTabThroughEveryModeAndBack)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    // Grid → form data → grid → form design → grid → table design → grid, each through the
    // View buttons of the tab shown.
    const struct {
        int segment;
        const QString type;
    } steps[] = {
        {3, DVTabType::FormData}, {1, DVTabType::TableEdit}, {2, DVTabType::FormDesign}, {1, DVTabType::TableEdit},
        {0, DVTabType::TableDesign}, {1, DVTabType::TableEdit}, {3, DVTabType::FormData}, {1, DVTabType::TableEdit},
    };
    for (const auto& step : steps) {
        clickViewButton(doc, step.segment);
        settle(50);
        EXPECT_EQ(selectedTabType(doc), step.type) << "after segment " << step.segment;
    }
    // The tabs left behind close as well.
    while (doc->tabView()->numberOfTabViewItems() > 1)
        clickTabClose(doc, tabLabels(doc).last());
    settle(100);
}

TEST_F(Journey, ViewButtonsSwitchAFormTabThroughEveryModeAndBack)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    const struct {
        int segment;
        const QString type;
    } steps[] = {
        {2, DVTabType::FormDesign}, {3, DVTabType::FormData}, {1, DVTabType::TableEdit}, {3, DVTabType::FormData},
        {0, DVTabType::TableDesign}, {3, DVTabType::FormData},
    };
    for (const auto& step : steps) {
        clickViewButton(doc, step.segment);
        settle(50);
        EXPECT_EQ(selectedTabType(doc), step.type) << "after segment " << step.segment;
    }
    while (doc->tabView()->numberOfTabViewItems() > 1)
        clickTabClose(doc, tabLabels(doc).first());
    settle(100);
}

TEST_F(Journey, RevertToSavedOverAnEditedGridShowsTheSavedValue)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString before = firstContactName(doc);
    openFromSourceList(doc, QStringLiteral("Contacts"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableEditView* editor = container->activeEditor();
    ASSERT_NE(editor, nullptr);
    QAbstractItemModel* model = editor->tableView()->model();
    // The Name column of the first row, typed into as a person types.
    int nameColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name"))
            nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    ASSERT_TRUE(model->setData(model->index(0, nameColumn), QStringLiteral("Edited by hand"), Qt::EditRole));
    settle();
    ASSERT_TRUE(doc->isDocumentEdited());

    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    settle(100);
    EXPECT_FALSE(doc->isDocumentEdited());
    // The grid tab is open again, on the saved data, and draws.
    EXPECT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    EXPECT_TRUE(tabLabels(doc).contains(QStringLiteral("Contacts")));
    auto* again = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(again, nullptr);
    QTableView* grid = again->activeEditor()->tableView();
    grid->viewport()->repaint();
    EXPECT_EQ(grid->model()->index(0, nameColumn).data(Qt::EditRole).toString(), before);
    EXPECT_EQ(firstContactName(doc), before);
}

TEST_F(Journey, TypingSnakeOnTheOverviewOpensTheGameWhichAClickStarts)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    auto* overview = dynamic_cast<DVOverview*>(selectedController(doc));
    ASSERT_NE(overview, nullptr);
    overview->overlay()->setFocus();
    QTest::keyClicks(overview->overlay(), QStringLiteral("snake"));
    settle();
    EXPECT_TRUE(tabLabels(doc).contains(QStringLiteral("Snake"))) << tabLabels(doc).join(", ").toStdString();
    ASSERT_EQ(selectedTabType(doc), QStringLiteral("SnakeGame"));
    auto* game = qobject_cast<DVSnakeGame*>(selectedController(doc));
    ASSERT_NE(game, nullptr) << "the Snake tab shows a notice instead of the game";
    DVSnakeGameView* board = game->board();
    ASSERT_TRUE(board->isVisible());
    EXPECT_FALSE(board->isRunning());

    QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(100, 150));
    ASSERT_FALSE(board->snakePoints().isEmpty());
    if (board->isRunning()) {
        QTest::keyClick(board, Qt::Key_Left);
        EXPECT_EQ(board->directionKey(), int(Qt::Key_Left));
    }
    clickTabClose(doc, QStringLiteral("Snake"));
    EXPECT_FALSE(tabLabels(doc).contains(QStringLiteral("Snake")));
}

// A double click on the QUERIES heading with a grid in front: a heading is no object, nothing
// is renamed or opened there, and no sheet (once an empty "Rename" sheet) comes up.
TEST_F(Journey, ADoubleClickOnTheQueriesHeadingOpensNoSheet)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    const QStringList labels = tabLabels(doc);
    const QStringList rows = sourceListRows(doc);
    ASSERT_TRUE(rows.contains(QStringLiteral("QUERIES")));

    openFromSourceList(doc, QStringLiteral("QUERIES"));
    settle(100);
    QStringList shown;
    for (QWidget* w : doc->window()->findChildren<QWidget*>())
        if (w->isVisible() && w->isWindow())
            shown << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(tabLabels(doc), labels);
    EXPECT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    EXPECT_EQ(sourceListRows(doc), rows);
    EXPECT_FALSE(doc->isDocumentEdited());
}

// Ctrl+0 shows the Overview: the Ctrl of the shortcut is no Ctrl held for a new tab, so pressing
// it again and again keeps one Overview tab. A click with Ctrl held still asks for a new tab:
// on the menu item, and on a source-list row.
TEST_F(Journey, TheOverviewShortcutKeepsOneTabAndACtrlClickOpensAnother)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QWidget* window = doc->window();
    const auto count = [&](const QString& type) { return int(types(doc).count(type)); };
    ASSERT_EQ(count(DVTabType::Overview), 1);

    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    for (int press = 0; press < 2; ++press) {
        // The keys go to the document window, in front.
        window->activateWindow();
        ASSERT_TRUE(settleUntil([&] { return QApplication::activeWindow() == window; }));
        // The keyboard holds Ctrl while the 0 goes down, as a person's does.
        KTEnvironment::setModifiersOverride([] { return Qt::ControlModifier; });
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
        KTEnvironment::setModifiersOverride({});
        ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::Overview; })) << "press " << press;
        EXPECT_EQ(count(DVTabType::Overview), 1) << "press " << press;
    }

    // Objects ▸ Overview clicked with Ctrl held: a second Overview tab.
    QAction* item = menuItem(QStringLiteral("Overview"));
    ASSERT_NE(item, nullptr);
    auto* objects = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(objects, nullptr);
    menu_->mainMenu()->validateItems();
    objects->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(settleUntil([&] { return objects->isVisible() && !objects->actionGeometry(item).isEmpty(); }));
    KTEnvironment::setModifiersOverride([] { return Qt::ControlModifier; });
    QTest::mouseClick(objects, Qt::LeftButton, Qt::ControlModifier, objects->actionGeometry(item).center());
    KTEnvironment::setModifiersOverride({});
    EXPECT_TRUE(settleUntil([&] { return count(DVTabType::Overview) == 2; })) << types(doc).join(", ").toStdString();

    // A table opened again from the source list with Ctrl held: a second tab of it.
    openFromSourceList(doc, QStringLiteral("Contacts"), Qt::ControlModifier);
    EXPECT_EQ(count(DVTabType::TableEdit), 2) << types(doc).join(", ").toStdString();
}

// Objects made after the last save, each left in its tab, then File ▸ Revert to Saved: the source
// list, the Overview and the tabs show the saved document's objects and nothing else, and none of
// the objects made can be opened.
TEST_F(Journey, RevertToSavedLeavesNothingOfTheObjectsMadeSince)
{
    DVTableDesignView::setResponder([](const QString&, const QString&, const QStringList& buttons) {
        return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
    });
    const auto quiet = qScopeGuard([] { DVTableDesignView::setResponder({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList savedRows = sourceListRows(doc);
    const QStringList savedTables = doc->database()->tablesList();
    auto toolbarButton = [&](const QString& identifier) -> QToolButton* {
        for (auto* button : doc->window()->toolbar()->widget()->findChildren<QToolButton*>())
            if (button->objectName() == identifier)
                return button;
        return nullptr;
    };

    const struct {
        const char* what;
        QString name;
        std::function<void()> make;
    } cases[] = {
        {"a table with a field", QStringLiteral("Scratch"),
         [&] {
             pressKeys(doc->window(), QKeySequence(QStringLiteral("Ctrl+1")));
             DVTableDesignView* d = nullptr;
             ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))); }));
             QLineEdit* name = d->askForNameText();
             ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
             QTest::keyClicks(name, QStringLiteral("Scratch"));
             QTest::keyClick(name, Qt::Key_Return);
             settle();
             QToolButton* add = toolbarButton(QStringLiteral("Add Field"));
             ASSERT_NE(add, nullptr);
             QTest::mouseClick(add, Qt::LeftButton);
             settle();
             RNEasyTableView* grid = d->tableView();
             auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 0)));
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor, QStringLiteral("Memo"));
             QTest::keyClick(editor, Qt::Key_Return);
             settle();
         }},
        {"a named script with code", QStringLiteral("Scratch Script"),
         [&] {
             doc->createNewScript(nullptr);
             KTScriptViewController* editor = nullptr;
             ASSERT_TRUE(settleUntil([&] {
                 return (editor = qobject_cast<KTScriptViewController*>(selectedController(doc))) && editor->attsIsOpen();
             }));
             QTest::keyClicks(editor->nameField(), QStringLiteral("Scratch Script"));
             QTest::keyClick(editor->nameField(), Qt::Key_Return);
             ASSERT_TRUE(settleUntil([&] { return !editor->attsIsOpen(); }));
             QApplication::setActiveWindow(doc->window());
             editor->textView()->setFocus();
             QTest::keyClicks(editor->textView(), QStringLiteral("var x = 1;"));
             settle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        if (HasFatalFailure())
            return;
        // Left for another tab, as a person goes on.
        openFromSourceList(doc, QStringLiteral("Contacts"));
        ASSERT_TRUE(sourceListRows(doc).contains(c.name));

        choose(QStringLiteral("Revert to Saved"));
        ASSERT_TRUE(answer(QStringLiteral("Revert")));
        ASSERT_TRUE(settleUntil([&] { return !doc->isDocumentEdited(); }));
        EXPECT_EQ(sourceListRows(doc), savedRows);
        EXPECT_EQ(doc->database()->tablesList(), savedTables);
        EXPECT_FALSE(tabLabels(doc).contains(c.name)) << tabLabels(doc).join(", ").toStdString();
        choose(QStringLiteral("Overview"));
        ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::Overview; }));
        EXPECT_FALSE(overviewNames(doc).contains(c.name)) << overviewNames(doc).join(", ").toStdString();
        EXPECT_TRUE(overviewNames(doc).contains(QStringLiteral("Contacts")));
    }
}

// A table made in the designer and shown as records through the View buttons has two tabs of its
// name: its designer's and its records'. Each, selected again and again, shows what it showed:
// the records tab its records (the same view, no designer opened anew, no tab added), the
// designer tab the design as stored.
TEST_F(Journey, ATablesRecordsTabShowsItsRecordsEachTimeItIsSelectedAgain)
{
    DVTableDesignView::setResponder([](const QString&, const QString&, const QStringList& buttons) {
        return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
    });
    const auto quiet = qScopeGuard([] { DVTableDesignView::setResponder({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    pressKeys(doc->window(), QKeySequence(QStringLiteral("Ctrl+1")));
    DVTableDesignView* designer = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (designer = dynamic_cast<DVTableDesignView*>(selectedController(doc))); }));
    QLineEdit* name = designer->askForNameText();
    ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
    QTest::keyClicks(name, QStringLiteral("Bikes"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return doc->database()->tablesList().contains(QStringLiteral("Bikes")); }));

    clickViewButton(doc, 1);  // Table Data
    ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::TableEdit; }));
    QObject* records = selectedController(doc);
    const QStringList kinds = types(doc);
    ASSERT_EQ(kinds.count(DVTabType::TableDesign), 1);
    ASSERT_EQ(kinds.count(DVTabType::TableEdit), 1);

    // The tab of the given type, clicked in the tab bar.
    const auto clickTabOf = [&](const QString& type) {
        const int at = int(types(doc).indexOf(type));
        ASSERT_GE(at, 0) << type.toStdString();
        TBTabManager* manager = doc->tabManager();
        auto* ident = qobject_cast<TBTabItemIdentifier*>(doc->tabView()->tabViewItemAtIndex(at)->identifier());
        ASSERT_NE(ident, nullptr);
        const QRectF frame = ident->view()->frame();
        const QPoint point(int(frame.center().x()), manager->tabbar()->height() / 2);
        QTest::mousePress(manager->tabbar(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(manager->tabbar(), Qt::LeftButton, Qt::NoModifier, point);
        settle();
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        clickTabOf(DVTabType::Overview);
        ASSERT_EQ(selectedTabType(doc), DVTabType::Overview);
        clickTabOf(DVTabType::TableEdit);
        EXPECT_EQ(selectedTabType(doc), DVTabType::TableEdit);
        EXPECT_EQ(selectedController(doc), records) << "the records were opened anew";
        EXPECT_EQ(types(doc), kinds) << "a tab was added or replaced";
    }
    clickTabOf(DVTabType::TableDesign);
    EXPECT_EQ(selectedTabType(doc), DVTabType::TableDesign);
    auto* shown = dynamic_cast<DVTableDesignView*>(selectedController(doc));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pureName(), QStringLiteral("Bikes"));
    EXPECT_EQ(types(doc), kinds);
}
