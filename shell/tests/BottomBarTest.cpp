/*
 * Checks the bottom bar's buttons and backdrop: collapsing and expanding, press tracking, the
 * bar's gradient, and the fade between two button images. Press tracking runs from a table of
 * cases, each with a fresh button whose action raises a counter on a target object. The gradient
 * is checked by reading pixels from a rendered image, the fade by setting its alpha directly,
 * without waiting for a timer.
 */
#include "shell/bars/DVBottomBackdrop.h"
#include "shell/bars/DVBottomButton.h"
#include "shell/bars/DVBottomButtonUnhidden.h"
#include "shell/bars/DVBottomPopUpButtonUnhidden.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Receives the buttons' action by slot name and counts the calls, so a test can tell one hit from
// none or from two.
class Target : public QObject {
    Q_OBJECT
public:
    int hits = 0;
public slots:
    void hit() { ++hits; }
};

// A move carries the left button as held, which makes it a drag; only a release reports no button
// held.
void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(DVBottomButton, CollapseAndExpandReportRealSwitches)
{
    DVBottomButton button;
    button.awakeFromNib();
    EXPECT_TRUE(button.isHidden());
    // The button is already hidden after awakeFromNib, so collapsing it switches nothing and
    // returns false. Expanding then returns true once, and false when repeated.
    EXPECT_FALSE(button.collapse());
    EXPECT_TRUE(button.expand());
    EXPECT_FALSE(button.expand());
    EXPECT_TRUE(button.collapse());
    DVBottomButtonUnhidden unhidden;
    unhidden.awakeFromNib();
    // This variant stays visible while it counts as collapsed, so isHidden cannot stand in for
    // isCollapsed here.
    EXPECT_FALSE(unhidden.isHidden());
    EXPECT_TRUE(unhidden.isCollapsed());
}

TEST(DVBottomButton, PressTrackingAndDisabledVariants)
{
    struct Case {
        const char* name;
        bool unhidden;
        bool enabled;
        bool releaseInside;
        bool dragOutAndBack;
        int hits;
        bool pressedLook;
    };
    // The last two rows differ in class: disabled, the plain button ignores the press, while the
    // unhidden one still shows it and sends its action.
    const Case cases[] = {
        {"plain click", false, true, true, false, 1, true},
        {"release outside", false, true, false, false, 0, true},
        {"drag out and back in", false, true, true, true, 1, true},
        {"disabled plain button", false, false, true, false, 0, false},
        {"disabled unhidden button", true, false, true, false, 1, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DVBottomButton> button(c.unhidden ? new DVBottomButtonUnhidden : new DVBottomButton);
        button->resize(31, 23);
        Target target;
        button->setTarget(&target);
        button->setAction("hit");
        button->setEnabled(c.enabled);
        mouse(button.get(), QEvent::MouseButtonPress, {10, 10});
        EXPECT_EQ(button->isDown(), c.pressedLook) << c.name;
        if (c.dragOutAndBack) {
            // The button is 31 wide, so x = 100 lies outside and x = 10 inside. The pressed look
            // follows the pointer while the mouse button stays down.
            mouse(button.get(), QEvent::MouseMove, {100, 10});
            EXPECT_FALSE(button->isDown()) << c.name;
            mouse(button.get(), QEvent::MouseMove, {10, 10});
            EXPECT_TRUE(button->isDown()) << c.name;
        }
        // In the "release outside" case no move comes first, so the position of the release itself
        // has to cancel the action.
        mouse(button.get(), QEvent::MouseButtonRelease, c.releaseInside ? QPoint(10, 10) : QPoint(100, 10));
        EXPECT_EQ(target.hits, c.hits) << c.name;
        EXPECT_FALSE(button->isDown()) << c.name;
    }
}

TEST(DVBottomButton, BarHalvesAndCrossFade)
{
    // A 23-point bar: the upper gradient covers 12 rows (0.992 to 0.945), the lower starts at
    // row 12 (0.902 to 0.912); the top row is the grey 0.75 edge.
    DVBottomBackdrop backdrop;
    backdrop.resize(40, 23);
    const QImage image = backdrop.grab().toImage();
    // Expected greys are the fractions times 255: 0.75 gives 191, 0.945 gives 241 and 0.902 gives
    // 230. The tolerance of 2 absorbs rounding. Rows 11 and 12 are neighbours on either side of
    // the step between the gradients.
    EXPECT_NEAR(qGray(image.pixel(20, 0)), 191, 2);
    EXPECT_NEAR(qGray(image.pixel(20, 11)), 241, 2);
    EXPECT_NEAR(qGray(image.pixel(20, 12)), 230, 2);

    DVBottomPopUpButtonUnhidden popUp;
    popUp.addItemWithTitle("First");
    popUp.addItemWithTitle("Second");
    popUp.selectItemAtIndex(1);
    EXPECT_EQ(popUp.title(), "Second");

    DVBottomButton button;
    QPixmap a(16, 16), b(16, 16);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    button.setImage(a);
    button.setImageSmoothly(b);
    EXPECT_TRUE(button.holdsOldImage());
    button.smoothAlpha(0.5);
    EXPECT_TRUE(button.holdsOldImage());
    // The old image is dropped once alpha is close enough to 1; exactly 1 is not required.
    button.smoothAlpha(0.99999);
    EXPECT_FALSE(button.holdsOldImage());
    // Copies of a pixmap share its cache key, so equal keys show that the button now holds b
    // itself.
    EXPECT_EQ(button.image().cacheKey(), b.cacheKey());
}

#include "BottomBarTest.moc"
