/*
 * Changes a widget's frame and visibility, animated when the "Animations" setting is on and at
 * once when it is off. The setters for single values read the current frame, alter one part and
 * pass through setFrame() or setFrameAndFade(), which build a record for animate() to start on
 * RNAnimationClock. The genie and transition effects take another path: they first turn a child
 * view into a window, which replaces target_, and then hand it to their own classes. Without a
 * target these operations do nothing.
 */
#include "toolkit/animation/RNAnimator.h"

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimatorGenie.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNRecordAnimation.h"
#include "toolkit/animation/RNTransition.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <algorithm>

namespace {
bool g_threaded = false;
}

const char* const RNAnimator::animationsKey = "Animations";

RNAnimator::RNAnimator(QWidget* target) : target_(target)
{
    KTSettings& settings = KTSettings::standard();
    // Written only while no value exists, so a stored false survives the making of another
    // animator.
    if (!settings.value(QLatin1String(animationsKey)).isValid())
        settings.setValue(QLatin1String(animationsKey), true);
}

RNAnimator::~RNAnimator() = default;

bool RNAnimator::threaded() { return g_threaded; }
void RNAnimator::setThreaded(bool threaded) { g_threaded = threaded; }

bool RNAnimator::animationsEnabled() { return KTSettings::standard().boolValue(QLatin1String(animationsKey)); }

bool RNAnimator::shiftHeld() { return KTEnvironment::modifiers().testFlag(Qt::ShiftModifier); }

bool RNAnimator::isTargetHidden() const
{
    if (!target_)
        return true;
    // A child is judged by its own hidden flag, because isVisible() is also false for a shown
    // child whose parent is hidden.
    return target_->isWindow() ? !target_->isVisible() : target_->isHidden();
}

RNViewAnimationRecord RNAnimator::record(const QRectF* frame, bool withFade) const
{
    RNViewAnimationRecord r;
    r.target = target_;
    if (frame)
        r.endGeometry = RNGeometry::geometryForFrame(target_, *frame);
    // The effect is asked for from the target alone, and no wanted visibility is passed. A caller
    // that needs a definite end state must compare first, as setHidden() does.
    if (withFade)
        r.effect = RNViewAnimationRecord::fadeEffectFor(target_);
    return r;
}

void RNAnimator::makeKeyAndOrderFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The unanimated counterpart of animate(): it sets the geometry, if given, and flips the
// visibility when toggle is true.
void RNAnimator::applyNow(const QRectF* frame, bool toggle)
{
    QWidget* w = target_;
    if (!w)
        return;
    // Done before the toggle, so a window that is about to appear does so in its final place.
    if (frame)
        w->setGeometry(RNGeometry::geometryForFrame(w, *frame));
    if (!toggle)
        return;
    if (w->isWindow()) {
        if (w->isVisible())
            w->hide();
        else
            makeKeyAndOrderFront(w);
    } else {
        w->setHidden(!w->isHidden());
    }
}

// Sets the given state instead of flipping it, so repeating the call does not undo it.
void RNAnimator::showNow(bool hidden)
{
    QWidget* w = target_;
    if (!w)
        return;
    if (w->isWindow()) {
        if (hidden)
            w->hide();
        else
            makeKeyAndOrderFront(w);
    } else {
        w->setHidden(hidden);
    }
}

void RNAnimator::animate(const RNViewAnimationRecord& r)
{
    double seconds = defaultDuration;
    // Shift is read when the animation starts; pressing or releasing it later does not change the
    // length.
    if (!disableSlow_ && shiftHeld())
        seconds = slowDuration;
    // The clock starts it without waiting and, by default, has it delete itself when it stops, so
    // no pointer is kept here.
    RNAnimationClock::start(new RNRecordAnimation({r}, seconds));
}

void RNAnimator::setFrame(const QRectF& frame)
{
    if (!target_)
        return;
    if (animationsEnabled())
        animate(record(&frame, false));
    else
        applyNow(&frame, false);
}

