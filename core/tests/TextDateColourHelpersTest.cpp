/*
 * Checks small text, date-style, colour and window helpers by comparing their results with worked
 * values. The style-name helpers are run against a recording formatter, which shows which setters
 * were called, and then against the application's own formatter. Several tests share the standard
 * settings object and one replaces the screen rectangle, so each removes the values it set or
 * lifts its override before it ends. Defaults registered by the date and time test are not removed
 * there, and its later steps rely on them.
 */
#include "core/util/DVWindowHelpers.h"
#include "core/util/RNAdditions.h"
#include "core/util/RNColor.h"
#include "core/util/RNHex.h"
#include "core/util/RNL.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace RNHex;

namespace {

// Records what the style operations set.
struct FakeFormatter {
    // The order matters: the tests compare these values as integers with the digits accepted as
    // style names, so "4" must mean FullStyle.
    enum Style { NoStyle, ShortStyle, MediumStyle, LongStyle, FullStyle };
    Style date = NoStyle, time = NoStyle;
    QString pattern;
    Style dateStyle() const { return date; }
    // Clearing the pattern makes call order visible: a helper that set a pattern first and a style
    // afterwards would lose the pattern and fail the test.
    void setDateStyle(Style s) { date = s; pattern.clear(); }
    Style timeStyle() const { return time; }
    void setTimeStyle(Style s) { time = s; }
    void setDateFormat(const QString& p) { pattern = p; }
};

// Hue is a fraction of a full turn, from 0 up to 1; Qt gives -1 for greys, so pass a colour with
// some saturation.
double hueOf(const QColor& c)
{
    return c.toHsv().hueF();
}

}  // namespace

TEST(TextDateColourHelpers, LocalisedTextFallsBackToKey)
{
    EXPECT_EQ(RNL("An Error Occurred"), "An Error Occurred");
    EXPECT_EQ(RNL(QString()), QString());
}

