/*
 * Plays groups of view changes against a test clock, so a position can be checked at a chosen
 * moment without waiting. Changes made through blockAnimator() between startBlock() and endBlock()
 * are gathered in block() and then run together as a single animation. Block, duration and
 * slow-speed flag are reached through static calls on RNBlockAnimator, so one block's settings can
 * carry into the next and the order of calls matters. The tests also follow what happens after a
 * run: a finished animation is remembered until a follow-up drops it.
 */
#include "AnimationTestSupport.h"

#include "toolkit/animation/RNViewAnimation.h"

using RNViewAnimation::blockAnimator;

TEST_F(AnimationTest, BlockRunsAsOneAnimationOfTheSetDuration)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    QWidget* b = view(QRect(0, 0, 10, 10));
    QWidget* c = view(QRect(0, 0, 10, 10));
    QWidget* d = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.3);
    blockAnimator(a)->setX(100);
    blockAnimator(b)->disableSlow()->setWidth(50);
    blockAnimator(c)->setOrigin(QPointF(20, 30));
    blockAnimator(d)->fade();
    EXPECT_EQ(RNBlockAnimator::block().size(), 4);
    EXPECT_EQ(a->x(), 0);  // nothing moves before endBlock
    RNBlockAnimator::endBlock();
    // Four records give one started duration, so the views share a single animation and cannot
    // drift apart.
    EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.3});
    EXPECT_TRUE(RNBlockAnimator::isAnimating());

    // Halfway through, a must lie strictly between its ends, which leaves the easing curve free.
    // The fading view d stays shown until the end, since hiding it earlier would cut the fade
    // short.
    RNAnimationClock::advance(0.15);
    EXPECT_GT(a->x(), 0);
    EXPECT_LT(a->x(), 100);
    EXPECT_FALSE(d->isHidden());
    RNAnimationClock::advance(0.15);
    EXPECT_EQ(a->x(), 100);
    EXPECT_EQ(b->width(), 50);
    EXPECT_EQ(RNGeometry::frame(c).topLeft(), QPointF(20, 30));
    EXPECT_TRUE(d->isHidden());
    // Finished but not yet followed up: not animating, still remembered.
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
}

TEST_F(AnimationTest, FollowUpForgetsTheAnimationTwoTenthsAfterTheBlock)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.4);
    blockAnimator(a)->setX(10);
    RNBlockAnimator::endBlock();
    // The follow-up is due at 0.4 + 0.2 = 0.6 s: at 0.59 it is still pending, at 0.61 it has run.
    RNAnimationClock::advance(0.59);
    EXPECT_EQ(RNAnimationClock::pendingCount(), 1);
    RNAnimationClock::advance(0.02);
    EXPECT_EQ(RNAnimationClock::pendingCount(), 0);
    EXPECT_EQ(RNBlockAnimator::currentAnimation(), nullptr);
}

TEST_F(AnimationTest, BlockDurationsWithShiftAndDisabledSlowSpeed)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    auto run = [&](bool disable) {
        RNAnimationClock::clearStarted();
        if (disable)
            RNBlockAnimator::doDisableSlowSpeed();
        RNBlockAnimator::startBlock();
        blockAnimator(a)->setX(a->x() + 10);
        RNBlockAnimator::endBlock();
        const double d = RNAnimationClock::started().value(0);
        // Waits out the animation and its follow-up 0.2 s later, so that no run overlaps the next.
        RNAnimationClock::advance(d + 0.3);
        return d;
    };
    RNBlockAnimator::setDuration(0.25);
    EXPECT_DOUBLE_EQ(run(false), 0.25);  // the set duration stays for later blocks
    EXPECT_DOUBLE_EQ(run(false), 0.25);

    modifiers = Qt::ShiftModifier;
    EXPECT_DOUBLE_EQ(RNBlockAnimator::duration(), 3.0);
    RNBlockAnimator::doDisableSlowSpeed();
    EXPECT_DOUBLE_EQ(RNBlockAnimator::duration(), 0.25);
    EXPECT_DOUBLE_EQ(run(true), 0.25);
    EXPECT_DOUBLE_EQ(RNBlockAnimator::duration(), 3.0);  // the flag lasts one block
    EXPECT_DOUBLE_EQ(run(false), 3.0);
    modifiers = Qt::NoModifier;
    // The 0.25 outlived run(true), which was not slowed; the run at 3.0 is what replaced it with
    // 0.5.
    EXPECT_DOUBLE_EQ(run(false), 0.5);  // a slowed block resets the duration
}

