/*
 * Gathers the changes of several proxies into one animation through a single static state they
 * share. startBlock() opens the list, animate() fills it, and endBlock() closes it and either
 * hands it to animateBlock() or applies it at once. After an animated block a delayed follow-up
 * drops the remembered animation. The list itself stays readable until the next startBlock() or
 * reset().
 */
#include "toolkit/animation/RNBlockAnimator.h"

#include "toolkit/animation/RNAnimationClock.h"

#include <QPointer>

namespace {
struct BlockState {
    QList<RNViewAnimationRecord> block;
    bool collecting = false;
    double dur = RNAnimator::defaultDuration;
    bool disableSlowSpeed = false;
    // Clears itself if the animation is deleted, so no dangling pointer is left in the state.
    QPointer<RNRecordAnimation> animator;
};

BlockState& st()
{
    static BlockState s;
    return s;
}
}  // namespace

void RNBlockAnimator::animate(const RNViewAnimationRecord& r)
{
    if (st().collecting)
        st().block.append(r);
    else
        r.applyNow();  // no block open: nothing would ever animate it
}

void RNBlockAnimator::startBlock()
{
    BlockState& s = st();
    if (s.collecting) {
        // The open block never reached endBlock(): its changes still happen, at once.
        for (const RNViewAnimationRecord& r : s.block)
            r.applyNow();
    }
    s.block = {};
    s.collecting = true;
}

void RNBlockAnimator::endBlock()
{
    BlockState& s = st();
    s.collecting = false;
    if (animationsEnabled()) {
        const double d = animateBlock(s.block);
        QPointer<RNRecordAnimation> started = s.animator;
        // With the default duration this fires after 0.7 s: 0.5 for the animation and 0.2 of
        // waiting.
        RNAnimationClock::schedule(d + waitTime, nullptr, [started] {
            // Forget the animation only if no later block has replaced it meanwhile.
            if (st().animator == started)
                followup();
        });
    } else {
        // Everything was applied at once: nothing runs, so no toggle is refused meanwhile.
        for (const RNViewAnimationRecord& r : s.block)
            r.applyNow();
    }
    s.disableSlowSpeed = false;
}

double RNBlockAnimator::animateBlock(const QList<RNViewAnimationRecord>& records)
{
    BlockState& s = st();
    auto* a = new RNRecordAnimation(records, s.dur);
    bool slowed = false;
    if (!s.disableSlowSpeed && shiftHeld()) {
        a->setDurationSeconds(slowDuration);
        slowed = true;
    }
    const double d = a->durationSeconds();
    s.animator = a;
    RNAnimationClock::start(a);
    // A slowed block uses up the duration that was set; otherwise it carries over to later blocks.
    if (slowed)
        s.dur = defaultDuration;
    return d;
}

void RNBlockAnimator::followup() { st().animator = nullptr; }

bool RNBlockAnimator::isAnimating()
{
    // The pointer can outlast the run until the follow-up, so the animation's state tells whether
    // it still runs.
    RNRecordAnimation* a = st().animator;
    return a && a->state() != QAbstractAnimation::Stopped;
}

void RNBlockAnimator::stop()
{
    if (!isAnimating())
        return;
    QPointer<RNRecordAnimation> a = st().animator;
    // Forgotten before it is stopped, so code run by stop() already finds no animation in
    // progress.
    st().animator = nullptr;
    a->stop();
}

void RNBlockAnimator::setDuration(double seconds) { st().dur = seconds; }

double RNBlockAnimator::duration()
{
    const BlockState& s = st();
    if (!animationsEnabled())
        return offDuration;
    if (s.disableSlowSpeed)
        return s.dur;
    return shiftHeld() ? slowDuration : s.dur;
}

void RNBlockAnimator::doDisableSlowSpeed() { st().disableSlowSpeed = true; }

const QList<RNViewAnimationRecord>& RNBlockAnimator::block() { return st().block; }
bool RNBlockAnimator::isCollecting() { return st().collecting; }
RNRecordAnimation* RNBlockAnimator::currentAnimation() { return st().animator; }
double RNBlockAnimator::blockDuration() { return st().dur; }

void RNBlockAnimator::reset()
{
    // Changes still waiting in an open block are dropped here, not applied.
    BlockState& s = st();
    if (s.animator)
        s.animator->stop();
    s = BlockState{};
}
