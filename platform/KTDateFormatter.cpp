/*
 * Formats and reads dates through an ICU formatter that is opened on first use and kept until a
 * style, the pattern or the leniency changes. Every setter drops that formatter together with the
 * parsed pattern derived from it, so the next call rebuilds both from the current settings.
 * Writing and general reading go straight to ICU. The second way of reading splits ICU's own
 * pattern once into literals and fields, then walks a text along them without calling ICU's
 * parser. Patterns it can't read unambiguously are refused while they are split, and that refusal
 * is kept too.
 */
#include "platform/KTDateFormatter.h"
#include "platform/KTWholeNumber.h"

#include <unicode/udat.h>

#include <vector>

namespace {
// The latest date a date holds here: a script's Date's, 100,000,000 days either side of 1970.
constexpr qint64 kLatestMsecs = 8640000000000000;
}  // namespace

// Owns the ICU formatter and closes it on destruction. An existing Handle whose format is null
// records that opening was tried and gave nothing, which differs from no Handle at all.
struct KTDateFormatter::Handle {
    UDateFormat* format = nullptr;
    ~Handle()
    {
        if (format)
            udat_close(format);
    }
};

namespace {

UDateFormatStyle icuStyle(KTDateFormatter::Style style)
{
    switch (style) {
    case KTDateFormatter::ShortStyle: return UDAT_SHORT;
    case KTDateFormatter::MediumStyle: return UDAT_MEDIUM;
    case KTDateFormatter::LongStyle: return UDAT_LONG;
    case KTDateFormatter::FullStyle: return UDAT_FULL;
    case KTDateFormatter::NoStyle: break;
    }
    // NoStyle leaves the switch and ends here: UDAT_NONE tells ICU to leave that half, date or
    // time, out.
    return UDAT_NONE;
}

}  // namespace

// The formatter's pattern as a list of parts to read: literal text and fields.
struct KTDateFormatter::Reader {
    // The four hour kinds differ in range: Hour23 counts 0 to 23, Hour24 1 to 24, Hour12 1 to 12
    // and Hour11 0 to 11. The last two need a Period to be complete.
    enum Kind { Literal, Year, Month, MonthName, Day, Hour23, Hour24, Hour12, Hour11, Minute, Second, Period };
    struct Part {
        Kind kind;
        QString text;        // a literal
        QStringList names;   // month names (January first) or day periods (AM, PM)
    };
    std::vector<Part> parts;
    // Set only after the whole pattern was accepted. A Reader left at false stands for a refused
    // pattern, whose parts may be half filled and must not be read.
    bool usable = false;
};

KTDateFormatter::KTDateFormatter() = default;
KTDateFormatter::~KTDateFormatter() = default;

void KTDateFormatter::setDateStyle(Style style)
{
    dateStyle_ = style;
    // A pattern takes precedence over the styles in handle(), so it has to go or the new style
    // would have no effect.
    pattern_.clear();
    handle_.reset();
    reader_.reset();
}

void KTDateFormatter::setTimeStyle(Style style)
{
    timeStyle_ = style;
    pattern_.clear();
    handle_.reset();
    reader_.reset();
}

void KTDateFormatter::setDateFormat(const QString& pattern)
{
    // The styles stay stored, so setting an empty pattern brings them back into force.
    pattern_ = pattern;
    handle_.reset();
    reader_.reset();
}

QString KTDateFormatter::patternForStyles(Style dateStyle, Style timeStyle)
{
    if (dateStyle == NoStyle && timeStyle == NoStyle)
        return QString();
    const QByteArray locale = icuLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style first and the date style second, the reverse of this method's
    // parameters. The formatter opened here is a temporary one, closed on each path, as a static
    // method has no cached handle to use.
    UDateFormat* format = udat_open(icuStyle(timeStyle), icuStyle(dateStyle), locale.constData(), nullptr, -1, nullptr, 0, &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return QString();
    }
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_toPattern(format, false, buffer, 256, &status);
    udat_close(format);
    if (U_FAILURE(status) || length <= 0)
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), qMin<int32_t>(length, 256));
}

