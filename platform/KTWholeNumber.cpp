/*
 * Turns doubles into integers by first making a whole double, then casting only after a range
 * check. The optional-returning functions reject what does not fit, while the clamping ones return
 * a limit instead and deal with NaN first.
 */
#include "platform/KTWholeNumber.h"

#include <cmath>
#include <limits>

namespace {

// 2^63: the first double past the largest 64-bit integer; -2^63 is the smallest one itself.
constexpr double kPast = 9223372036854775808.0;

bool fits(double whole)
{
    // The upper bound is strict because 2^63 itself would overflow the cast.
    return whole >= -kPast && whole < kPast;  // false for NaN
}

}  // namespace

namespace KTWholeNumber {

std::optional<qint64> truncated(double value)
{
    const double whole = std::trunc(value);
    return fits(whole) ? std::optional<qint64>(static_cast<qint64>(whole)) : std::nullopt;
}

std::optional<qint64> rounded(double value)
{
    const double whole = std::round(value);
    return fits(whole) ? std::optional<qint64>(static_cast<qint64>(whole)) : std::nullopt;
}

std::optional<qint64> exact(double value)
{
    // NaN fails the comparison; an infinity equals its own truncation, so truncated() has to
    // reject it.
    return std::trunc(value) == value ? truncated(value) : std::nullopt;
}

qint64 clamped(double value, qint64 forNaN)
{
    if (std::isnan(value))
        return forNaN;
    if (const std::optional<qint64> whole = truncated(value))
        return *whole;
    // Only numbers out of range get here, so the sign alone picks the limit.
    return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

int clampedInt(double value, int forNaN)
{
    if (std::isnan(value))
        return forNaN;
    const double whole = std::round(value);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

}  // namespace KTWholeNumber
