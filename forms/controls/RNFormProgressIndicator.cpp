/*
 * Draws either a number within a range or a running/stopped state on one progress bar. The setters
 * store what they are given and then call apply(), which works out the bar's own range and
 * position anew from the stored fields. setObjectValue() picks the animation or the number
 * according to the indeterminate flag.
 */
#include "forms/controls/RNFormProgressIndicator.h"

#include "platform/KTDict.h"

#include <algorithm>
#include <cmath>

RNFormProgressIndicator::RNFormProgressIndicator(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    apply();
    resize(150, 20);
}

void RNFormProgressIndicator::apply()
{
    // Qt shows a busy bar when both ends of the range are 0, which is why running and stopped
    // differ only in the maximum.
    if (indeterminate_) {
        // A running indeterminate bar moves; a stopped one is empty.
        QProgressBar::setRange(0, isAnimating_ ? 0 : 1);
        QProgressBar::setValue(0);
        return;
    }
    // QProgressBar counts in whole numbers, so the fraction is spread over 1000 steps: 3 in a
    // range of 0 to 8 gives 0.375 and position 375.
    QProgressBar::setRange(0, 1000);
    const double span = max_ - min_;
    // Clamping happens only for drawing, so value_ keeps a number outside the range and
    // objectValue() returns it unchanged. An empty range draws as 0 and avoids a division by zero.
    const double fraction = span > 0 ? (std::clamp(value_, min_, max_) - min_) / span : 0.0;
    QProgressBar::setValue(int(std::lround(fraction * 1000)));
}

void RNFormProgressIndicator::setIndeterminate(bool indeterminate)
{
    indeterminate_ = indeterminate;
    apply();
}

void RNFormProgressIndicator::startAnimation()
{
    isAnimating_ = true;
    apply();
}

void RNFormProgressIndicator::stopAnimation()
{
    isAnimating_ = false;
    apply();
}

void RNFormProgressIndicator::setDoubleValue(double value)
{
    value_ = std::isfinite(value) ? value : 0.0;
    apply();
}

void RNFormProgressIndicator::setRange(double low, double high)
{
    min_ = std::isfinite(low) ? low : 0.0;
    // The maximum never falls below the minimum: a range of 50 to 20 is stored as 50 to 50.
    max_ = std::isfinite(high) ? std::max(min_, high) : min_;
    apply();
}

void RNFormProgressIndicator::setObjectValue(const QVariant& value)
{
    if (indeterminate_) {
        if (KTVariantIsTrue(value))
            startAnimation();
        else
            stopAnimation();
        return;
    }
    setDoubleValue(value.toDouble());
}

QVariant RNFormProgressIndicator::objectValue() const
{
    if (indeterminate_)
        return isAnimating_;
    return value_;
}

void RNFormProgressIndicator::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("indeterminate"), indeterminate_);
    coder.set(QStringLiteral("minValue"), min_);
    coder.set(QStringLiteral("maxValue"), max_);
    coder.set(QStringLiteral("doubleValue"), value_);
}

void RNFormProgressIndicator::initWithCoder(const KTDict& coder)
{
    // The flag is set without apply(); setDoubleValue() at the end redraws the bar with all the
    // values read.
    indeterminate_ = coder.boolValue(QStringLiteral("indeterminate"));
    if (coder.contains(QStringLiteral("maxValue")))
        setRange(coder.doubleValue(QStringLiteral("minValue")), coder.doubleValue(QStringLiteral("maxValue")));
    setDoubleValue(coder.doubleValue(QStringLiteral("doubleValue")));
}
