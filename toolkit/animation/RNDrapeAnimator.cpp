/*
 * Scales an eased run from 0 to 1 onto a window's opacity, halfway giving 0.25; a window deleted
 * meanwhile is skipped.
 */
#include "toolkit/animation/RNDrapeAnimator.h"

RNDrapeAnimator::RNDrapeAnimator(QWidget* window, QObject* parent) : QVariantAnimation(parent), window_(window)
{
    setDuration(int(seconds * 1000));
    setEasingCurve(QEasingCurve::InOutQuad);
    setStartValue(0.0);
    setEndValue(1.0);
}

void RNDrapeAnimator::updateCurrentValue(const QVariant& value)
{
    if (window_)
        window_->setWindowOpacity(normalAlpha * value.toDouble());
}
