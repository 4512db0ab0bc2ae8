/*
 * Converts colours to and from six hexadecimal digits, and changes their hue or brightness. The
 * colour changes read the components as doubles, go to hue, saturation and brightness, alter one
 * value and convert back, with alpha carried along.
 */
#include "core/util/RNHex.h"

#include <cmath>

namespace RNHex {

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Hsba {
    double h = 0, s = 0, v = 0, a = 0;
};

// QColor keeps 16 bits a component. A component read back is the smallest value that rounds
// to the stored one, so 0.5 reads as 0.5 (and not as 0.500008), as it was given.
double component(int stored16)
{
    // For example 0.5 is stored as 32768, and (32768 - 0.5) / 65535 is 0.5 again. The lower bound
    // keeps a stored 0 from turning negative.
    return qMax(0.0, (double(stored16) - 0.5) / 65535.0);
}

Rgba rgba(const QColor& color)
{
    if (!color.isValid())
        return Rgba{};
    const QRgba64 c = color.toRgb().rgba64();
    return Rgba{component(c.red()), component(c.green()), component(c.blue()), color.alphaF()};
}

Hsba toHsb(const Rgba& c)
{
    const double mx = std::max({c.r, c.g, c.b});
    const double mn = std::min({c.r, c.g, c.b});
    const double d = mx - mn;
    // Black has no maximum to divide by, so its saturation is 0. Greys keep hue 0, as the step
    // below needs a difference between the components.
    Hsba out{0, mx > 0 ? d / mx : 0, mx, c.a};
    if (d > 0) {
        double h;
        if (mx == c.r)
            h = (c.g - c.b) / d;
        else if (mx == c.g)
            h = 2 + (c.b - c.r) / d;
        else
            h = 4 + (c.r - c.g) / d;
        // The hue is counted in sixths of the circle, with red at 0, green at 2 and blue at 4. Red
        // 1, green 0, blue 0.5 gives -0.5, then -0.083, which wraps to about 0.917.
        h /= 6;
        out.h = h - std::floor(h);
    }
    return out;
}

QColor fromHsb(const Hsba& c)
{
    const double h6 = (c.h - std::floor(c.h)) * 6;
    // A hue a hair below 0 can round to a full turn and make h6 exactly 6; the remainder brings it
    // back to sector 0.
    const int sector = int(std::floor(h6)) % 6;
    const double f = h6 - std::floor(h6);
    const double v = c.v, p = v * (1 - c.s), q = v * (1 - c.s * f), t = v * (1 - c.s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    auto clamp = [](double x) { return float(qBound(0.0, x, 1.0)); };
    return QColor::fromRgbF(clamp(r), clamp(g), clamp(b), clamp(c.a));
}

}  // namespace

QString hexString(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("FFFFFF");
    const Rgba c = rgba(color);
    QString out;
    for (double x : {c.r, c.g, c.b}) {
        // The factor just under 256 gives the 256 results nearly equal shares and keeps 1.0 at
        // 255. A component of 0.5 gives 127, written "7F".
        const int v = qBound(0, int(float(x) * 255.99998f), 255);
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
    }
    return out.toUpper();
}

QColor colorFromHex(const QString& text)
{
    QString s = text.toUpper();
    if (s.size() == 7 && s.startsWith(u'#'))
        s.remove(0, 1);
    if (s.size() != 6)
        return QColor(Qt::white);
    // Read as a scanner reads an unsigned hexadecimal number.
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    if (i + 1 < s.size() && s.at(i) == u'0' && s.at(i + 1) == u'X')
        i += 2;
    quint32 value = 0;
    // What was read before a stop sits in the lowest digits: "12G456" ends with 0x12, so red and
    // green are 0 and blue is 18.
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            value = value * 16 + (c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16 + (c - u'A' + 10);
        else
            break;
    }
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor colorByRotatingByAmount(const QColor& color, double amount)
{
    Hsba c = toHsb(rgba(color));
    const double h = c.h + amount;
    // Taking off the floor wraps in both directions: 0.9 moved by 0.3 gives 0.2, and 0.1 moved by
    // -0.3 gives 0.8.
    c.h = h - std::floor(h);
    return fromHsb(c);
}

QColor smartInvert(const QColor& color)
{
    Hsba c = toHsb(rgba(color));
    // Inverting twice need not restore the colour. Pure red has brightness 1 and turns black;
    // black has lost hue and saturation and turns white.
    c.v = 1.0 - c.v;
    return fromHsb(c);
}

}  // namespace RNHex
