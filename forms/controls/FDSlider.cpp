/*
 * Sends the form's action when the knob is released or the value changes without a drag; setting_
 * keeps values set by code from sending it.
 */
#include "forms/controls/FDSlider.h"

#include <algorithm>
#include <cmath>

FDSlider::FDSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
    connect(this, &QSlider::sliderReleased, this, [this] { sendAction(); });
    connect(this, &QSlider::valueChanged, this, [this] {
        // A drag from 10 to 60 passes many values but sends once, at the release.
        if (!setting_ && !isSliderDown())
            sendAction();
    });
    resize(150, 22);
}

void FDSlider::setObjectValue(const QVariant& value)
{
    bool ok = false;
    const double n = value.toDouble(&ok);
    setting_ = true;
    // Clamped before rounding, so a huge number cannot overflow the int: in 0 to 100, 49.6 gives
    // 50 and 1e12 gives 100.
    setValue(ok && std::isfinite(n) ? int(std::lround(std::clamp(n, double(minimum()), double(maximum())))) : minimum());
    setting_ = false;
}

void FDSlider::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("minValue"), double(minimum()));
    coder.set(QStringLiteral("maxValue"), double(maximum()));
    coder.set(QStringLiteral("doubleValue"), double(value()));
}

void FDSlider::initWithCoder(const KTDict& coder)
{
    const int low = int(coder.doubleValue(QStringLiteral("minValue")));
    const int high = coder.contains(QStringLiteral("maxValue")) ? int(coder.doubleValue(QStringLiteral("maxValue"))) : 100;
    setting_ = true;
    // The range comes first, as setValue() clamps to it.
    setRange(low, std::max(low, high));
    setValue(int(coder.doubleValue(QStringLiteral("doubleValue"))));
    setting_ = false;
}
