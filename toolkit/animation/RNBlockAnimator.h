#pragma once
// Grouped block animations: changes requested through block proxies between startBlock() and
// endBlock() run as one animation with one shared duration.
//
//     if (RNBlockAnimator::isAnimating()) return;   // refuse a new block while one runs
//     RNBlockAnimator::startBlock();
//     RNBlockAnimator::setDuration(0.3);
//     RNViewAnimation::blockAnimator(list)->setWidth(0);
//     RNViewAnimation::blockAnimator(label)->fade();
//     RNBlockAnimator::endBlock();
//     RNAnimationClock::schedule(RNBlockAnimator::duration(), this, [this] { secondStage(); });
//
// With the setting "Animations" off every block-proxy change is applied at once and endBlock()
// starts nothing, so isAnimating() stays NO. A change requested through a block proxy while no
// block is open is applied at once. Opening a block while another is still collecting applies
// the changes collected so far at once before the new block starts.
// 0.2 s after a block's animation the follow-up forgets it.

#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNRecordAnimation.h"

#include <QList>

class RNBlockAnimator : public RNAnimator {
public:
    using RNAnimator::RNAnimator;

    static void startBlock();
    static void endBlock();
    // Starts one animation over the records; answers its duration in seconds.
    static double animateBlock(const QList<RNViewAnimationRecord>& records);
    static void followup();
    static bool isAnimating();
    static void stop();
    static void setDuration(double seconds);
    static double duration();
    static void doDisableSlowSpeed();

    // The block being built (or the last one opened) and the remembered animation.
    static const QList<RNViewAnimationRecord>& block();
    static bool isCollecting();
    static RNRecordAnimation* currentAnimation();
    // The block duration as set, without the setting, Shift or the disabled slow motion.
    static double blockDuration();
    // Returns the class state to its start (tests).
    static void reset();

    static constexpr double waitTime = 0.2;
    static constexpr double offDuration = 0.05;

protected:
    // Adds the change to the open block (applied at once when no block is open).
    void animate(const RNViewAnimationRecord& record) override;
};
