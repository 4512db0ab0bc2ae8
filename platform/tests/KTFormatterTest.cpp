// Number and date formatters on ICU, in a fixed locale and time zone.
#include "platform/KTDateFormatter.h"
#include "platform/KTNumberFormatter.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct UsLocale {
    UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsLocale() { QLocale::setDefault(QLocale::system()); }
};

TEST(KTFormatter, NumberStylesAndPatterns)
{
    UsLocale us;
    struct Case {
        KTNumberFormatter::Style style;
        QString pattern;
        double value;
        QString text;
    } cases[] = {
        {KTNumberFormatter::NoStyle, "", 3.7, "4"},
        {KTNumberFormatter::NoStyle, "", 12345, "12345"},
        {KTNumberFormatter::DecimalStyle, "", 12345.5, "12,345.5"},
        {KTNumberFormatter::PercentStyle, "", 0.25, "25%"},
        {KTNumberFormatter::CurrencyStyle, "", 3.5, "$3.50"},
        {KTNumberFormatter::ScientificStyle, "", 1500, "1.5E3"},
        {KTNumberFormatter::SpellOutStyle, "", 42, "forty-two"},
        {KTNumberFormatter::NoStyle, "0.000", 2.5, "2.500"},
    };
    for (const Case& c : cases) {
        KTNumberFormatter f;
        f.setNumberStyle(c.style);
        if (!c.pattern.isEmpty())
            f.setFormat(c.pattern);
        EXPECT_EQ(f.stringFromNumber(c.value).toStdString(), c.text.toStdString());
    }
    KTNumberFormatter lenient;
    lenient.setNumberStyle(KTNumberFormatter::DecimalStyle);
    lenient.setLenient(true);
    EXPECT_EQ(lenient.numberFromString("1,234.5").value_or(-1), 1234.5);
    EXPECT_FALSE(lenient.numberFromString("abc"));
}

TEST(KTFormatter, DateStylesAndPatterns)
{
    UsLocale us;
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));  // local time
    KTDateFormatter f;
    EXPECT_EQ(f.stringFromDate(when), "");  // no style, no pattern
    f.setDateFormat("yyyy-MM-dd HH:mm");
    EXPECT_EQ(f.stringFromDate(when), "2021-03-04 05:06");
    EXPECT_EQ(f.dateFromString("2021-03-04 05:06").value_or(QDateTime()), when.addSecs(-7));
    f.setDateStyle(KTDateFormatter::ShortStyle);
    EXPECT_EQ(f.dateFormat(), "");
    EXPECT_EQ(f.stringFromDate(when), "3/4/21");
    f.setTimeStyle(KTDateFormatter::ShortStyle);
    EXPECT_TRUE(f.stringFromDate(when).startsWith("3/4/21"));
    EXPECT_TRUE(f.stringFromDate(when).contains("5:06"));
}

}  // namespace