void KTDateFormatter::setLenient(bool lenient)
{
    lenient_ = lenient;
    handle_.reset();
    reader_.reset();
}

// Gives the cached formatter, opening it if needed, or null when there is nothing to format with
// or ICU failed. The pointer stays owned by handle_ and is dead after any setter call.
KTDateFormatter::Handle* KTDateFormatter::handle() const
{
    if (handle_)
        return handle_->format ? handle_.get() : nullptr;
    // Stored before anything can fail, so that a failure is remembered and later calls return null
    // at once instead of opening again.
    handle_ = std::make_unique<Handle>();
    if (pattern_.isEmpty() && dateStyle_ == NoStyle && timeStyle_ == NoStyle)
        return nullptr;
    const QByteArray locale = icuLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    if (!pattern_.isEmpty()) {
        handle_->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, -1,
                                    reinterpret_cast<const UChar*>(pattern_.utf16()), int32_t(pattern_.size()), &status);
    } else {
        handle_->format = udat_open(icuStyle(timeStyle_), icuStyle(dateStyle_), locale.constData(), nullptr, -1,
                                    nullptr, 0, &status);
    }
    if (U_FAILURE(status)) {
        if (handle_->format)
            udat_close(handle_->format);
        handle_->format = nullptr;
        return nullptr;
    }
    // ICU formatters start out lenient while lenient_ starts false, so the setting is applied on
    // every opening.
    udat_setLenient(handle_->format, lenient_);
    return handle_.get();
}