TEST_F(AnimationTest, BlockWithAnimationsOffAppliesAtOnceAndHoldsNothing)
{
    setAnimations(false);
    QWidget* a = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::setDuration(0.4);
    // With animations off the reported duration is 0.05, whatever was set before.
    EXPECT_DOUBLE_EQ(RNBlockAnimator::duration(), 0.05);
    RNBlockAnimator::startBlock();
    blockAnimator(a)->setXAndFade(30);
    EXPECT_EQ(a->x(), 30);
    EXPECT_TRUE(a->isHidden());
    RNBlockAnimator::endBlock();
    EXPECT_FALSE(RNBlockAnimator::isAnimating());  // a toggle right after is not refused
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
}

TEST_F(AnimationTest, EmptyBlockStillRunsForItsDuration)
{
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.2);
    RNBlockAnimator::endBlock();
    EXPECT_TRUE(RNBlockAnimator::isAnimating());
    RNAnimationClock::advance(0.21);
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
}

TEST_F(AnimationTest, HidingAHiddenViewInABlockAddsNoRecord)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    a->hide();
    RNBlockAnimator::startBlock();
    // The view is already hidden, so there is nothing to animate; showing it is a real change and
    // does add a record.
    blockAnimator(a)->setHidden(true);
    EXPECT_TRUE(RNBlockAnimator::block().isEmpty());
    blockAnimator(a)->setHidden(false);
    EXPECT_EQ(RNBlockAnimator::block().size(), 1);
    RNBlockAnimator::endBlock();
}

TEST_F(AnimationTest, StopEndsTheBlockAtOnceInItsFinalState)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::startBlock();
    blockAnimator(a)->setXAndFade(80);
    RNBlockAnimator::endBlock();
    RNAnimationClock::advance(0.1);
    RNBlockAnimator::stop();
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
    EXPECT_EQ(a->x(), 80);
    EXPECT_TRUE(a->isHidden());
    // The view must not keep a graphics effect from the fade, as that would go on altering how it
    // is painted once shown again.
    EXPECT_EQ(a->graphicsEffect(), nullptr);
}

TEST_F(AnimationTest, ReopeningABlockAppliesTheChangesCollectedSoFar)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    QWidget* b = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::startBlock();
    blockAnimator(a)->setX(50);
    // Opening a second block without ending the first puts a at 50 at once and starts an empty
    // collection, so no change is lost or carried over.
    RNBlockAnimator::startBlock();
    EXPECT_EQ(a->x(), 50);
    EXPECT_TRUE(RNBlockAnimator::block().isEmpty());
    blockAnimator(b)->setX(60);
    RNBlockAnimator::endBlock();
    RNAnimationClock::advance(0.6);
    EXPECT_EQ(b->x(), 60);

    // Outside any block a block proxy applies its change at once.
    blockAnimator(b)->setX(70);
    EXPECT_EQ(b->x(), 70);
}

TEST_F(AnimationTest, OldFollowUpDoesNotForgetANewerBlock)
{
    QWidget* a = view(QRect(0, 0, 10, 10));
    RNBlockAnimator::setDuration(0.2);
    RNBlockAnimator::startBlock();
    blockAnimator(a)->setX(10);
    RNBlockAnimator::endBlock();
    RNAnimationClock::advance(0.25);  // finished; its follow-up is due at 0.4
    RNBlockAnimator::setDuration(0.5);
    RNBlockAnimator::startBlock();
    blockAnimator(a)->setX(90);
    RNBlockAnimator::endBlock();
    // The clock now stands at 0.45: past the first block's follow-up at 0.4, but inside the second
    // run, which lasts from 0.25 to 0.75. The late follow-up must leave the newer animation alone.
    RNAnimationClock::advance(0.2);
    EXPECT_TRUE(RNBlockAnimator::isAnimating());
    EXPECT_NE(RNBlockAnimator::currentAnimation(), nullptr);
}
