/*
 * Converts between stored field values and the text people see and type, following a field's
 * design. The constructor reads the type and text attributes and builds a formatter for Number and
 * Date fields; attributedText() then chooses a display form by type. The way back starts at
 * valueFromTypedText(), which tries the field's own formatter and then falls back on ISO and
 * locale forms. The static readers take a formatter from the caller instead, so text shown without
 * a field object can be read by the same rules.
 */
#include "core/data/KTFieldFormatting.h"

#include "core/data/KTDatabase.h"
#include "core/util/RNAdditions.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTList.h"
#include "platform/KTNumberFormatter.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// These names are compared exactly, case included, with the "Type" entry of a field's design. A
// type that matches none of them and is no media type is shown as plain text without attributes.
const QString tPrimaryKey = QStringLiteral("Primary Key");
const QString tText = QStringLiteral("Text");
const QString tNumber = QStringLiteral("Number");
const QString tDate = QStringLiteral("Date");
const QString tYesNo = QStringLiteral("Yes/No");
const QString tList = QStringLiteral("List");
const QString tOptions = QStringLiteral("Options");

bool isMedia(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video")
           || type == QLatin1String("Attachment");
}

// A boolean counts as a number here, so a Number field shows true as 1 and false as 0.
bool isNumber(const QVariant& v)
{
    return KTDatabase::isNumberValue(v) || v.typeId() == QMetaType::Bool;
}

bool isDisplayText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString || value.userType() == qMetaTypeId<KTAttributedString>();
}

KTAttributedString empty()
{
    return KTAttributedString(QStringLiteral(""));
}

}  // namespace

KTFieldFormatting::KTFieldFormatting(const KTDatabase& database, const QString& table, const QString& column)
    : KTFieldFormatting(database.fieldDesign(table, column))
{
}

// formatter_ stays null for every type except Number and Date, which is why its users test it
// before calling it.
KTFieldFormatting::KTFieldFormatting(const KTDict& field)
    : field_(field)
    , type_(field.string(QStringLiteral("Type")))
    , attributes_(field.dict(QStringLiteral("Text Attributes")))
    , formatter_(formatterForField(field).release())
{
}

// Gives a null string for anything that is neither plain nor attributed text; callers check
// isDisplayText() first when they need to tell that from empty text.
QString KTFieldFormatting::displayCharacters(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<KTAttributedString>())
        return value.value<KTAttributedString>().string();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Booleans are handled before the general conversion because Qt would write them as "true" and
// "false" rather than "1" and "0". Floating-point values go through the database's own decimal
// text, and a value Qt cannot convert to a string gives a null one.
QString KTFieldFormatting::plainText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return KTDatabase::decimalText(v.toDouble());
    if (v.canConvert<QString>())
        return v.toString();
    return QString();
}

