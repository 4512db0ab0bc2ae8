/*
 * Runs the geometry changes and fades of a list of records side by side. The constructor builds
 * the tracks with their end values, begin() fills in the start geometry when the group leaves the
 * stopped state, and finish() applies the end states through applyNow() when it stops. parts_ runs
 * parallel to records_, so both are read with the same index.
 */
#include "toolkit/animation/RNRecordAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPauseAnimation>
#include <QVariantAnimation>
#include <cmath>

namespace {
// Marks the effects created by setOpacity(), so that clearOpacity() removes those and leaves a
// view's own opacity effect in place.
const char* kOpacityEffect = "rnOpacityEffect";

// 0.25 s becomes 250 ms; a negative time becomes 0.
int toMs(double seconds) { return std::max(0, int(std::lround(seconds * 1000.0))); }

void showTarget(QWidget* w)
{
    w->show();
    if (w->isWindow())
        w->raise();
}
}  // namespace

RNViewAnimationRecord::Effect RNViewAnimationRecord::fadeEffectFor(const QWidget* target)
{
    if (target->isWindow())
        return target->isVisible() ? FadeOut : FadeIn;
    // isHidden() looks at the view's own state: a view that is not hidden itself but sits in a
    // hidden parent fades out.
    return target->isHidden() ? FadeIn : FadeOut;
}

void RNViewAnimationRecord::applyNow() const
{
    QWidget* w = target;
    if (!w)
        return;
    if (endGeometry)
        w->setGeometry(*endGeometry);
    if (effect == FadeIn)
        showTarget(w);
    else if (effect == FadeOut)
        w->hide();
    // The opacity is reset after hiding, so a faded-out target does not flash up again and is
    // opaque at its next show.
    if (effect != NoEffect)
        RNRecordAnimation::clearOpacity(w);
}

void RNRecordAnimation::setOpacity(QWidget* w, double opacity)
{
    if (!w)
        return;
    if (w->isWindow()) {
        w->setWindowOpacity(opacity);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        if (w->graphicsEffect())
            return;  // the view has an effect of its own: it shows or hides without the fade
        effect = new QGraphicsOpacityEffect(w);
        effect->setObjectName(QLatin1String(kOpacityEffect));
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void RNRecordAnimation::clearOpacity(QWidget* w)
{
    if (!w)
        return;
    if (w->isWindow()) {
        if (w->windowOpacity() != 1.0)
            w->setWindowOpacity(1.0);
        return;
    }
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        effect && effect->objectName() == QLatin1String(kOpacityEffect))
        w->setGraphicsEffect(nullptr);
}

RNRecordAnimation::RNRecordAnimation(const QList<RNViewAnimationRecord>& records, double seconds, QObject* parent)
    : QParallelAnimationGroup(parent), records_(records)
{
    const int ms = toMs(seconds);
    addAnimation(new QPauseAnimation(ms, this));
    for (const RNViewAnimationRecord& r : records_) {
        QPointer<QWidget> target = r.target;
        // A record whose target is gone still gets an entry, which keeps the indexes of parts_ and
        // records_ equal.
        parts_.append(Tracks{});
        if (!target)
            continue;
        if (r.endGeometry) {
            auto* a = new QVariantAnimation(this);
            a->setEasingCurve(QEasingCurve::InOutQuad);
            a->setDuration(ms);
            a->setEndValue(*r.endGeometry);
            connect(a, &QVariantAnimation::valueChanged, this, [target](const QVariant& v) {
                if (target)
                    target->setGeometry(v.toRect());
            });
            parts_.last().frame = a;
            addAnimation(a);
        }
        if (r.effect != RNViewAnimationRecord::NoEffect) {
            auto* a = new QVariantAnimation(this);
            a->setEasingCurve(QEasingCurve::InOutQuad);
            a->setDuration(ms);
            const bool in = r.effect == RNViewAnimationRecord::FadeIn;
            a->setStartValue(in ? 0.0 : 1.0);
            a->setEndValue(in ? 1.0 : 0.0);
            connect(a, &QVariantAnimation::valueChanged, this, [target](const QVariant& v) {
                if (target)
                    setOpacity(target, v.toDouble());
            });
            parts_.last().fade = a;
            addAnimation(a);
        }
    }
}

void RNRecordAnimation::setDurationSeconds(double seconds)
{
    const int ms = toMs(seconds);
    for (int i = 0; i < animationCount(); ++i) {
        // The pause has to follow too: the group lasts as long as its longest member, so a pause
        // left at 500 ms would stretch a run of 250 ms tracks to 500 ms.
        if (auto* p = qobject_cast<QPauseAnimation*>(animationAt(i)))
            p->setDuration(ms);
        else if (auto* v = qobject_cast<QVariantAnimation*>(animationAt(i)))
            v->setDuration(ms);
    }
}

void RNRecordAnimation::begin()
{
    // Every change starts from the target's state at the moment the animation starts.
    for (int i = 0; i < records_.size(); ++i) {
        const RNViewAnimationRecord& r = records_[i];
        if (!r.target)
            continue;
        if (parts_[i].frame)
            parts_[i].frame->setStartValue(r.target->geometry());
        if (parts_[i].fade && r.effect == RNViewAnimationRecord::FadeIn) {
            // Opacity 0 comes before the show, or the target would appear opaque for a moment.
            setOpacity(r.target, 0.0);
            showTarget(r.target);
        }
    }
}

void RNRecordAnimation::finish()
{
    if (finished_)
        return;
    finished_ = true;
    for (const RNViewAnimationRecord& r : records_)
        r.applyNow();
}

void RNRecordAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    // begin() must precede the base call, which starts the tracks and so needs their start values.
    if (oldState == Stopped && newState == Running)
        begin();
    QParallelAnimationGroup::updateState(newState, oldState);
    // By now the base call has stopped the tracks, so no later value can overwrite the end state.
    if (newState == Stopped)
        finish();
}