// An invalid date, or a result longer than the 256-unit buffer, gives a null string. A formatter
// without styles or pattern gives an empty string that is not null.
QString KTDateFormatter::stringFromDate(const QDateTime& date) const
{
    if (!date.isValid())
        return QString();
    Handle* h = handle();
    if (!h)
        return QStringLiteral("");
    const UDate when = UDate(date.toMSecsSinceEpoch());
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(h->format, when, buffer, 256, nullptr, &status);
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

std::optional<QDateTime> KTDateFormatter::dateFromString(const QString& text, int* consumed) const
{
    // Cleared first, so that every refusal below leaves 0 here and only a successful reading sets
    // a count.
    if (consumed)
        *consumed = 0;
    Handle* h = handle();
    if (!h || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    // Parsing starts at position 0 and ICU moves position past what it read. Text left over is no
    // error, so a caller that needs the whole text read must compare consumed with its length.
    const UDate when = udat_parse(h->format, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                  &position, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // A text may name a year no date holds ("1/1/99999999999"): that is no date.
    const std::optional<qint64> msecs = KTWholeNumber::truncated(when);
    if (!msecs || *msecs > kLatestMsecs || *msecs < -kLatestMsecs)
        return std::nullopt;
    if (consumed)
        *consumed = int(position);
    return QDateTime::fromMSecsSinceEpoch(*msecs);
}

QString KTDateFormatter::stringForObjectValue(const QVariant& value) const
{
    if (value.typeId() == QMetaType::QDateTime)
        return stringFromDate(value.toDateTime());
    // A plain date is written as the first moment of that day in local time, which is not 00:00
    // where a clock change skips midnight.
    if (value.typeId() == QMetaType::QDate)
        return stringFromDate(value.toDate().startOfDay());
    return QString();
}

QVariant KTDateFormatter::objectValueForString(const QString& text) const
{
    // The count of characters read is not asked for, so text after a readable date is ignored. An
    // unreadable text gives an invalid QVariant.
    const auto date = dateFromString(text);
    return date ? QVariant(*date) : QVariant();
}

namespace {

// Reads count names starting at index first, all or nothing: one missing, empty or overlong name
// empties the list. Callers therefore check the size before using it.
QStringList symbols(UDateFormat* format, UDateFormatSymbolType type, int first, int count)
{
    QStringList names;
    for (int i = first; i < first + count; ++i) {
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = udat_getSymbols(format, type, i, buffer, 128, &status);
        if (U_FAILURE(status) || length <= 0 || length > 128)
            return {};
        names << QString(reinterpret_cast<const QChar*>(buffer), length);
    }
    return names;
}

}  // namespace

// Splits the pattern ICU reports for the open formatter, so styles and explicit patterns take the
// same path. Each early return leaves the stored Reader unusable, and later calls then answer null
// without splitting again.
const KTDateFormatter::Reader* KTDateFormatter::reader() const
{
    if (reader_)
        return reader_->usable ? reader_.get() : nullptr;
    reader_ = std::make_unique<Reader>();
    Handle* h = handle();
    if (!h)
        return nullptr;
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_toPattern(h->format, false, buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0 || length >= 256)
        return nullptr;
    const QString pattern(reinterpret_cast<const QChar*>(buffer), length);
    std::vector<Reader::Part>& parts = reader_->parts;
    // Adds to the literal before it if there is one, so neighbouring characters become one part:
    // "d 'de' MMMM" gives Day, the literal " de " and MonthName.
    auto literal = [&parts](QChar c) {
        if (parts.empty() || parts.back().kind != Reader::Literal)
            parts.push_back({Reader::Literal, QString(), {}});
        parts.back().text.append(c);
    };
    bool year = false, month = false, day = false, hour12 = false, period = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {  // quoted text; '' is one quote
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                literal(c);
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern.at(j) != QLatin1Char('\''))
                    literal(pattern.at(j));
                else if (j + 1 < pattern.size() && pattern.at(j + 1) == QLatin1Char('\''))
                    literal(pattern.at(j++));
                else
                    break;
            }
            // Steps past the closing quote. With no closing quote, j equals the pattern's size and
            // the outer loop simply ends.
            i = j + 1;
            continue;
        }
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))) {
            literal(c);
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        i += run;
        Reader::Part part{Reader::Literal, QString(), {}};
        switch (c.unicode()) {
        case 'y':
            if (run == 2)
                return nullptr;  // two-digit years: which century is ICU's choice
            part.kind = Reader::Year;
            year = true;
            break;
        case 'M':
        case 'L':
            if (run <= 2) {
                part.kind = Reader::Month;
            } else if (run <= 4) {
                part.kind = Reader::MonthName;
                // L names a month standing alone and M one inside a date; some languages inflect
                // the two differently, so each needs its own ICU table.
                const bool alone = c == QLatin1Char('L');
                part.names = symbols(h->format,
                                     run == 3 ? (alone ? UDAT_STANDALONE_SHORT_MONTHS : UDAT_SHORT_MONTHS)
                                              : (alone ? UDAT_STANDALONE_MONTHS : UDAT_MONTHS),
                                     0, 12);
                if (part.names.size() != 12)
                    return nullptr;
            } else {
                return nullptr;
            }
            month = true;
            break;
        case 'd':
            part.kind = Reader::Day;
            day = true;
            break;
        case 'H': part.kind = Reader::Hour23; break;
        case 'k': part.kind = Reader::Hour24; break;
        case 'h': part.kind = Reader::Hour12; hour12 = true; break;
        case 'K': part.kind = Reader::Hour11; hour12 = true; break;
        case 'm': part.kind = Reader::Minute; break;
        case 's': part.kind = Reader::Second; break;
        case 'a':
            part.kind = Reader::Period;
            part.names = symbols(h->format, UDAT_AM_PMS, 0, 2);
            if (part.names.size() != 2)
                return nullptr;
            period = true;
            break;
        default:
            return nullptr;  // names of days, eras, zones, fractions ...
        }
        // Numeric fields have at most two letters here. Longer runs such as "ddd" are refused,
        // while years and month names were checked above.
        if (part.kind != Reader::Year && part.kind != Reader::MonthName && run > 2)
            return nullptr;
        // Two numbers written without text between them are cut by width: not read here.
        const bool numeric = part.kind != Reader::MonthName && part.kind != Reader::Period;
        // "yyyyMMdd" is refused at MM because the part before it is a Year; "yyyy-MM-dd" passes,
        // as a literal stands between.
        if (numeric && !parts.empty()) {
            const Reader::Kind before = parts.back().kind;
            if (before != Reader::Literal && before != Reader::MonthName && before != Reader::Period)
                return nullptr;
        }
        parts.push_back(part);
    }
    // The date must be complete, and a 12-hour field and a day period must come together: "h:mm"
    // alone can't tell morning from evening.
    if (!year || !month || !day || hour12 != period)
        return nullptr;
    reader_->usable = true;
    return reader_.get();
}

