/*
 * Converts theme colours to and from Qt's type and does the arithmetic for mirroring lightness and
 * turning hue. The mirror takes a colour apart into hue, HSL saturation and lightness and rebuilds
 * it through p and q, from which KTColorComponentFromPQC works out one channel per call. The turn
 * works in HSB and shares hueComponent with the mirror. No function keeps state.
 */
#include "scripting/colouring/NSColor_Operations.h"

#include <algorithm>
#include <cmath>

KTCalibratedColor KTCalibratedColor::fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor KTCalibratedColor::toQColor() const
{
    auto clamp = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp(red), clamp(green), clamp(blue), clamp(alpha));
}

namespace NSColorOperations {

double hsl_lightness(const KTCalibratedColor& c)
{
    const double mx = std::max({c.red, c.green, c.blue});
    const double mn = std::min({c.red, c.green, c.blue});
    return (mx + mn) / 2.0;
}

double hsl_saturation(const KTCalibratedColor& c)
{
    const double mx = std::max({c.red, c.green, c.blue});
    const double mn = std::min({c.red, c.green, c.blue});
    if (mx == mn)
        return 0.0;
    // Equal channels have already returned: black would otherwise divide by 0 and so would white,
    // by 2 - 1 - 1.
    return hsl_lightness(c) <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2.0 - mx - mn);
}

double hueComponent(const KTCalibratedColor& c)
{
    const double mx = std::max({c.red, c.green, c.blue});
    const double mn = std::min({c.red, c.green, c.blue});
    const double d = mx - mn;
    if (d <= 0.0)
        return 0.0;
    double h;
    if (mx == c.red)
        h = std::fmod((c.green - c.blue) / d, 6.0);
    else if (mx == c.green)
        h = (c.blue - c.red) / d + 2.0;
    else
        h = (c.red - c.green) / d + 4.0;
    h /= 6.0;
    // fmod keeps the sign of its first argument, so a red with more blue than green is negative
    // here: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which becomes 0.917.
    if (h < 0.0)
        h += 1.0;
    return h;
}

KTCalibratedColor invertedColor(const KTCalibratedColor& c)
{
    // Dark blue (0, 0, 0.5) has L 0.25 and S 1; mirrored to L 0.75, q is 1 and p 0.5, which gives
    // the light blue (0.5, 0.5, 1).
    return colorWithCalibratedHue(hueComponent(c), hsl_saturation(c), 1.0 - hsl_lightness(c), c.alpha);
}

KTCalibratedColor colorWithCalibratedHue(double h, double s, double l, double a)
{
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    auto wrap = [](double t) {
        if (t < 0.0)
            t += 1.0;
        if (t > 1.0)
            t -= 1.0;
        return t;
    };
    return {KTColorComponentFromPQC(p, q, wrap(h + 1.0 / 3.0)), KTColorComponentFromPQC(p, q, wrap(h)),
            KTColorComponentFromPQC(p, q, wrap(h - 1.0 / 3.0)), a};
}

KTCalibratedColor colorByRotatingByAmount(const KTCalibratedColor& c, double amount)
{
    const double mx = std::max({c.red, c.green, c.blue});
    const double mn = std::min({c.red, c.green, c.blue});
    const double v = mx;
    const double s = mx > 0.0 ? (mx - mn) / mx : 0.0;
    double h = hueComponent(c) + amount;
    // Wraps both ways: 1.2 becomes 0.2 and -0.2 becomes 0.8.
    h -= std::floor(h);
    // HSB back to RGB.
    const double h6 = h * 6.0;
    // A tiny negative hue can round to exactly 1 in the wrap above; the remainder then turns
    // sector 6 into 0.
    const int sector = int(std::floor(h6)) % 6;
    const double f = h6 - std::floor(h6);
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (sector) {
    case 0: return {v, t, p, c.alpha};
    case 1: return {q, v, p, c.alpha};
    case 2: return {p, v, t, c.alpha};
    case 3: return {p, q, v, c.alpha};
    case 4: return {t, p, v, c.alpha};
    default: return {v, p, q, c.alpha};
    }
}

}  // namespace NSColorOperations

double KTColorComponentFromPQC(double p, double q, double t)
{
    if (6.0 * t < 1.0)
        return p + (q - p) * 6.0 * t;
    if (2.0 * t < 1.0)
        return q;
    if (3.0 * t < 2.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