// Returns null for types that need no formatter. An unset or unknown "Format" is not an error: the
// first gets a full-precision pattern, the second is itself taken as the pattern.
std::unique_ptr<KTFormatter> KTFieldFormatting::formatterForField(const KTDict& field)
{
    const QString type = field.string(QStringLiteral("Type"));
    if (type == tNumber) {
        auto formatter = std::make_unique<KTNumberFormatter>();
        const QString format = field.string(QStringLiteral("Format"));
        // A field nobody chose a format for shows its whole value (without grouping), never a
        // rounded one: 0.1 must not read as 0. "None" chosen on purpose keeps whole numbers.
        if (format.isEmpty()) {
            formatter->setFormat(QStringLiteral("0.###############"));
            formatter->setLenient(true);
            return formatter;
        }
        // A format that is not one of these names, such as "0.00", misses the lookup and is used
        // as a number pattern below.
        static const QHash<QString, KTNumberFormatter::Style> styles{
            {QStringLiteral("None"), KTNumberFormatter::NoStyle},
            {QStringLiteral("Decimal"), KTNumberFormatter::DecimalStyle},
            {QStringLiteral("Currency"), KTNumberFormatter::CurrencyStyle},
            {QStringLiteral("Percent"), KTNumberFormatter::PercentStyle},
            {QStringLiteral("Scientific"), KTNumberFormatter::ScientificStyle},
            {QStringLiteral("Spell Out"), KTNumberFormatter::SpellOutStyle},
        };
        const auto style = styles.constFind(format);
        if (style != styles.constEnd())
            formatter->setNumberStyle(style.value());
        else
            formatter->setFormat(format);
        formatter->setLenient(true);
        return formatter;
    }
    if (type == tDate) {
        auto formatter = std::make_unique<KTDateFormatter>();
        const RNAdditions::StyleChoice date = RNAdditions::dateStyleForString(field.string(QStringLiteral("Date Format")));
        const RNAdditions::StyleChoice time = RNAdditions::timeStyleForString(field.string(QStringLiteral("Time Format")));
        // A pattern and a style are two ways to describe the date, and the pattern wins. Only
        // without one are the date and time styles set on the formatter separately.
        if (!date.pattern.isEmpty()) {
            // A time style would replace the pattern with the styles' own (and with no date
            // style, show nothing of the date): the pattern stays, followed by the time part.
            QString pattern = date.pattern;
            // With the pattern "yyyy-MM-dd" and a time style above zero, the result is that
            // pattern, a space and the locale's time pattern; otherwise the pattern stands alone.
            if (time.style && *time.style > 0) {
                const QString timePart = KTDateFormatter::patternForStyles(
                    KTDateFormatter::NoStyle, static_cast<KTDateFormatter::Style>(*time.style));
                if (!timePart.isEmpty())
                    pattern += QLatin1Char(' ') + timePart;
            }
            formatter->setDateFormat(pattern);
        } else {
            if (date.style)
                formatter->setDateStyle(static_cast<KTDateFormatter::Style>(*date.style));
            if (time.style)
                formatter->setTimeStyle(static_cast<KTDateFormatter::Style>(*time.style));
        }
        formatter->setLenient(true);
        return formatter;
    }
    return nullptr;
}

// Each branch accepts the value kinds its type can show and gives empty text for the rest where a
// conversion would be meaningless. The field's text attributes are applied to text, numbers,
// dates, yes/no, lists and options, but not to primary keys, media placeholders or unknown types.
KTAttributedString KTFieldFormatting::attributedText(const QVariant& value) const
{
    // Null is caught before the type is looked at, so a null in a Yes/No field shows as nothing
    // and not as the field's "No Value".
    if (!value.isValid() || value.isNull())
        return empty();
    auto withAttributes = [this](const QString& text) { return KTAttributedString(text, attributes_); };
    const QString& type = type_;
    if (type == tPrimaryKey)
        return KTAttributedString(isDisplayText(value) ? displayCharacters(value) : QStringLiteral(""));
    if (type == tText)
        return isDisplayText(value) ? withAttributes(displayCharacters(value)) : empty();
    if (type == tNumber) {
        double number = 0;
        // Numbers may arrive as text as well as numeric variants; both become a double first so
        // that the formatter treats them alike.
        if (isDisplayText(value))
            number = KTDatabase::storedNumber(displayCharacters(value));
        else if (isNumber(value))
            number = value.toDouble();
        else
            return empty();
        const QString text = formatter_ ? formatter_->stringForObjectValue(number) : QString();
        return text.isEmpty() ? empty() : withAttributes(text);
    }
    if (type == tDate) {
        QDateTime date;
        if (isDisplayText(value))
            date = KTDatabase::dateFromString(displayCharacters(value));
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            date = value.toDate().startOfDay();
        else
            return empty();
        const QString text = formatter_ ? formatter_->stringForObjectValue(date) : QString();
        return text.isEmpty() ? empty() : withAttributes(text);
    }
    // The words come from the field's design; a design without the matching entry shows empty
    // text.
    if (type == tYesNo)
        return withAttributes(field_.string(KTDatabase::truthValue(value) ? QStringLiteral("Yes Value")
                                                                          : QStringLiteral("No Value")));
    if (type == tList) {
        // A value that is neither a list nor text leaves this empty and so shows as empty text. A
        // single text counts as one item, without being split; textForStored() splits stored lists
        // before they get here.
        QStringList items;
        if (value.typeId() == QMetaType::QStringList)
            items = value.toStringList();
        else if (value.userType() == qMetaTypeId<KTList>())
            items = value.value<KTList>().toStringList();
        else if (isDisplayText(value))
            items = QStringList{displayCharacters(value)};
        // A field without a separator of its own shows its items as they are stored, one
        // comma and a space between them, rather than run together.
        const QString separator = field_.string(QStringLiteral("List Separator"));
        return withAttributes(items.join(separator.isEmpty() ? QStringLiteral(", ") : separator));
    }
    if (type == tOptions)
        return withAttributes(isDisplayText(value) ? displayCharacters(value) : plainText(value));
    // Media contents are never shown as text: an "Image" field gives the placeholder "<image>",
    // whatever the value holds.
    if (isMedia(type))
        return KTAttributedString(QStringLiteral("<%1>").arg(type.toLower()));
    return KTAttributedString(isDisplayText(value) ? displayCharacters(value) : plainText(value));
}

