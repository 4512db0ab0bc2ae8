/*
 * Parses typed numbers in three steps, each built on the one before: the leading decimal, its
 * whole part, then the range of coordinates. A refusal passes through all three as no value.
 */
#include "forms/inspector/FDFieldNumber.h"

#include "forms/FormControlEntry.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace FDFieldNumber {

std::optional<double> read(const QString& text)
{
    // A bare fraction or a trailing point is accepted (".5", "7."), but no exponent: "1e3" reads
    // 1.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const QString bounded = text.left(64);
    const QRegularExpressionMatch m = number.match(bounded);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> readInt(const QString& text)
{
    const std::optional<double> v = read(text);
    if (!v)
        return std::nullopt;
    const double t = std::trunc(*v);
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Limited before the cast, as converting a double outside int's range is undefined:
    // "3000000000" gives 2147483647.
    return int(t < lo ? lo : (t > hi ? hi : t));
}

std::optional<int> readCoordinate(const QString& text)
{
    const std::optional<int> v = readInt(text);
    if (!v)
        return std::nullopt;
    return std::clamp(*v, -FormControlEntry::kLargestCoordinate, FormControlEntry::kLargestCoordinate);
}

}