TEST(TextDateColourHelpers, HexColours)
{
    EXPECT_EQ(hexString(QColor::fromRgbF(1, 0, 0)), "FF0000");
    // Half of 255 is 127.5 and the fraction is dropped, giving 127 or 7F; rounding up would give
    // 80.
    EXPECT_EQ(hexString(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "7F7F7F");
    EXPECT_EQ(hexString(QColor(18, 52, 86)), "123456");
    EXPECT_EQ(hexString(QColor(255, 255, 254)), "FFFFFE");
    EXPECT_EQ(hexString(QColor(0, 1, 171)), "0001AB");
    // An invalid colour is written as white.
    EXPECT_EQ(hexString(QColor()), "FFFFFF");

    struct Case {
        const char* text;
        QColor color;
    };
    // After an optional "#" on a seven-character text, six characters must remain, otherwise the
    // result is white. Digits are read up to the first bad one: "12G456" yields 0x12, which lands
    // in blue alone. A leading "0x" counts towards the six characters but adds nothing to the
    // value.
    const Case cases[] = {
        {"#00ff80", QColor(0, 255, 128)}, {"00FF80", QColor(0, 255, 128)},
        {"#1234", Qt::white},             {"#12345", Qt::black},  // keeps its "#", reads no digit
        {"", Qt::white},                  {"1234567", Qt::white},
        {"12G456", QColor(0, 0, 0x12)},   {"0x12ab", QColor(0, 0x12, 0xab)},
        {"abcdef", QColor(0xab, 0xcd, 0xef)},
    };
    for (const Case& c : cases) {
        const QColor got = colorFromHex(c.text);
        EXPECT_EQ(got.rgba(), c.color.rgba()) << c.text << " gave " << qPrintable(got.name());
        EXPECT_EQ(got.alphaF(), 1.0f);
    }
    for (const char* hex : {"000000", "FFFFFF", "7F7F7F", "0A1B2C", "FEDCBA"})
        EXPECT_EQ(hexString(colorFromHex(hex)), hex);
}

TEST(TextDateColourHelpers, HueRotationAndInvert)
{
    const QColor cyan = QColor::fromHsvF(0.5f, 1.0f, 1.0f, 0.5f);
    // The hue wraps: 0.5 + 0.75 = 1.25, which becomes 0.25. Alpha and saturation must survive the
    // turn.
    const QColor turned = colorByRotatingByAmount(cyan, 0.75);
    EXPECT_NEAR(hueOf(turned), 0.25, 1e-3);
    EXPECT_NEAR(turned.alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(turned.toHsv().saturationF(), 1.0, 1e-3);
    EXPECT_NEAR(hueOf(colorByRotatingByAmount(cyan, -0.25)), 0.25, 1e-3);
    EXPECT_NEAR(hueOf(colorByRotatingByAmount(cyan, 2.0)), 0.5, 1e-3);

    const QColor dim = QColor::fromHsvF(0.6f, 0.5f, 0.2f);
    const QColor inverted = smartInvert(dim).toHsv();
    // Inverting mirrors the brightness alone, 1 - 0.2 = 0.8, while hue and saturation stay.
    EXPECT_NEAR(inverted.valueF(), 0.8, 1e-3);
    EXPECT_NEAR(inverted.hueF(), 0.6, 1e-3);
    EXPECT_NEAR(inverted.saturationF(), 0.5, 1e-3);
    EXPECT_EQ(smartInvert(Qt::black).rgb(), QColor(Qt::white).rgb());
    // An invalid colour has no hue to turn and comes back as fully transparent black.
    EXPECT_EQ(colorByRotatingByAmount(QColor(), 0.3).rgba(), qRgba(0, 0, 0, 0));
}

TEST(TextDateColourHelpers, ColoursInSettings)
{
    KTSettings& settings = KTSettings::standard();
    RNColor::setColor(QColor(Qt::red), "TestColour");
    EXPECT_EQ(RNColor::colorForKey("TestColour"), QColor(Qt::red));
    EXPECT_EQ(settings.value("TestColour").typeId(), QMetaType::QByteArray);
    EXPECT_FALSE(RNColor::colorForKey("NoSuchColour").isValid());
    // A stored value of the wrong kind must read as an invalid colour, just like a missing key.
    settings.setValue("TestColour", "not a colour");
    EXPECT_FALSE(RNColor::colorForKey("TestColour").isValid());
    settings.remove("TestColour");
}

TEST(TextDateColourHelpers, DateAndTimeStyleNames)
{
    KTSettings& settings = KTSettings::standard();
    // Style 2 is medium, which is why "" and "Default" expect 2 in both tables below.
    settings.registerDefaults({{"DVUIDateFormat", 2}, {"DVUITimeFormat", 2}});

    struct Case {
        const char* name;
        int style;            // -1: unchanged
        const char* pattern;  // dates only
    };
    // Names match in either case and a single digit selects a style; other text becomes the
    // pattern, so "04" is a pattern although "4" is a style.
    const Case dateCases[] = {
        {"full", 4, ""},  {"Full", 4, ""},   {"4", 4, ""},     {"NONE", 0, ""},
        {"short", 1, ""}, {"3", 3, ""},      {"", 2, ""},      {"Default", 2, ""},
        {"dEfAuLt", 2, ""}, {"yyyy-MM-dd", -1, "yyyy-MM-dd"}, {"04", -1, "04"},
    };
    for (const Case& c : dateCases) {
        FakeFormatter f;
        // Starting from LongStyle, 3, lets an untouched style be recognised: a case marked -1
        // expects 3.
        f.date = FakeFormatter::LongStyle;
        RNAdditions::setDateStyleString(f, c.name);
        EXPECT_EQ(int(f.date), c.style < 0 ? 3 : c.style) << c.name;
        EXPECT_EQ(f.pattern, c.pattern) << c.name;
    }
    const Case timeCases[] = {{"Full", 4, ""}, {"0", 0, ""}, {"medium", 2, ""}, {"", 2, ""}, {"HH:mm", -1, ""}};
    for (const Case& c : timeCases) {
        FakeFormatter f;
        f.time = FakeFormatter::LongStyle;
        RNAdditions::setTimeStyleString(f, c.name);
        EXPECT_EQ(int(f.time), c.style < 0 ? 3 : c.style) << c.name;
    }

    // The user's setting may hold a pattern or a name; one that says "Default" refers to itself
    // and changes nothing (rather than looking itself up for ever).
    settings.setValue("DVUIDateFormat", "dd.MM.yy");
    FakeFormatter f;
    RNAdditions::setDateStyleString(f, "Default");
    EXPECT_EQ(f.pattern, "dd.MM.yy");
    for (const char* self : {"Default", "default", ""}) {
        settings.setValue("DVUIDateFormat", self);
        settings.setValue("DVUITimeFormat", self);
        FakeFormatter g;
        // ShortStyle differs from the registered medium, so falling back to the default instead of
        // leaving the formatter alone would show.
        g.date = g.time = FakeFormatter::ShortStyle;
        RNAdditions::setDateStyleString(g, "Default");
        RNAdditions::setTimeStyleString(g, "");
        EXPECT_EQ(g.date, FakeFormatter::ShortStyle);
        EXPECT_EQ(g.time, FakeFormatter::ShortStyle);
        EXPECT_TRUE(g.pattern.isEmpty());
    }
    // With the user's values gone the registered defaults apply again, so the empty time style
    // below gives medium.
    settings.remove("DVUIDateFormat");
    settings.remove("DVUITimeFormat");

    // The application's own date formatter takes the same names.
    KTDateFormatter formatter;
    RNAdditions::setDateStyleString(formatter, "full");
    RNAdditions::setTimeStyleString(formatter, "");
    EXPECT_EQ(formatter.dateStyle(), KTDateFormatter::FullStyle);
    EXPECT_EQ(formatter.timeStyle(), KTDateFormatter::MediumStyle);
    RNAdditions::setDateStyleString(formatter, "yyyy-MM-dd");
    // The time style is still medium, so just the ten characters of the date are compared.
    EXPECT_EQ(formatter.stringFromDate(QDateTime(QDate(2024, 3, 9), QTime(12, 0))).left(10), "2024-03-09");
}

TEST(TextDateColourHelpers, CentreWindowAndWebsite)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    QWidget window;
    window.resize(400, 300);
    DVCenterWindow(&window, false);
    // Half the space left over on each axis: (1440 - 400) / 2 = 520 and (900 - 300) / 2 = 300.
    EXPECT_EQ(window.pos(), QPoint(520, 300));
    DVCenterWindowOnScreen(&window, false, 99);  // no such screen: stays
    EXPECT_EQ(window.pos(), QPoint(520, 300));
    KTEnvironment::setScreenRectOverride(nullptr);

    EXPECT_FALSE(DVWebsiteURL().endsWith('/'));
    KTSettings::standard().setValue("DVWebsiteURL", "https://example.org/kelto/");
    // The trailing slash of the setting is dropped, so callers can append a path that begins with
    // one without doubling it.
    EXPECT_EQ(DVWebsiteURL() + "/fbug/ktsubmit.php", "https://example.org/kelto/fbug/ktsubmit.php");
    KTSettings::standard().remove("DVWebsiteURL");
}
