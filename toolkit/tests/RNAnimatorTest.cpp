/*
 * Checks the proxies that singleAnimator returns for moving, resizing and fading views and
 * windows. A test makes a change through a proxy, advances RNAnimationClock by hand and looks at
 * the widget midway or after the end, so no real time passes. The clock also lists the durations
 * of started animations, and an empty list shows that a change was applied at once or not needed.
 * The "Animations" setting turns animation on or off.
 */
#include "AnimationTestSupport.h"

#include "toolkit/animation/RNRecordAnimation.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QGraphicsOpacityEffect>

using RNViewAnimation::singleAnimator;

TEST_F(AnimationTest, CreatingAProxyStoresYesOnlyWhenNothingIsStored)
{
    KTSettings& s = KTSettings::standard();
    s.remove(QStringLiteral("Animations"));
    // The registered defaults are emptied so that only a stored value can answer, and put back at
    // the end because the settings object is shared.
    const QVariantMap registered = s.registeredDefaults();
    s.registerDefaults({});
    QWidget* v = view(QRect(0, 0, 10, 10));
    // Asking for the proxy is enough to store the value; no change is made through it.
    singleAnimator(v);
    EXPECT_TRUE(s.hasStoredValue(QStringLiteral("Animations")));
    EXPECT_TRUE(s.boolValue(QStringLiteral("Animations")));

    s.setValue(QStringLiteral("Animations"), false);
    singleAnimator(v)->setX(40);
    EXPECT_FALSE(s.boolValue(QStringLiteral("Animations")));
    EXPECT_EQ(v->x(), 40);  // applied at once
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
    s.registerDefaults(registered);
}

TEST_F(AnimationTest, DurationFollowsShiftAndDisabledSlowMotion)
{
    // Shift stretches 0.5 seconds to 3, disableSlow takes that back, and Control has no effect.
    struct Case {
        Qt::KeyboardModifiers mods;
        bool disable;
        double expected;
    } cases[] = {
        {Qt::NoModifier, false, 0.5},
        {Qt::ShiftModifier, false, 3.0},
        {Qt::ShiftModifier, true, 0.5},
        {Qt::ControlModifier, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        modifiers = c.mods;
        QWidget* v = view(QRect(0, 0, 10, 10));
        // The list would otherwise still hold the previous row's animation, and the size check
        // below expects just one.
        RNAnimationClock::clearStarted();
        auto proxy = singleAnimator(v);
        if (c.disable)
            proxy->disableSlow();
        EXPECT_DOUBLE_EQ(proxy->duration(), c.expected);
        proxy->setFrame(QRectF(5, 5, 20, 20));
        ASSERT_EQ(RNAnimationClock::started().size(), 1);
        EXPECT_DOUBLE_EQ(RNAnimationClock::started().first(), c.expected);
        // Runs a little past the end, so no animation is left over for the next row.
        RNAnimationClock::advance(c.expected + 0.05);
    }
}

TEST_F(AnimationTest, FramesAreBottomLeftInTheParentAndReachTheirEnd)
{
    // Parent window 400 x 300: a frame at y 20 of height 30 has its top at 300 - 50.
    QWidget* v = view(QRect(0, 0, 100, 100));
    singleAnimator(v)->setFrame(QRectF(10, 20, 50, 30));
    // Half of the 0.5 seconds; the next step brings the total to 0.55, past the end.
    RNAnimationClock::advance(0.25);
    EXPECT_NE(v->geometry(), QRect(10, 250, 50, 30));  // on its way
    RNAnimationClock::advance(0.3);
    EXPECT_EQ(v->geometry(), QRect(10, 250, 50, 30));
    EXPECT_EQ(RNGeometry::frame(v), QRectF(10, 20, 50, 30));

    // setX keeps y, width and height as they are at the moment of the call.
    singleAnimator(v)->setX(70);
    RNAnimationClock::advance(0.6);
    EXPECT_EQ(v->geometry(), QRect(70, 250, 50, 30));

    // A flipped parent measures y from its top.
    v->parentWidget()->setProperty("flipped", true);
    singleAnimator(v)->setY(5);
    RNAnimationClock::advance(0.6);
    EXPECT_EQ(v->geometry(), QRect(70, 5, 50, 30));
}

TEST_F(AnimationTest, WindowFramesAreScreenBottomLeft)
{
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1000, 800); });
    QWidget* w = window(QRect(100, 100, 200, 100));
    // The bottom edge lies at 100 + 100 = 200 from the top of a screen 800 high, so y is 800 - 200
    // = 600.
    EXPECT_EQ(RNGeometry::frame(w), QRectF(100, 600, 200, 100));
    setAnimations(false);
    singleAnimator(w)->setOrigin(QPointF(50, 0));
    // Origin y 0 puts the bottom edge on the screen's bottom: the top is 800 - 100 = 700.
    EXPECT_EQ(w->geometry(), QRect(50, 700, 200, 100));
    singleAnimator(w)->setGeometry(QRect(10, 20, 30, 40));  // Qt geometry form
    EXPECT_EQ(w->geometry(), QRect(10, 20, 30, 40));
}