// An empty stored text shows as nothing for every type. Without that early return, a Yes/No field
// would show one of its two labels for it and a Number field would format a number.
QString KTFieldFormatting::textForStored(const QString& stored) const
{
    if (stored.isEmpty())
        return QStringLiteral("");
    if (type_ == tList)
        return text(KTDatabase::arrayFromList(stored));
    return text(stored);
}

// Each form must match the whole text, so the order only decides how many attempts are made:
// "2024-03-05 14:30" fails the two forms with seconds and matches the third. A day alone becomes
// the start of that day, and anything else gives an invalid date.
QDateTime KTFieldFormatting::dateFromISOText(const QString& typed)
{
    for (const char* form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime date = QDateTime::fromString(typed, QLatin1String(form));
        if (date.isValid())
            return date;
    }
    const QDate day = QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.startOfDay() : QDateTime();
}

namespace {

// The date a formatter reads from the whole of a text (a strict or lenient reading of a part of
// it would take another date).
QDateTime wholeDate(const KTDateFormatter& formatter, const QString& typed)
{
    // The count of characters read is compared with the full length. If a day-only formatter reads
    // "5/1/1990" out of "5/1/1990 10:00", it has consumed 8 of 14 characters and the result is
    // refused, so the time is not silently dropped.
    int consumed = 0;
    const std::optional<QDateTime> date = formatter.dateFromString(typed, &consumed);
    return date && date->isValid() && consumed == typed.size() ? *date : QDateTime();
}

}  // namespace

QString KTFieldFormatting::shortDateFormat()
{
    QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // "M/d/yy" becomes "M/d/yyyy". The test is needed because "yyyy" contains "yy" twice, and
    // replacing there would produce eight letters.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date;
}

// Tries forms from the least ambiguous to the loosest and returns the first that fits, so the
// order decides what an ambiguous text means. ISO comes first as it reads the same in every
// locale, and an invalid date means that nothing fitted.
QDateTime KTFieldFormatting::dateFromLocaleText(const QString& text)
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return QDateTime();
    if (const QDateTime iso = dateFromISOText(typed); iso.isValid())
        return iso;
    const QLocale locale;
    // The short form with the whole year, alone or with the short time.
    const QString shortForm = shortDateFormat();
    // The whole-year forms must precede the locale's own short form below, which may have a
    // two-digit year that does not carry the century.
    if (const QDateTime withTime = locale.toDateTime(typed, shortForm + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
        withTime.isValid())
        return withTime;
    if (const QDate day = locale.toDate(typed, shortForm); day.isValid())
        return day.startOfDay();
    for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (const QDateTime date = locale.toDateTime(typed, format); date.isValid())
            return date;
        if (const QDate day = locale.toDate(typed, format); day.isValid())
            return day.startOfDay();
    }
    // Day, month and year parted by dots: the form people write wherever a date has dots.
    if (const QDate day = QDate::fromString(typed, QStringLiteral("d.M.yyyy")); day.isValid())
        return day.startOfDay();
    // The written forms of the locale's date styles ("May 1, 1990", "Tuesday, May 1, 1990"),
    // read strictly: a lenient reading would roll "13/45/1990" into some other date.
    for (const auto style : {KTDateFormatter::ShortStyle, KTDateFormatter::MediumStyle, KTDateFormatter::LongStyle,
                             KTDateFormatter::FullStyle}) {
        // A fresh formatter for each style keeps one style's settings out of the next attempt.
        KTDateFormatter formatter;
        formatter.setDateStyle(style);
        if (const QDateTime date = wholeDate(formatter, typed); date.isValid())
            return date;
    }
    return QDateTime();
}