void RNAnimator::setFrameAndFade(const QRectF& frame)
{
    if (!target_)
        return;
    // Frame and fade share one record, so they run over the same time.
    if (animationsEnabled())
        animate(record(&frame, true));
    else
        applyNow(&frame, true);
}

void RNAnimator::fade()
{
    if (!target_)
        return;
    if (animationsEnabled())
        animate(record(nullptr, true));
    else
        applyNow(nullptr, true);
}

void RNAnimator::setHidden(bool hidden)
{
    if (!target_)
        return;
    // Comes before the comparison below, so with animations off setHidden(false) also raises and
    // activates a window that is already visible.
    if (!animationsEnabled()) {
        showNow(hidden);
        return;
    }
    // Without this check, a target already in the wanted state would still be given a fade.
    if (isTargetHidden() == hidden)
        return;
    animate(record(nullptr, true));
}

// Derived operations: always through the three virtual forms, so that a block proxy adds records.

static QRectF currentFrame(QWidget* w) { return w ? RNGeometry::frame(w) : QRectF(); }

// The move functions keep the size, whereas QRectF::setX() would shift just the left edge. For a
// frame at x = 10 and 100 wide, moveLeft(30) keeps the width at 100; setX(30) would cut it to 80.
void RNAnimator::setOrigin(const QPointF& o) { QRectF f = currentFrame(target_); f.moveTo(o); setFrame(f); }
void RNAnimator::setX(double x) { QRectF f = currentFrame(target_); f.moveLeft(x); setFrame(f); }
void RNAnimator::setY(double y) { QRectF f = currentFrame(target_); f.moveTop(y); setFrame(f); }
// The size forms leave the frame's x and y as they are.
void RNAnimator::setSize(const QSizeF& s) { QRectF f = currentFrame(target_); f.setSize(s); setFrame(f); }
void RNAnimator::setWidth(double w) { QRectF f = currentFrame(target_); f.setWidth(w); setFrame(f); }
void RNAnimator::setHeight(double h) { QRectF f = currentFrame(target_); f.setHeight(h); setFrame(f); }

void RNAnimator::setGeometry(const QRect& g)
{
    // Converted to a frame here and back to geometry in record() or applyNow(), so this form also
    // passes through the virtual setFrame().
    if (target_)
        setFrame(RNGeometry::frameForGeometry(target_, g));
}

// The forms with a fade also change the visibility, so two calls in a row do not amount to one.
void RNAnimator::setOriginAndFade(const QPointF& o) { QRectF f = currentFrame(target_); f.moveTo(o); setFrameAndFade(f); }
void RNAnimator::setXAndFade(double x) { QRectF f = currentFrame(target_); f.moveLeft(x); setFrameAndFade(f); }
void RNAnimator::setYAndFade(double y) { QRectF f = currentFrame(target_); f.moveTop(y); setFrameAndFade(f); }
void RNAnimator::setSizeAndFade(const QSizeF& s) { QRectF f = currentFrame(target_); f.setSize(s); setFrameAndFade(f); }
void RNAnimator::setWidthAndFade(double w) { QRectF f = currentFrame(target_); f.setWidth(w); setFrameAndFade(f); }
void RNAnimator::setHeightAndFade(double h) { QRectF f = currentFrame(target_); f.setHeight(h); setFrameAndFade(f); }

void RNAnimator::setGeometryAndFade(const QRect& g)
{
    if (target_)
        setFrameAndFade(RNGeometry::frameForGeometry(target_, g));
}

void RNAnimator::setFrame(const QRectF& frame, bool hidden)
{
    if (!target_)
        return;
    // Fades only when the visibility has to change: a visible target with hidden = true moves and
    // fades, while one already hidden just gets the new frame.
    if (isTargetHidden() != hidden)
        setFrameAndFade(frame);
    else
        setFrame(frame);
}