TEST_F(AnimationTest, WithAnimationsOffEveryChangeIsAppliedAtOnce)
{
    setAnimations(false);
    QWidget* w = window();
    singleAnimator(w)->fade();
    EXPECT_FALSE(w->isVisible());
    // fade has no direction of its own: it hides what is shown and shows what is hidden.
    singleAnimator(w)->fade();
    EXPECT_TRUE(w->isVisible());
    singleAnimator(w)->setHidden(true);
    EXPECT_FALSE(w->isVisible());
    singleAnimator(w)->setHidden(true);  // no test of the current state
    EXPECT_FALSE(w->isVisible());

    QWidget* v = view(QRect(0, 0, 20, 20));
    singleAnimator(v)->fade();
    // isHidden reads the view's own flag, while isVisible would also depend on its parent being
    // shown.
    EXPECT_TRUE(v->isHidden());
    singleAnimator(v)->setFrameAndFade(QRectF(1, 2, 3, 4));
    EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(RNGeometry::frame(v), QRectF(1, 2, 3, 4));
    singleAnimator(v)->setXAndFade(9);
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(v->x(), 9);
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
}

TEST_F(AnimationTest, FadesToggleVisibilityAndLeaveFullOpacity)
{
    QWidget* v = view(QRect(0, 0, 20, 20));
    singleAnimator(v)->fade();
    RNAnimationClock::advance(0.25);
    EXPECT_FALSE(v->isHidden());
    // A child widget fades through a graphics effect that is there only while the fade runs; a
    // window uses its window opacity instead.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(v->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(effect->opacity(), 0.0);
    EXPECT_LT(effect->opacity(), 1.0);
    RNAnimationClock::advance(0.3);
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(v->graphicsEffect(), nullptr);

    singleAnimator(v)->setHidden(false);
    EXPECT_FALSE(v->isHidden());  // shown at the start of a fade-in
    RNAnimationClock::advance(0.6);
    EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(v->graphicsEffect(), nullptr);

    QWidget* w = window();
    singleAnimator(w)->fade();
    RNAnimationClock::advance(0.6);
    EXPECT_FALSE(w->isVisible());
    // Back to 1 once hidden, or the window would be invisible when next shown.
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
}

TEST_F(AnimationTest, SetHiddenToTheCurrentStateStartsNothing)
{
    QWidget* v = view(QRect(0, 0, 20, 20));
    v->hide();
    // With animations on, the current state is tested first, so no fade starts towards a state
    // already reached.
    singleAnimator(v)->setHidden(true);
    QWidget* w = window();
    w->hide();
    singleAnimator(w)->setHidden(true);
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
}

TEST_F(AnimationTest, HiddenFormFadesOnlyWhenTheStateChanges)
{
    QWidget* v = view(QRect(0, 0, 20, 20));
    // The second argument is the hidden state wanted at the end: false on a shown view only
    // resizes it, while true below also fades it out.
    singleAnimator(v)->setFrame(QRectF(0, 0, 40, 40), false);
    RNAnimationClock::advance(0.6);
    EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(v->size(), QSize(40, 40));

    singleAnimator(v)->setWidth(10, true);
    RNAnimationClock::advance(0.6);
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(v->size(), QSize(10, 40));
}

TEST_F(AnimationTest, SlideMovesOutsideTheContainer)
{
    setAnimations(false);
    QWidget* v = view(QRect(0, 0, 40, 30), QRect(0, 0, 400, 300));
    // The container of a view is its parent's frame: the window at screen (0, screen height - 300).
    const QRectF c = RNGeometry::frame(v->parentWidget());
    struct Case {
        int kind;
        // The expected origins are worked out before the first slide. Kind 3 keeps the view's y,
        // 300 - 30 = 270, and moves it left by its own width to x -40.
        QPointF origin;
    } cases[] = {{3, {-40, RNGeometry::frame(v).y()}}, {6, {c.x() - 40, c.y() - 30}}, {0, {c.x() - 40, c.height()}}, {1, {0, 0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        // The same view is used throughout, so each slide starts where the one before left it.
        singleAnimator(v)->slide(k.kind);
        // In bottom-left coordinates the smaller y is the bottom edge, so topLeft gives the
        // frame's origin.
        EXPECT_EQ(RNGeometry::frame(v).topLeft(), k.origin);
    }
}
