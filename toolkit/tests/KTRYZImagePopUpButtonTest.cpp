/*
 * Checks which presses, clicks and keys open the button's menu and which send the selected item's
 * action instead. PopUp builds a button with two items and counts both outcomes, while the support
 * helpers send the events. Counters start at zero with a new PopUp and add up while a test goes on
 * using the same one.
 */
#include "toolkit/controls/KTRYZImagePopUpButton.h"
#include "toolkit/tests/ControlsTestSupport.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace ControlsTestSupport;

namespace {

struct PopUp {
    PopUp(bool menuOnIconClick)
    {
        button.resize(37, 32);
        button.setShowsMenuWhenIconClicked(menuOnIconClick);
        QAction* first = button.menu()->addAction("TextMate");
        button.menu()->addAction("Emacs");
        QObject::connect(first, &QAction::triggered, [this] { ++actions; });
        QObject::connect(&button, &KTRYZImagePopUpButton::menuShown, [this] {
            ++menus;
            // Queued, so the hide runs from an event loop and closes the menu without a user. A
            // direct call would hide it while menuShown is still being delivered.
            QMetaObject::invokeMethod(button.menu(), "hide", Qt::QueuedConnection);
        });
    }
    KTRYZImagePopUpButton button;
    int menus = 0;
    int actions = 0;
};

}  // namespace

TEST(KTRYZImagePopUpButton, ArrowOpensTheMenuIconClicksAsAButton)
{
    PopUp off(false);
    const QRectF arrow = off.button.arrowRect();
    ASSERT_FALSE(arrow.isEmpty());
    // The arrow touches the bottom edge of the 32 high button: one 5 high would have its top at 32
    // - 5 = 27.
    EXPECT_EQ(arrow.topLeft(), QPointF(33, 32 - arrow.height()));

    click(&off.button, {10, 10});  // the icon: a button click sends the selected item's action
    EXPECT_EQ(off.actions, 1);
    EXPECT_EQ(off.menus, 0);
    press(&off.button, {10, 10});
    release(&off.button, {10, 80});  // released outside: nothing
    EXPECT_EQ(off.actions, 1);
    press(&off.button, arrow.center());
    EXPECT_EQ(off.menus, 1);

    PopUp on(true);
    press(&on.button, {10, 10});
    EXPECT_EQ(on.menus, 1);
    EXPECT_EQ(on.actions, 0);
}

TEST(KTRYZImagePopUpButton, KeysOpenTheMenu)
{
    struct Case {
        bool menuOnIconClick;
        int key;
        int menus;
    };
    // The A key opens the menu just in the mode where the icon does, so it stands here with both
    // results.
    const Case cases[] = {
        {false, Qt::Key_Space, 1}, {false, Qt::Key_Down, 1}, {false, Qt::Key_Up, 1}, {false, Qt::Key_A, 0},
        {true, Qt::Key_Down, 1},   {true, Qt::Key_A, 1},
    };
    for (const Case& c : cases) {
        PopUp p(c.menuOnIconClick);
        key(&p.button, c.key);
        EXPECT_EQ(p.menus, c.menus) << c.menuOnIconClick << " key " << c.key;
        EXPECT_EQ(p.actions, 0);
    }
}

TEST(KTRYZImagePopUpButton, AMissingArrowLeavesOnlyIconClicksAndKeys)
{
    PopUp p(false);
    p.button.setArrowImage(QPixmap());
    EXPECT_TRUE(p.button.arrowRect().isEmpty());
    click(&p.button, {35, 30});
    EXPECT_EQ(p.menus, 0);
    p.button.grab();  // draws without it
    key(&p.button, Qt::Key_Down);
    EXPECT_EQ(p.menus, 1);
}

// Disabled, the button draws dimmed and opens nothing.
TEST(KTRYZImagePopUpButton, DisabledItDrawsDimmed)
{
    PopUp p(true);
    auto opacity = [&p] {
        const QImage drawn = p.button.grab().toImage();
        int most = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                most = std::max(most, qAlpha(drawn.pixel(x, y)));
        return most;
    };
    // Set before the first grab: an opaque background would give alpha 255 in both states and hide
    // the dimming.
    p.button.setAttribute(Qt::WA_TranslucentBackground);
    const int shown = opacity();
    p.button.setEnabled(false);
    // From a full 255, the strongest pixel has to fall below 153.
    EXPECT_LT(opacity(), shown * 0.6);
    press(&p.button, {10, 10});
    EXPECT_EQ(p.menus, 0);
}
