#pragma once
// Colours of the script colour themes, kept as calibrated RGB components in double precision
// (a theme stores them as text with six decimals, which QColor's 16-bit channels would not
// give back), and the colour arithmetic of the theme pane: HSL lightness and saturation, the
// lightness mirror, HSL to RGB, and hue rotation.

#include <QColor>

struct KTCalibratedColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static KTCalibratedColor fromQColor(const QColor& color);
    QColor toQColor() const;
    bool operator==(const KTCalibratedColor&) const = default;
};

namespace NSColorOperations {

// (max + min) / 2 of red, green and blue.
double hsl_lightness(const KTCalibratedColor& c);
// 0 for greys; (max − min) / (max + min) up to lightness 0.5, (max − min) / (2 − max − min) above.
double hsl_saturation(const KTCalibratedColor& c);
// The hue in 0..1 (that of HSB and HSL alike); 0 for greys.
double hueComponent(const KTCalibratedColor& c);
// Same hue, HSL saturation and alpha; lightness mirrored (1 − L).
KTCalibratedColor invertedColor(const KTCalibratedColor& c);
// h, s, l, a in 0..1.
KTCalibratedColor colorWithCalibratedHue(double h, double s, double l, double a);
// Hue turned by amount (fractions of a turn, wrapped into 0..1) in HSB; saturation,
// brightness and alpha kept.
KTCalibratedColor colorByRotatingByAmount(const KTCalibratedColor& c, double amount);

}  // namespace NSColorOperations

// One RGB component of an HSL colour from its p, q and position t.
double KTColorComponentFromPQC(double p, double q, double t);
