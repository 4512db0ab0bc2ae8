// Whole numbers made of numbers from outside: a number that does not fit an integer is none (or
// held to the range), never converted past it.
#include "platform/KTDateFormatter.h"
#include "platform/KTWholeNumber.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

// A double cannot hold kMax: the nearest one is 2^63, one past it. kMin is -2^63 and is held
// exactly, so of these two powers the cases below accept only the negative one.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(KTWholeNumber, NumbersPastTheRangeAreNoneOrHeldToIt)
{
    // For 2.5 and -2.5, truncated drops the fraction, rounded takes the half away from zero and
    // exact gives none. The last two columns hold a number for every input, but clamped drops the
    // fraction where clampedInt rounds: 2.5 gives 2 and 3. NaN lies toward neither end and gives 0
    // in both. 3e9 fits qint64 but not int, so only clampedInt holds it back.
    const struct {
        double value;
        std::optional<qint64> truncated, rounded, exact;
        qint64 clamped;
        int clampedInt;
    } cases[] = {
        {2.5, 2, 3, std::nullopt, 2, 3},
        {-2.5, -2, -3, std::nullopt, -2, -3},
        {7, 7, 7, 7, 7, 7},
        {-9223372036854775808.0, kMin, kMin, kMin, kMin, std::numeric_limits<int>::min()},
        {9223372036854775808.0, std::nullopt, std::nullopt, std::nullopt, kMax, std::numeric_limits<int>::max()},
        {1e308, std::nullopt, std::nullopt, std::nullopt, kMax, std::numeric_limits<int>::max()},
        {-1e308, std::nullopt, std::nullopt, std::nullopt, kMin, std::numeric_limits<int>::min()},
        {kInf, std::nullopt, std::nullopt, std::nullopt, kMax, std::numeric_limits<int>::max()},
        {-kInf, std::nullopt, std::nullopt, std::nullopt, kMin, std::numeric_limits<int>::min()},
        {kNaN, std::nullopt, std::nullopt, std::nullopt, 0, 0},
        {3e9, 3000000000, 3000000000, 3000000000, 3000000000, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(KTWholeNumber::truncated(c.value), c.truncated);
        EXPECT_EQ(KTWholeNumber::rounded(c.value), c.rounded);
        EXPECT_EQ(KTWholeNumber::exact(c.value), c.exact);
        EXPECT_EQ(KTWholeNumber::clamped(c.value), c.clamped);
        EXPECT_EQ(KTWholeNumber::clampedInt(c.value), c.clampedInt);
    }
}

// A date text naming a year past the dates a date holds reads as no date.
TEST(KTWholeNumber, ADateOfAYearNoDateHoldsIsNone)
{
    // The default locale is shared by the whole process, so it is fixed here to keep the machine's
    // settings out of the result.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    KTDateFormatter f;
    f.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    // An ordinary date must read first; otherwise the refusal below could come from the format
    // rather than the year.
    EXPECT_TRUE(f.dateFromString(QStringLiteral("2016-02-02")).has_value());
    EXPECT_FALSE(f.dateFromString(QStringLiteral("99999999999999-01-01")).has_value());
    QLocale::setDefault(QLocale::system());
}

}  // namespace
