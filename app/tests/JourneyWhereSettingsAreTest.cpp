// Settings and menu items where the README says they are: the check for a new version at start
// in a pane the Preferences window shows, and Snap to Grid standing dimmed wherever it is offered
// in the form designer, since nothing snaps.

#include "app/tests/KTJourney.h"

#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "platform/KTToolbar.h"
#include "services/DVPreferencesSystem.h"
#include "services/DVPreferencesSystemWindow.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

class JourneyWhereSettingsAre : public Journey {
protected:
    void TearDown() override
    {
        KTSettings::standard().remove(QStringLiteral("SUCheckAtStartup"));
        if (DVPreferencesSystem* prefs = DVPreferencesSystem::existingManager())
            prefs->prefWindow()->hide();
        Journey::TearDown();
    }
};

}  // namespace

// Kelto ▸ Preferences…, its UI pane offers "Check for a new version at start",
// whole within the window; a click turns the check off, and another on again.
TEST_F(JourneyWhereSettingsAre, TheCheckForANewVersionIsSetInTheUIPane)
{
    KTSettings::standard().registerDefaults(DVMenu::defaultSettings());
    ASSERT_TRUE(KTSettings::standard().boolValue(QStringLiteral("SUCheckAtStartup")));
    choose(QStringLiteral("Preferences…"));
    DVPreferencesSystem* prefs = DVPreferencesSystem::existingManager();
    ASSERT_NE(prefs, nullptr);
    DVPreferencesSystemWindow* window = prefs->prefWindow();
    ASSERT_TRUE(settleUntil([&] { return window->isVisible(); }));
    QStringList panes;
    KTToolbarItem* ui = nullptr;
    for (KTToolbarItem* item : prefs->toolbar()->items()) {
        panes << item->label();
        if (item->label() == QLatin1String("UI"))
            ui = item;
    }
    ASSERT_EQ(panes, (QStringList{"UI", "Data", "Script Editor"}));
    // The UI pane, as its toolbar item's click shows it (the window keeps the pane last shown).
    ASSERT_NE(ui, nullptr);
    if (prefs->currentView() != prefs->generalView())
        ui->sendAction();
    ASSERT_TRUE(settleUntil([&] { return prefs->currentView() == prefs->generalView() && prefs->generalView()->isVisible(); }));

    QCheckBox* check = nullptr;
    for (QCheckBox* box : prefs->generalView()->findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("Check for a new version at start"))
            check = box;
    ASSERT_NE(check, nullptr) << "the UI pane does not offer the check";
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(check->isChecked());
    const QRect shown(check->mapTo(window, QPoint(0, 0)), check->size());
    EXPECT_TRUE(window->rect().contains(shown)) << "the check box is cut by the window";
    EXPECT_GE(check->height(), check->sizeHint().height()) << "the check box is squeezed";

    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    EXPECT_FALSE(KTSettings::standard().boolValue(QStringLiteral("SUCheckAtStartup")));
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    EXPECT_TRUE(KTSettings::standard().boolValue(QStringLiteral("SUCheckAtStartup")));
}

// In the form designer nothing snaps to the grid: Snap to Grid stands dimmed in the Arrange menu
// and in the canvas's own menu alike, unticked in both; Show Grid acts in both, and both tick it
// as the canvas shows it.
TEST_F(JourneyWhereSettingsAre, SnapToGridStandsDimmedInTheArrangeMenuAndTheCanvasMenu)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVFormDesignController* designer = openFormDesigner(doc, QStringLiteral("Contact Card"));
    ASSERT_NE(designer, nullptr);
    FDCanvas* canvas = designer->canvas();
    ASSERT_NE(canvas, nullptr);
    QApplication::setActiveWindow(doc->window());
    canvas->setFocus();
    settle();

    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Snap to Grid")));
    EXPECT_FALSE(menuItem(QStringLiteral("Snap to Grid"))->isChecked());
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Show Grid")));
    EXPECT_EQ(menuItem(QStringLiteral("Show Grid"))->isChecked(), canvas->showGrid());
    const bool shown = canvas->showGrid();
    choose(QStringLiteral("Show Grid"));
    ASSERT_NE(canvas->showGrid(), shown);
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Show Grid")));
    EXPECT_EQ(menuItem(QStringLiteral("Show Grid"))->isChecked(), !shown);

    // A right click on an empty spot of the canvas.
    const QPoint at(canvas->width() - 20, canvas->height() - 20);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &click);
    QMenu* menu = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == QLatin1String("canvasMenu"))
                menu = m;
        return menu != nullptr;
    }));
    QAction* snap = nullptr;
    QAction* grid = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == QLatin1String("Snap to Grid"))
            snap = a;
        if (a->text() == QLatin1String("Show Grid"))
            grid = a;
    }
    ASSERT_NE(snap, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(snap->isEnabled());
    EXPECT_FALSE(snap->isChecked());
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->isChecked(), canvas->showGrid());
    menu->close();
    settle();

    // Away from the canvas the Arrange menu's Show Grid stands dimmed and unticked.
    canvas->clearFocus();
    doc->window()->setFocus();
    settle();
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Show Grid")));
    EXPECT_FALSE(menuItem(QStringLiteral("Show Grid"))->isChecked());
}
