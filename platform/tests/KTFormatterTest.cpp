// Number and date formatters on ICU, in a fixed locale and time zone.
#include "platform/KTDateFormatter.h"
#include "platform/KTNumberFormatter.h"

#include <QLocale>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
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
    // Read whole: a number with anything after it is no number; blanks around it are nothing.
    const struct {
        const char* text;
        std::optional<double> number;
    } whole[] = {{" 1,234.5 ", 1234.5}, {"12abc", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"-3", -3.0},
                 // What ICU reads that no value holds.
                 {"NaN", std::nullopt}, {"\xE2\x88\x9E", std::nullopt}, {"-\xE2\x88\x9E", std::nullopt}, {"1e400", std::nullopt}};
    for (const auto& w : whole)
        EXPECT_EQ(lenient.numberFromWholeString(QString::fromUtf8(w.text)), w.number) << w.text;
}

// A lenient number formatter reads a whole text with its grouping separators only where they
// part groups, in the locale's own forms, to the exact number written: "120,50" is no number in
// English (where "," groups), "31.02.2016" none in German (where "." groups), "1.234,56" is
// 1234.56 there, never a step beside it.
TEST(KTFormatter, AWholeNumberIsReadWithGroupsOnlyWhereTheyPartGroups)
{
    const QLocale saved;
    const struct {
        QLocale::Language language;
        KTNumberFormatter::Style style;
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {QLocale::English, KTNumberFormatter::DecimalStyle, "1,234.5", 1234.5},
        {QLocale::English, KTNumberFormatter::DecimalStyle, "12,345,678.9", 12345678.9},
        {QLocale::English, KTNumberFormatter::DecimalStyle, "120,50", std::nullopt},
        {QLocale::English, KTNumberFormatter::DecimalStyle, "1.234,56", std::nullopt},
        {QLocale::English, KTNumberFormatter::PercentStyle, "12 %", 0.12},
        {QLocale::English, KTNumberFormatter::CurrencyStyle, "$1,234.50", 1234.5},
        {QLocale::German, KTNumberFormatter::DecimalStyle, "1.234,56", 1234.56},
        {QLocale::German, KTNumberFormatter::DecimalStyle, "120,50", 120.5},
        {QLocale::German, KTNumberFormatter::DecimalStyle, "31.02.2016", std::nullopt},
        {QLocale::German, KTNumberFormatter::DecimalStyle, "1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLocale::setDefault(QLocale(c.language));
        KTNumberFormatter f;
        f.setNumberStyle(c.style);
        f.setLenient(true);
        EXPECT_EQ(f.numberFromWholeString(QString::fromUtf8(c.text)), c.number);
    }
    QLocale::setDefault(saved);
}

// An infinity is shown as its sign in every locale, the C locale (whose own symbol is "INF")
// too, in a pattern and a style alike.
TEST(KTFormatter, AnInfinityIsShownAsItsSignInEveryLocale)
{
    const QLocale saved;
    for (const char* name : {"C", "en_US", "de_DE", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        KTNumberFormatter pattern;
        pattern.setFormat(QStringLiteral("0.###############"));
        KTNumberFormatter decimal;
        decimal.setNumberStyle(KTNumberFormatter::DecimalStyle);
        for (const KTNumberFormatter* f : {&pattern, &decimal}) {
            EXPECT_EQ(f->stringFromNumber(std::numeric_limits<double>::infinity()), QString::fromUtf8("\u221E")) << name;
            EXPECT_EQ(f->stringFromNumber(-std::numeric_limits<double>::infinity()), QString::fromUtf8("-\u221E")) << name;
        }
    }
    QLocale::setDefault(saved);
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

// The quick reading of a formatter's own form gives what ICU's reading of the same text gives,
// in several locales, every pair of styles and some patterns, or nothing (then ICU reads it);
// the common forms are read quickly, and text in another form is not read.
TEST(KTFormatter, OwnFormReadsAsICUReads)
{
    const QLocale saved;
    const char* locales[] = {"en_US", "de_DE", "fr_FR", "ja_JP", "C"};
    const QDateTime dates[] = {QDateTime(QDate(1950, 1, 1), QTime(8, 30, 15)), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
                               QDateTime(QDate(2024, 5, 9), QTime(0, 0, 1)), QDateTime(QDate(2031, 9, 17), QTime(12, 5, 0)),
                               QDateTime(QDate(1987, 7, 4), QTime(12, 0, 0))};
    int quick = 0;
    for (const char* name : locales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::vector<std::unique_ptr<KTDateFormatter>> formatters;
        for (int d = 0; d <= 4; ++d)
            for (int t = 0; t <= 4; ++t) {
                auto f = std::make_unique<KTDateFormatter>();
                f->setDateStyle(KTDateFormatter::Style(d));
                f->setTimeStyle(KTDateFormatter::Style(t));
                formatters.push_back(std::move(f));
            }
        for (const char* pattern : {"yyyy-MM-dd HH:mm", "d.M.y H:mm:ss", "MMMM d, y 'at' h:mm a", "LLL d y", "dd/MM/yy", "yyyyMMdd"}) {
            auto f = std::make_unique<KTDateFormatter>();
            f->setDateFormat(QString::fromLatin1(pattern));
            formatters.push_back(std::move(f));
        }
        for (const auto& f : formatters) {
            f->setLenient(true);
            for (const QDateTime& date : dates) {
                const QString text = f->stringFromDate(date);
                const auto read = f->readOwnForm(text);
                if (!read)
                    continue;
                ++quick;
                const std::optional<QDateTime> icu = f->dateFromString(text);
                ASSERT_TRUE(icu.has_value()) << name << " " << text.toStdString();
                const QDateTime local = icu->toLocalTime();
                EXPECT_EQ(read->date, local.date()) << name << " " << text.toStdString();
                EXPECT_EQ(QTime(read->hour, read->minute, read->second), local.time()) << name << " " << text.toStdString();
            }
        }
    }
    QLocale::setDefault(saved);
    EXPECT_GT(quick, 100);

    UsLocale us;
    KTDateFormatter medium;
    medium.setDateStyle(KTDateFormatter::MediumStyle);
    medium.setTimeStyle(KTDateFormatter::MediumStyle);
    const QString text = medium.stringFromDate(dates[0]);
    ASSERT_TRUE(medium.readOwnForm(text).has_value()) << text.toStdString();
    for (const QString& other : {QString("1950-01-01 08:30:15"), text + " ", text.toLower(), QString("Jan 32, 1950, 8:30:15\u202FAM"),
                                 QString("Jan 1, 1950, 13:30:15\u202FPM"), QString(), QString("Jan")})
        EXPECT_FALSE(medium.readOwnForm(other).has_value()) << other.toStdString();
    KTDateFormatter twoDigits;
    twoDigits.setDateFormat("M/d/yy");  // the century is ICU's choice: left to ICU
    EXPECT_FALSE(twoDigits.readOwnForm(twoDigits.stringFromDate(dates[0])).has_value());
}