// The field's own form goes before the locale's: with the pattern "dd/MM/yyyy", "03/04/2024" is 3
// April even where the locale puts the month first. ISO text is still taken ahead of both.
QDateTime KTFieldFormatting::dateFromText(const QString& text) const
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return QDateTime();
    if (const QDateTime iso = dateFromISOText(typed); iso.isValid())
        return iso;
    // The field's own form, and its date part without the time.
    if (const auto* dates = dynamic_cast<const KTDateFormatter*>(formatter_.get())) {
        if (const QDateTime date = wholeDate(*dates, typed); date.isValid())
            return date;
        const RNAdditions::StyleChoice shown = RNAdditions::dateStyleForString(field_.string(QStringLiteral("Date Format")));
        // When the field also shows a time, its full form does not match a day typed alone. This
        // second formatter has the same date pattern or style but no time part, so the day is read
        // in the field's own order.
        KTDateFormatter dayOnly;
        if (!shown.pattern.isEmpty())
            dayOnly.setDateFormat(shown.pattern);
        else if (shown.style && *shown.style > 0)
            dayOnly.setDateStyle(static_cast<KTDateFormatter::Style>(*shown.style));
        if (const QDateTime date = wholeDate(dayOnly, typed); date.isValid())
            return date;
    }
    return dateFromLocaleText(typed);
}

// Works like dateFromText() for a caller that has only the formatter that produced the text. A
// null formatter or one for numbers fails the cast and leaves ISO and locale forms; there is no
// separate attempt without the time part.
QDateTime KTFieldFormatting::dateFromTextShownBy(const QString& text, const KTFormatter* shown)
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return QDateTime();
    if (const QDateTime iso = dateFromISOText(typed); iso.isValid())
        return iso;
    if (const auto* dates = dynamic_cast<const KTDateFormatter*>(shown))
        if (const QDateTime date = wholeDate(*dates, typed); date.isValid())
            return date;
    return dateFromLocaleText(typed);
}

std::optional<double> KTFieldFormatting::numberFromText(const QString& text) const
{
    return numberFromTextShownBy(text, formatter_.get());
}

// The formatter that showed the number reads it first, so text that was displayed can be typed
// back in the same form. Empty or unreadable text gives no value, not zero.
std::optional<double> KTFieldFormatting::numberFromTextShownBy(const QString& text, const KTFormatter* shown)
{
    const QString typed = text.trimmed();
    if (const auto* numbers = dynamic_cast<const KTNumberFormatter*>(shown))
        if (const std::optional<double> read = numbers->numberFromWholeString(typed))
            return read;
    // A plain number is read in any format (a spelled-out field takes "12" too). Qt reads "nan"
    // and "inf" as numbers: only a finite one is taken.
    bool ok = false;
    double value = QLocale().toDouble(typed, &ok);
    // The plain C form is tried only after the locale has refused the text. In a French locale
    // "1,5" is read by the first call, while "1.5" fails there and is read here.
    if (!ok)
        value = QLocale::c().toDouble(typed, &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// There are three outcomes to tell apart: no value means the text was refused, an invalid QVariant
// means the field is to be emptied, and any other QVariant is the value to store. Types other than
// Number and Date take the text exactly as typed, spaces included.
std::optional<QVariant> KTFieldFormatting::valueFromTypedText(const QString& text) const
{
    if (type_ != tNumber && type_ != tDate)
        return QVariant(text);
    // Blank text clears a number or date. It must be caught before the readers, which would report
    // it as unreadable.
    if (text.trimmed().isEmpty())
        return QVariant();
    if (type_ == tNumber) {
        const std::optional<double> number = numberFromText(text);
        return number ? std::optional<QVariant>(*number) : std::nullopt;
    }
    const QDateTime date = dateFromText(text);
    return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
}

// Gives the sentence to show when typed text is refused; types that accept any text give a null
// string.
QString KTFieldFormatting::whatFieldTakes(const QString& name) const
{
    if (type_ == tNumber)
        return QStringLiteral("\u201C%1\u201D takes a number.").arg(name);
    if (type_ != tDate)
        return QString();
    // The sample date goes through the field's own formatting, so the hint shows the form
    // expected. A day of 31 cannot be mistaken for a month, which makes the order of day and month
    // plain.
    const QString shown = text(QDateTime(QDate(2008, 12, 31), QTime(0, 0)));
    // Both texts are passed to one arg() call so that a field name containing "%2" is left as it
    // is and not replaced by the date.
    return shown.isEmpty() ? QStringLiteral("\u201C%1\u201D takes a date.").arg(name)
                           : QStringLiteral("\u201C%1\u201D takes a date, such as %2.").arg(name, shown);
}