// The comparison with the current visibility is left to setFrame(frame, hidden).
void RNAnimator::setOrigin(const QPointF& o, bool hidden) { QRectF f = currentFrame(target_); f.moveTo(o); setFrame(f, hidden); }
void RNAnimator::setX(double x, bool hidden) { QRectF f = currentFrame(target_); f.moveLeft(x); setFrame(f, hidden); }
void RNAnimator::setY(double y, bool hidden) { QRectF f = currentFrame(target_); f.moveTop(y); setFrame(f, hidden); }
void RNAnimator::setSize(const QSizeF& s, bool hidden) { QRectF f = currentFrame(target_); f.setSize(s); setFrame(f, hidden); }
void RNAnimator::setWidth(double w, bool hidden) { QRectF f = currentFrame(target_); f.setWidth(w); setFrame(f, hidden); }
void RNAnimator::setHeight(double h, bool hidden) { QRectF f = currentFrame(target_); f.setHeight(h); setFrame(f, hidden); }

RNAnimator* RNAnimator::disableSlow()
{
    disableSlow_ = true;
    // Returned so that the operation can be chained onto this call.
    return this;
}

double RNAnimator::duration() const
{
    // The same choice as in animate(), which does not call this method; a change to one must be
    // made in the other.
    if (disableSlow_)
        return defaultDuration;
    return shiftHeld() ? slowDuration : defaultDuration;
}

void RNAnimator::slide(int kind)
{
    if (!target_)
        return;
    QRectF c;
    if (target_->isWindow()) {
        // Converted so that c is in frame coordinates, as it is for a child view.
        c = RNGeometry::macScreenRect(QRectF(RNGeometry::allScreens()));
    } else if (QWidget* p = target_->parentWidget()) {
        c = RNGeometry::frame(p);
    }
    const QRectF f = RNGeometry::frame(target_);
    const double w = f.width(), h = f.height();
    QPointF o;
    switch (kind) {
    case 6: o = QPointF(c.x() - w, c.y() - h); break;
    // Places the target just left of x = 0 at its present height: one 200 wide goes to x = -200.
    case 3: o = QPointF(-w, f.y()); break;
    case 0: o = QPointF(c.x() - w, c.height()); break;
    default: o = QPointF(0, 0); break;
    }
    // Goes through setFrame() in the end, so the target jumps there when animations are off.
    setOrigin(o);
}

void RNAnimator::unSlide(int) {}
void RNAnimator::replaceWithView(QWidget*, int) {}

// Window effects -------------------------------------------------------------------------------

void RNAnimator::liftViewTarget(bool glue)
{
    // Afterwards target_ is the window returned here, so later calls on this animator act on that
    // window and no longer on the view. A target that is already a window is left alone.
    if (target_ && !target_->isWindow())
        target_ = RNViewAnimation::promoteToWindowAndRedisplay(target_, true, glue);
}

void RNAnimator::genieToRect(const QRectF& rect) { genieToRect(rect, genieDuration); }

void RNAnimator::genieToRect(const QRectF& rect, double seconds)
{
    if (!target_)
        return;
    liftViewTarget(false);
    RNAnimatorGenie::run(target_, rect, seconds);
}

void RNAnimator::genieToPoint(const QPointF& point)
{
    if (!target_)
        return;
    // With the target's own size as the end size, the end rectangle differs from the present frame
    // in position alone.
    const QSizeF size = RNGeometry::frame(target_).size();
    genieToRect(QRectF(point, size), genieDuration);
}

void RNAnimator::genieToPoint(const QPointF& point, double scaleFactor)
{
    if (!target_)
        return;
    // Keeps the end rectangle from becoming empty or negative: a factor of 0 on a width of 400
    // still gives 0.4, while 0.25 gives 100.
    scaleFactor = std::max(scaleFactor, 0.001);
    const QSizeF size = RNGeometry::frame(target_).size();
    genieToRect(QRectF(point, QSizeF(size.width() * scaleFactor, size.height() * scaleFactor)), genieDuration);
}

void RNAnimator::transitionWindow(int type, int direction)
{
    if (!target_)
        return;
    // Must come first, since the transition is given whatever target_ holds after the lift.
    liftViewTarget(true);
    RNTransition::start(target_, type, direction);
}
