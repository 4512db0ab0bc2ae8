/*
 * Animates from 0 to 1 and maps the eased fraction onto min to max: with min 2 and max 10, 0.25
 * sends 4.
 */
#include "toolkit/animation/RNPropertyAnimator.h"

#include "toolkit/animation/RNAnimationClock.h"

#include <QMetaObject>
#include <cmath>

RNPropertyAnimator::RNPropertyAnimator(double seconds, QEasingCurve::Type curve, QObject* parent)
    : QVariantAnimation(parent)
{
    setDuration(std::max(0, int(std::lround(seconds * 1000.0))));
    setEasingCurve(curve);
    setStartValue(0.0);
    setEndValue(1.0);
}

void RNPropertyAnimator::startAnimation() { RNAnimationClock::run(this, false); }

void RNPropertyAnimator::updateCurrentValue(const QVariant& value)
{
    // Qt can also deliver values while stopped, for example after setCurrentTime(); those do not
    // reach the receiver.
    if (!object_ || method_.isEmpty() || state() == Stopped)
        return;
    const float p = float(value.toDouble());
    const float v = min_ + p * (max_ - min_);
    QMetaObject::invokeMethod(object_, method_.constData(), Qt::DirectConnection, Q_ARG(QVariant, QVariant(v)));
}