std::optional<KTDateFormatter::LocalDateTime> KTDateFormatter::readOwnForm(QStringView text) const
{
    const Reader* r = reader();
    if (!r)
        return std::nullopt;
    // -1 means not read. The time fields start at 0, so a pattern with a date only gives midnight.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, pm = -1;
    bool twelve = false;
    qsizetype at = 0;
    const qsizetype n = text.size();
    // Takes up to most ASCII digits and moves at past them, or gives -1 when there is none. The
    // largest limit used is 6, so value can't overflow.
    auto number = [&text, &at, n](int most) {
        int value = 0, digits = 0;
        while (at < n && digits < most && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9')) {
            value = value * 10 + (text.at(at).unicode() - '0');
            ++at;
            ++digits;
        }
        return digits ? value : -1;
    };
    // The longest matching name wins, so a name that begins another one doesn't cut it short.
    // Matching is case-sensitive, and at stays put when nothing matches.
    auto name = [&text, &at](const QStringList& names) {
        int found = -1;
        qsizetype longest = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QString& candidate = names.at(i);
            if (candidate.size() > longest && text.mid(at).startsWith(candidate)) {
                found = i;
                longest = candidate.size();
            }
        }
        at += longest;
        return found;
    };
    for (const Reader::Part& part : r->parts) {
        switch (part.kind) {
        case Reader::Literal:
            if (!text.mid(at).startsWith(part.text))
                return std::nullopt;
            at += part.text.size();
            break;
        case Reader::Year: year = number(6); break;
        case Reader::Month: month = number(2); break;
        case Reader::MonthName: {
            const int i = name(part.names);
            month = i < 0 ? -1 : i + 1;
            break;
        }
        case Reader::Day: day = number(2); break;
        case Reader::Hour23: hour = number(2); break;
        case Reader::Hour24:
            hour = number(2);
            // On a 1 to 24 clock, 24 is midnight and 0 is not written, so 24 becomes 0 and 0 is
            // refused.
            if (hour == 24)
                hour = 0;
            else if (hour == 0)
                hour = -1;
            break;
        case Reader::Hour12:
            hour = number(2);
            twelve = true;
            // 12 becomes 0 so that the later step only has to add 12 for PM: "12:30 AM" gives 0
            // and "12:30 PM" gives 12.
            if (hour == 12)
                hour = 0;
            else if (hour == 0)
                hour = -1;
            break;
        case Reader::Hour11:
            hour = number(2);
            twelve = true;
            if (hour > 11)
                hour = -1;
            break;
        case Reader::Minute: minute = number(2); break;
        case Reader::Second: second = number(2); break;
        case Reader::Period: pm = name(part.names); break;
        }
        // Year, month and day are tested only right after their own part, since they are still -1
        // before it. The time fields start at 0, so a negative one means a failed reading at once.
        if (year == -1 && part.kind == Reader::Year)
            return std::nullopt;
        if (month < 0 && (part.kind == Reader::Month || part.kind == Reader::MonthName))
            return std::nullopt;
        if (day < 0 && part.kind == Reader::Day)
            return std::nullopt;
        if (hour < 0 || minute < 0 || second < 0 || (part.kind == Reader::Period && pm < 0))
            return std::nullopt;
    }
    // The text must be used up to its last character; a remainder means it has another form.
    if (at != n || year < 1 || month < 1 || month > 12 || minute > 59 || second > 59)
        return std::nullopt;
    if (twelve) {
        // Catches values such as "13 PM", which the Hour12 part let through as 13.
        if (hour > 11)
            return std::nullopt;
        if (pm == 1)
            hour += 12;
    } else if (hour > 23) {
        return std::nullopt;
    }
    LocalDateTime read;
    // QDate checks the day against the month and year, so 30 February is refused here.
    read.date = QDate(year, month, day);
    if (!read.date.isValid())
        return std::nullopt;
    read.hour = hour;
    read.minute = minute;
    read.second = second;
    return read;
}
