#pragma once
// Whole numbers made of numbers that come from outside (a script, a file, a stored value, a
// control's setting): a double becomes an integer only when it fits, since a conversion of a
// number that does not fit (NaN, an infinity, 1e308) is undefined behaviour. Every such
// conversion goes through these.

#include <QtGlobal>
#include <optional>

namespace KTWholeNumber {

// The whole part of a number (toward zero); none for NaN, an infinity and a number whose whole
// part lies outside the 64-bit range.
std::optional<qint64> truncated(double value);
// The nearest whole number, halves away from zero; none as for truncated().
std::optional<qint64> rounded(double value);
// The number itself when it is a whole number that fits; none for a fraction too.
std::optional<qint64> exact(double value);
// The whole part held to the 64-bit range; NaN gives `forNaN`.
qint64 clamped(double value, qint64 forNaN = 0);
// The nearest whole number held to the range of an int; NaN gives `forNaN`.
int clampedInt(double value, int forNaN = 0);

}  // namespace KTWholeNumber
