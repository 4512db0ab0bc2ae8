#include "exchange/DVCSVImportJob.h"
#include "core/data/KTTableName.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "exchange/DVCSVParser.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTNumberFormatter.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

constexpr qint64 kChunk = 256 * 1024;

QString sqliteError(DBDatabase& db) { return QString::fromUtf8(sqlite3_errmsg(db.handle())); }

// Appends the UTF-8 form of a text (most values are ASCII: copied as they are).
void appendUtf8(QStringView text, QByteArray* out)
{
    const qsizetype n = text.size();
    const qsizetype at = out->size();
    out->resize(at + n);
    char* to = out->data() + at;
    const char16_t* from = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (from[i] >= 0x80) {
            out->resize(at);
            out->append(text.toUtf8());
            return;
        }
        to[i] = char(from[i]);
    }
}

bool isPlainDecimal(QStringView text)
{
    // A number as the C locale writes it: an optional minus, digits (no leading zero before
    // another), an optional point with digits, an optional exponent of one or two digits. Short
    // enough that no double overflows or underflows.
    const qsizetype n = text.size();
    if (n > 300)
        return false;
    auto digits = [&text, n](qsizetype from) {
        qsizetype i = from;
        while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            ++i;
        return i - from;
    };
    qsizetype i = n > 0 && text.at(0) == QLatin1Char('-') ? 1 : 0;
    const qsizetype whole = digits(i);
    if (whole == 0 || (whole > 1 && text.at(i) == QLatin1Char('0')))
        return false;
    i += whole;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        const qsizetype fraction = digits(i + 1);
        if (fraction == 0)
            return false;
        i += 1 + fraction;
    }
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        if (i > 30)
            return false;
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        const qsizetype exponent = digits(i);
        if (exponent == 0 || exponent > 2)
            return false;
        i += exponent;
    }
    return i == n;
}

// A number a double cannot hold ("NaN", "inf", "∞", "1e400"), stored as every writer stores one:
// an infinity as SQLite's own, NaN as no value (the empty text); never as a text. None for any
// other text (of which the text trimmed).
std::optional<QString> numberNoValueHolds(const QString& trimmed)
{
    bool plain = false;
    const double read = trimmed.toDouble(&plain);
    if (plain && std::isfinite(read))
        return std::nullopt;
    if (plain || std::isinf(read)) {
        const QString stored = KTDatabase::storedNumberText(read);
        return stored.isNull() ? QStringLiteral("") : stored;
    }
    QStringView sign = trimmed;
    const bool negative = sign.startsWith(QLatin1Char('-'));
    if (negative || sign.startsWith(QLatin1Char('+')))
        sign = sign.mid(1);
    if (sign == QStringLiteral("\u221E") || sign.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
        return KTDatabase::storedNumberText(negative ? -HUGE_VAL : HUGE_VAL);
    return std::nullopt;
}

// A number as the program writes it (the C locale's), of a text trimmed.
std::optional<double> ownNumber(const QString& trimmed)
{
    bool ok = false;
    const double read = trimmed.toDouble(&ok);
    return ok && std::isfinite(read) ? std::optional<double>(read) : std::nullopt;
}

// A number as the person's locale writes it, of a text trimmed: as the column's formatter shows
// numbers ("1.234,5" in German, "1,234.5" in English), else as the locale writes a plain number.
std::optional<double> localeNumber(const QString& trimmed, const KTFormatter* shown)
{
    if (const auto* numbers = dynamic_cast<const KTNumberFormatter*>(shown))
        if (const std::optional<double> read = numbers->numberFromWholeString(trimmed))
            return read;
    bool ok = false;
    const double read = QLocale().toDouble(trimmed, &ok);
    return ok && std::isfinite(read) ? std::optional<double>(read) : std::nullopt;
}

// Whether a text is whole ASCII digits, with a minus before them or not: every reading takes it
// as the same number.
bool isPlainInteger(QStringView text)
{
    qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == text.size() || text.size() > 15)
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

// The number of n ASCII digits at a place of a text; -1 when one of them is no digit.
int digitsAt(QStringView text, qsizetype at, int n)
{
    int value = 0;
    for (int k = 0; k < n; ++k) {
        const char16_t c = text.at(at + k).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The zone's offset from UTC that holds through a whole local day, found once per day and
// thread; none when the zone changes its offset around that day (then the day's times are
// placed the long way, which settles times that fall into a gap or twice).
constexpr int kChanging = std::numeric_limits<int>::min();

int steadyOffsetOfDay(const QTimeZone& zone, qint64 julianDay)
{
    thread_local QHash<qint64, int> offsets;
    const auto known = offsets.constFind(julianDay);
    if (known != offsets.constEnd())
        return *known;
    if (offsets.size() >= 1 << 16)
        offsets.clear();
    // From a day before the local day's start in UTC to a day after its end: wider than any
    // zone's offset, so every time of the day maps into it.
    const qint64 dayStart = (julianDay - QDate(1970, 1, 1).toJulianDay()) * 86400;
    const QDateTime from = QDateTime::fromSecsSinceEpoch(dayStart - 86400, Qt::UTC);
    const QDateTime to = QDateTime::fromSecsSinceEpoch(dayStart + 2 * 86400, Qt::UTC);
    int offset = kChanging;
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData next = zone.nextTransition(from);
        if (!next.atUtc.isValid() || next.atUtc > to)
            offset = zone.offsetFromUtc(from);
    } else if (!zone.hasDaylightTime() && zone.offsetFromUtc(from) == zone.offsetFromUtc(to)) {
        offset = zone.offsetFromUtc(from);
    }
    offsets.insert(julianDay, offset);
    return offset;
}

// The stored form (seconds since 2001) of a local date and time on a day whose offset holds
// through the whole day; false on a day the zone changes its offset.
bool localSeconds(const QDate& date, int hour, int minute, int second, const QTimeZone& zone, qint64* seconds)
{
    const int offset = steadyOffsetOfDay(zone, date.toJulianDay());
    if (offset == kChanging)
        return false;
    constexpr qint64 kReferenceSinceEpoch = 978307200;  // 2001-01-01 00:00 UTC
    const qint64 local = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + hour * 3600 + minute * 60 + second;
    *seconds = local - offset - kReferenceSinceEpoch;
    return true;
}

bool localIsoSeconds(QStringView text, const QTimeZone& zone, qint64* seconds)
{
    // "yyyy-MM-dd" (the day's start), "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss", a space or
    // a T between; anything else (a zone, a fraction, an hour 24) is read the long way.
    const qsizetype n = text.size();
    if (n != 10 && n != 16 && n != 19)
        return false;
    if (text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    if (n > 10
        && ((text.at(10) != QLatin1Char(' ') && text.at(10) != QLatin1Char('T')) || text.at(13) != QLatin1Char(':')
            || (n == 19 && text.at(16) != QLatin1Char(':'))))
        return false;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = n > 10 ? digitsAt(text, 11, 2) : 0;
    const int minute = n > 10 ? digitsAt(text, 14, 2) : 0;
    const int second = n == 19 ? digitsAt(text, 17, 2) : 0;
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const QDate date(year, month, day);
    return date.isValid() && localSeconds(date, hour, minute, second, zone, seconds);
}

// Digits (after a sign) followed by "-": text Qt's ISO and "yyyy-MM-dd" readings may take.
bool beginsLikeIso(QStringView text)
{
    qsizetype i = !text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) ? 1 : 0;
    const qsizetype digits = i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    return i > digits && i < text.size() && text.at(i) == QLatin1Char('-');
}

}  // namespace

std::unique_ptr<KTFormatter> DVCSVImportJob::formatterForColumn(const QString& type)
{
    // As the import's table design shows the column: numbers in the decimal style, dates in
    // the user's styles.
    KTDict field{{QStringLiteral("Type"), type}};
    if (type == QLatin1String("Number"))
        field.set(QStringLiteral("Format"), QStringLiteral("Decimal"));
    return KTFieldFormatting::formatterForField(field);
}

DVCSVImportJob::Kind DVCSVImportJob::kindOfType(const QString& type)
{
    if (type == QLatin1String("Number"))
        return Kind::Number;
    if (type == QLatin1String("Date"))
        return Kind::Date;
    if (type == QLatin1String("Yes/No"))
        return Kind::YesNo;
    return Kind::Text;
}

QString DVCSVImportJob::storedForm(const QString& text, const QString& type, const KTFormatter* shown)
{
    return storedForm(text, kindOfType(type), shown);
}

QString DVCSVImportJob::storedForm(const QString& text, Kind kind, const KTFormatter* shown, NumberForm form)
{
    if (text.isEmpty() || kind == Kind::Text)
        return text;
    if (kind == Kind::YesNo)
        return KTDatabase::yesNoFromBool(KTDatabase::truthText(text));
    if (kind == Kind::Number) {
        // A number as the program writes it (its own export) is stored as written.
        if (form != NumberForm::Locale && isPlainDecimal(text))
            return text;
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return QStringLiteral("");  // blanks alone: no value, as an empty field
        if (const std::optional<QString> unheld = numberNoValueHolds(trimmed))
            return *unheld;
        if (form != NumberForm::Locale && ownNumber(trimmed))
            return text;
        // Every other number is read as a Number cell reads typed text, in the person's locale
        // ("120,50" there where a comma parts the decimals, "1,234.5" as the column shows it);
        // a text that is no number ("12 EUR", "7abc", "0x10") is none: the caller leaves the
        // value empty and says so.
        if (form == NumberForm::Own)
            return QString();
        const std::optional<double> number = localeNumber(trimmed, shown);
        return number ? KTDatabase::decimalText(*number) : QString();
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("");  // blanks alone: no value, as an empty field
    // A plain number is the stored form itself (seconds since 2001): the program's own export.
    if (isPlainDecimal(trimmed))
        return trimmed;
    // The system's zone as Qt reads it once per thread: a date made or converted in local
    // time has the C library read the time-zone file again, for every value.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    // ISO date (the day's start) or date and time without a zone, the common forms: placed in
    // the system's zone.
    qint64 seconds = 0;
    if (zone.isValid() && localIsoSeconds(trimmed, zone, &seconds))
        return QString::number(seconds);
    // The form the column shows its dates in (an export of shown values), read without ICU's
    // parser when it is exactly that form. Text that begins like an ISO date is left to the
    // readings below, which come first.
    if (const auto* dates = dynamic_cast<const KTDateFormatter*>(shown); dates && zone.isValid() && !beginsLikeIso(trimmed)) {
        const std::optional<KTDateFormatter::LocalDateTime> read = dates->readOwnForm(trimmed);
        if (read && localSeconds(read->date, read->hour, read->minute, read->second, zone, &seconds))
            return QString::number(seconds);
    }
    if (zone.isValid() && trimmed.size() >= 16 && trimmed.at(4) == QLatin1Char('-') && trimmed.at(7) == QLatin1Char('-')
        && (trimmed.at(10) == QLatin1Char(' ') || trimmed.at(10) == QLatin1Char('T'))) {
        const QStringView time = QStringView(trimmed).mid(11);
        if (!time.contains(QLatin1Char('Z')) && !time.contains(QLatin1Char('+')) && !time.contains(QLatin1Char('-'))) {
            const QDate day = QDate::fromString(QStringView(trimmed).left(10), Qt::ISODate);
            const QTime at = QTime::fromString(time, Qt::ISODate);
            const QDateTime placed = day.isValid() && at.isValid() ? QDateTime(day, at, zone) : QDateTime();
            if (placed.isValid())
                return KTDatabase::stringFromDate(placed);
        }
    }
    QDateTime date = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            date = day.startOfDay(Qt::UTC);
    }
    if (!date.isValid())
        date = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Every other form is read as a date typed into the column's cells is: the form the
    // column shows (an export of shown values), the person's own date forms, day.month.year.
    if (!date.isValid())
        date = KTFieldFormatting::dateFromTextShownBy(trimmed, shown);
    if (!date.isValid())
        return QString();  // no date: the caller leaves the value empty and says so
    if (date.timeSpec() == Qt::LocalTime) {
        if (zone.isValid()) {
            const QDateTime placed(date.date(), date.time(), zone);
            if (placed.isValid())
                date = placed;
        }
    }
    return KTDatabase::stringFromDate(date);
}

void DVCSVImportJob::Rows::clear()
{
    bytes.resize(0);
    lengths.clear();
    records.clear();
    unread.clear();
    padded.clear();
    cut.clear();
}

std::optional<DVCSVImportJob::NumberForm> DVCSVImportJob::formFor(const NumberReadings& readings)
{
    if (readings.differing == 0)
        return NumberForm::Either;
    if (readings.own != readings.locale)
        return readings.own > readings.locale ? NumberForm::Own : NumberForm::Locale;
    return std::nullopt;
}

DVCSVImportJob::Converter::Converter(const Request& request)
{
    const qsizetype positions =
        std::min({request.columnNames.size(), request.columnTypes.size(), request.columnEnabled.size()});
    positions_ = positions;
    const QLocale locale;
    plainReadsAlike_ = locale.decimalPoint() == QLatin1String(".") && locale.groupSeparator() != QLatin1String(".");
    // (A separator of more than one character is never met in a number shape.)
    groupSeparator_ = locale.groupSeparator().size() == 1 ? locale.groupSeparator().at(0) : QChar();
    decimalPoint_ = locale.decimalPoint().size() == 1 ? locale.decimalPoint().at(0) : QChar();
    for (int i = 0; i < positions; ++i) {
        if (!request.columnEnabled.at(i))
            continue;
        used_.append(i);
        kinds_.push_back(kindOfType(request.columnTypes.at(i)));
        forms_.push_back(request.numberForms.value(i, NumberForm::Either));
        shown_.push_back(std::shared_ptr<KTFormatter>(formatterForColumn(request.columnTypes.at(i))));
    }
}

bool DVCSVImportJob::Converter::add(const QStringList& record, qint64 number, Rows* rows, bool lostFields) const
{
    const qsizetype bytesBefore = rows->bytes.size();
    const size_t lengthsBefore = rows->lengths.size();
    bool any = false;
    for (size_t k = 0; k < kinds_.size(); ++k) {
        const int position = used_.at(qsizetype(k));
        const QString& text = position < record.size() ? record.at(position) : QString();
        const qsizetype at = rows->bytes.size();
        bool unread = false;
        if (kinds_[k] == Kind::Text || text.isEmpty()) {
            appendUtf8(text, &rows->bytes);
        } else {
            const QString stored = storedForm(text, kinds_[k], shown_[k].get(), forms_[k]);
            // A date or number that cannot be read is left empty (no text the views would show
            // as another date or as 0), and its row is told. (NaN is no value, not unread.)
            unread = stored.isNull() && (kinds_[k] == Kind::Date || kinds_[k] == Kind::Number);
            appendUtf8(stored, &rows->bytes);
        }
        const qsizetype length = rows->bytes.size() - at;
        any = any || length > 0 || unread;
        if (unread)
            rows->unread.push_back({number, int(k)});
        // An empty number, date or Yes/No is no value (NULL), not an empty text.
        rows->lengths.push_back(length == 0 && kinds_[k] != Kind::Text ? -1 : qint32(length));
    }
    if (!any) {
        rows->bytes.resize(bytesBefore);
        rows->lengths.resize(lengthsBefore);
        return false;
    }
    rows->records.push_back(number);
    if (record.size() < positions_)
        rows->padded.push_back(number);
    if (lostFields)
        rows->cut.push_back(number);
    return true;
}

bool DVCSVImportJob::Converter::mayReadTwoWays() const
{
    const QString point = QStringLiteral(".");
    for (size_t k = 0; k < kinds_.size(); ++k) {
        if (kinds_[k] != Kind::Number)
            continue;
        if (QLocale().groupSeparator() == point)
            return true;
        if (const auto* numbers = dynamic_cast<const KTNumberFormatter*>(shown_[k].get()); numbers && numbers->groupingSeparator() == point)
            return true;
    }
    return false;
}

namespace {
// The shape of a short number text, as a code: its digits as one sign (a zero that begins a run
// of digits as another), each of ".,+-eE" as a sign of its own, three bits a character; none (0)
// for a text of other characters or of more than 21.
quint64 numberShape(QStringView text)
{
    if (text.isEmpty() || text.size() > 21)
        return 0;
    quint64 shape = 0;
    bool inDigits = false;
    for (const QChar c : text) {
        quint64 sign = 0;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            sign = !inDigits && u == u'0' ? 2 : 1;
            inDigits = true;
        } else {
            inDigits = false;
            switch (u) {
            case u'.': sign = 3; break;
            case u',': sign = 4; break;
            case u'+': sign = 5; break;
            case u'-': sign = 6; break;
            case u'e':
            case u'E': sign = 7; break;
            default: return 0;
            }
        }
        shape = shape << 3 | sign;
    }
    return shape;
}
}  // namespace

std::optional<double> DVCSVImportJob::Converter::surveyedLocaleNumber(const QString& trimmed, size_t column) const
{
    // The locale reads a number text by its shape alone ("d.ddd" in German is one whole number,
    // "dd.dd" none), as the text with its grouping taken out and its decimal separator made a
    // point: the locale's reading is asked once per shape and column, and taken again for the
    // shape where it gave just that.
    const quint64 shape = numberShape(trimmed);
    QHash<quint64, qint8>& known = shapes_[column];
    const auto canonical = [this, &trimmed]() -> std::optional<double> {
        char plain[32];
        int n = 0;
        for (const QChar c : trimmed) {
            if (n >= 31)
                return std::nullopt;
            if (c == groupSeparator_)
                continue;
            if (c == decimalPoint_)
                plain[n++] = '.';
            else if (c != QLatin1Char('+') || n > 0)
                plain[n++] = char(c.unicode());
        }
        double value = 0;
        const auto [end, error] = std::from_chars(plain, plain + n, value);
        return error == std::errc() && end == plain + n && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    if (shape != 0) {
        const auto found = known.constFind(shape);
        if (found != known.constEnd() && *found >= 0)
            return *found ? canonical() : std::nullopt;
    }
    const std::optional<double> read = localeNumber(trimmed, shown_[column].get());
    if (shape != 0 && known.size() < 1024 && !known.contains(shape)) {
        const std::optional<double> same = read ? canonical() : std::nullopt;
        known.insert(shape, read && same && *same == *read ? qint8(1) : !read ? qint8(0) : qint8(-1));
    }
    return read;
}

void DVCSVImportJob::Converter::survey(const QStringList& record, std::vector<NumberReadings>* readings) const
{
    readings->resize(kinds_.size());
    if (shapes_.size() != kinds_.size())
        shapes_.resize(kinds_.size());
    for (size_t k = 0; k < kinds_.size(); ++k) {
        if (kinds_[k] != Kind::Number)
            continue;
        const int position = used_.at(qsizetype(k));
        if (position >= record.size())
            continue;
        const QString trimmed = record.at(position).trimmed();
        if (trimmed.isEmpty())
            continue;
        // Kelto's reading (its number is wanted only where the locale's reads one too); a number
        // no value holds ("NaN", "inf", "1e400") is no value either way.
        const bool plainDecimal = isPlainDecimal(trimmed);
        std::optional<double> own;
        bool ownReads = plainDecimal;
        if (!plainDecimal) {
            bool plain = false;
            const double c = trimmed.toDouble(&plain);
            if (!(plain && std::isfinite(c)) && numberNoValueHolds(trimmed))
                continue;
            ownReads = plain;
            if (plain)
                own = c;
        }
        NumberReadings& r = (*readings)[k];
        ++r.values;
        // The same number either way: whole digits, or a plain decimal where the locale too
        // parts decimals by a point and groups digits otherwise.
        if (isPlainInteger(trimmed) || (plainReadsAlike_ && plainDecimal)) {
            ++r.own;
            ++r.locale;
            continue;
        }
        const std::optional<double> local = surveyedLocaleNumber(trimmed, k);
        r.own += ownReads ? 1 : 0;
        r.locale += local ? 1 : 0;
        r.localeOnly += local && !ownReads ? 1 : 0;
        if (!ownReads || !local)
            continue;
        if (!own)
            own = trimmed.toDouble();
        if (*own != *local && r.differing++ == 0) {
            r.example = trimmed;
            r.ownValue = *own;
            r.localeValue = *local;
        }
    }
}

DVCSVImportJob::DVCSVImportJob(DBDatabase& db, const Request& request)
    : db_(db)
    , request_(request)
{
}

DVCSVImportJob::~DVCSVImportJob()
{
    if (begun_)
        finish(QStringLiteral("The import was not finished."));
    sqlite3_finalize(insert_);
    sqlite3_finalize(batchInsert_);
}

void DVCSVImportJob::undo()
{
    sqlite3_finalize(insert_);
    sqlite3_finalize(batchInsert_);
    insert_ = batchInsert_ = nullptr;
    pending_.clear();
    const DBDatabase::OwnWrites own(&db_);
    if (nested_) {
        db_.executeQuery(QStringLiteral("ROLLBACK TO kelto_import"));
        db_.executeQuery(QStringLiteral("RELEASE kelto_import"));
    } else {
        db_.rollback();
    }
    begun_ = false;
    rows_ = 0;
    unread_.clear();
    unreadSlot_.clear();
    unreadCounts_ = {};
    padded_ = {};
    cut_ = {};
}

void DVCSVImportJob::Told::add(qint64 record)
{
    if (count++ < kToldRows)
        rows.append(QString::number(record));
}

QString DVCSVImportJob::unreadNote() const
{
    // The rows of the file (the first after the header is row 1) as they came: all of them, or
    // the first ones and how many more.
    auto rowsOf = [](const Told& told) {
        const QString word = told.count == 1 ? QStringLiteral("row") : QStringLiteral("rows");
        if (told.count > told.rows.size())
            return QStringLiteral("%1 %2 and %3 more").arg(word, told.rows.join(QStringLiteral(", "))).arg(told.count - told.rows.size());
        return word + QLatin1Char(' ') + QLocale(QLocale::English).createSeparatedList(told.rows);
    };
    // For each kind, every column whose values it could not read, with their rows.
    auto sentence = [this, &rowsOf](Kind kind, qint64 count, const QString& one, const QString& many, const QString& how) {
        if (count == 0)
            return QString();
        QStringList parts;
        for (const UnreadColumn& u : unread_)
            if (u.kind == kind)
                parts.append(QStringLiteral("\u201C%1\u201D in %2").arg(u.column, rowsOf(u.told)));
        const QString note = count == 1 ? QStringLiteral("1 %1 could not be read and was left empty: %2.").arg(one, parts.join(QStringLiteral("; ")))
                                        : QStringLiteral("%1 %2 could not be read and were left empty: %3.")
                                              .arg(QString::number(count), many, parts.join(QStringLiteral("; ")));
        return note + QLatin1Char(' ') + how;
    };
    auto records = [&rowsOf](const Told& told, const QString& one, const QString& many) {
        if (told.count == 0)
            return QString();
        return (told.count == 1 ? one : many.arg(told.count)) + QStringLiteral(": ") + rowsOf(told) + QLatin1Char('.');
    };
    const QStringList notes = {
        sentence(Kind::Date, unreadCounts_.dates, QStringLiteral("date"), QStringLiteral("dates"),
                 QStringLiteral("A date is read in the forms typed into a Date cell: %1, 2008-12-31 or 31.12.2008.")
                     .arg(QLocale().toString(QDate(2008, 12, 31), KTFieldFormatting::shortDateFormat()))),
        sentence(Kind::Number, unreadCounts_.numbers, QStringLiteral("number"), QStringLiteral("numbers"),
                 QStringLiteral("A number is read as typed into a Number cell (%1) or as Kelto writes it (1234.5).")
                     .arg(QLocale().toString(1234.5, 'f', 1))),
        records(padded_, QStringLiteral("1 row had fewer fields than the file has columns and was filled with empty values"),
                QStringLiteral("%1 rows had fewer fields than the file has columns and were filled with empty values")),
        records(cut_, QStringLiteral("1 row had more fields than the file has columns, and those past the last column were left out"),
                QStringLiteral("%1 rows had more fields than the file has columns, and those past the last column were left out")),
    };
    QStringList said;
    for (const QString& note : notes)
        if (!note.isEmpty())
            said.append(note);
    return said.join(QLatin1Char('\n'));
}

bool DVCSVImportJob::begin()
{
    error_.clear();
    if (!db_.isOpen()) {
        error_ = QStringLiteral("The database is not open.");
        return false;
    }
    if (!KTTableName::isSuitable(request_.table)) {
        error_ = QStringLiteral("The table name may hold only letters, digits, spaces, underscores and hyphens.");
        return false;
    }
    const int positions = int(request_.columnNames.size());
    if (request_.columnEnabled.size() != positions || request_.columnTypes.size() != positions) {
        error_ = QStringLiteral("The column lists do not match.");
        return false;
    }
    QStringList quotedNames;
    used_.clear();
    for (int i = 0; i < positions; ++i) {
        if (!request_.columnEnabled.at(i))
            continue;
        if (!DBDatabase::followsNameRule(request_.columnNames.at(i))) {
            error_ = QStringLiteral("The column name “%1” is not allowed.").arg(request_.columnNames.at(i));
            return false;
        }
        used_.append(i);
        quotedNames.append(DBDatabase::quoteIdentifier(request_.columnNames.at(i)));
    }
    converter_ = std::make_unique<Converter>(request_);
    pending_.clear();

    // The table and its rows are one transaction (a savepoint when the caller's own transaction
    // is open already). It stays open while the rows are stored a slice at a time, and holds
    // nothing but the import's own work: meanwhile a script's writes wait, and anyone else's
    // are refused rather than taken back with a cancelled import.
    nested_ = db_.inTransaction() && !db_.holdsTransaction();
    const bool opened = nested_ ? (db_.executeQuery(QStringLiteral("SAVEPOINT kelto_import")), db_.lastSucceeded())
                                : db_.beginLongTransaction();
    if (!opened) {
        error_ = db_.lastFailureText();
        return false;
    }
    begun_ = true;
    const DBDatabase::OwnWrites own(&db_);
    db_.executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(DBDatabase::quoteIdentifier(request_.table), request_.columnsSql));
    if (!db_.lastSucceeded()) {
        error_ = db_.lastFailureText();
        undo();
        return false;
    }
    // One statement stores a row, another a batch of rows: most of the cost of a statement
    // (its cursor, the key's sequence) is paid once per batch.
    const int columns = int(used_.size());
    batchRows_ = columns ? qBound(1, sqlite3_limit(db_.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1) / columns, kBatchRows) : 1;
    if (columns) {
        const QString row = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                 .arg(DBDatabase::quoteIdentifier(request_.table), quotedNames.join(QStringLiteral(", ")));
        const QByteArray one = (head + row).toUtf8();
        const QByteArray many = (head + QStringList(batchRows_, row).join(QStringLiteral(", "))).toUtf8();
        if (sqlite3_prepare_v2(db_.handle(), one.constData(), int(one.size()), &insert_, nullptr) != SQLITE_OK
            || (batchRows_ > 1
                && sqlite3_prepare_v2(db_.handle(), many.constData(), int(many.size()), &batchInsert_, nullptr) != SQLITE_OK)) {
            error_ = sqliteError(db_);
            undo();
            return false;
        }
    }
    return true;
}

bool DVCSVImportJob::insert(const QStringList& record, bool lostFields)
{
    if (!begun_)
        return false;
    if (!converter_->add(record, ++records_, &pending_, lostFields) || pending_.count() < batchRows_)
        return true;
    const bool stored = store(pending_);
    pending_.clear();
    return stored;
}

void DVCSVImportJob::bind(sqlite3_stmt* statement, const Rows& rows, int first, int count,
                          const std::vector<qsizetype>& starts) const
{
    const size_t columns = used_.size();
    for (int r = 0; r < count; ++r)
        for (size_t k = 0; k < columns; ++k) {
            const size_t value = size_t(first + r) * columns + k;
            const int parameter = int(size_t(r) * columns + k + 1);
            const qint32 length = rows.lengths[value];
            if (length < 0)
                sqlite3_bind_null(statement, parameter);
            else
                sqlite3_bind_text(statement, parameter, rows.bytes.constData() + starts[value], length, SQLITE_STATIC);
        }
}

bool DVCSVImportJob::store(const Rows& rows)
{
    if (!begun_)
        return false;
    // A failure of anyone's statement between two slices (a read meeting an I/O error) may have
    // made SQLite take the import's transaction back: the rows after it are not stored outside it.
    if (!nested_ && !db_.holdsLongTransaction()) {
        error_ = QStringLiteral("The rows could not be stored: the database took the import back after a failure (an "
                                "error of the disk, a full disk or too little memory).");
        return false;
    }
    const size_t columns = used_.size();
    const int count = rows.count();
    if (count == 0)
        return true;
    if (rows.lengths.size() != size_t(count) * columns) {
        error_ = QStringLiteral("The rows do not match the columns.");
        return false;
    }
    std::vector<qsizetype> starts(rows.lengths.size());
    qsizetype at = 0;
    for (size_t v = 0; v < starts.size(); ++v) {
        starts[v] = at;
        at += qMax<qint32>(rows.lengths[v], 0);
    }
    sqlite3* handle = db_.handle();
    int r = 0;
    // Whole batches by the one statement of many rows; the rest, and a batch that failed (to
    // find the record that fails), a row at a time.
    while (batchInsert_ && count - r >= batchRows_) {
        bind(batchInsert_, rows, r, batchRows_, starts);
        const int rc = sqlite3_step(batchInsert_);
        sqlite3_reset(batchInsert_);
        if (rc != SQLITE_DONE) {
            if (sqlite3_get_autocommit(handle)) {  // the failure ended the transaction
                error_ = QStringLiteral("Record %1 could not be stored: %2").arg(rows.records[size_t(r)]).arg(sqliteError(db_));
                return false;
            }
            break;
        }
        r += batchRows_;
        rows_ += batchRows_;
    }
    for (; r < count; ++r) {
        bind(insert_, rows, r, 1, starts);
        const int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        if (rc != SQLITE_DONE) {
            error_ = QStringLiteral("Record %1 could not be stored: %2").arg(rows.records[size_t(r)]).arg(sqliteError(db_));
            return false;
        }
        ++rows_;
    }
    for (const auto& [record, column] : rows.unread) {
        if (column < 0 || column >= used_.size())
            continue;
        if (unreadSlot_.size() != size_t(used_.size()))
            unreadSlot_.assign(size_t(used_.size()), -1);
        int& slot = unreadSlot_[size_t(column)];
        const Kind kind = kindOfType(request_.columnTypes.value(used_.value(column)));
        if (slot < 0) {
            slot = int(unread_.size());
            unread_.append({kind, request_.columnNames.value(used_.value(column)), {}});
        }
        unread_[slot].told.add(record);
        ++(kind == Kind::Date ? unreadCounts_.dates : unreadCounts_.numbers);
    }
    for (const qint64 record : rows.padded)
        padded_.add(record);
    for (const qint64 record : rows.cut)
        cut_.add(record);
    return true;
}

DVCSVImportJob::Result DVCSVImportJob::finish(const QString& failure, bool cancelled)
{
    Result result;
    result.cancelled = cancelled;
    if (!begun_) {
        result.error = !failure.isEmpty() ? failure : !error_.isEmpty() ? error_ : QStringLiteral("The import did not begin.");
        return result;
    }
    if (cancelled || !failure.isEmpty()) {
        result.error = cancelled ? QStringLiteral("The import was cancelled.") : failure;
        undo();
        return result;
    }
    if (!store(pending_)) {
        result.error = error_;
        undo();
        return result;
    }
    pending_.clear();
    sqlite3_finalize(insert_);
    sqlite3_finalize(batchInsert_);
    insert_ = batchInsert_ = nullptr;
    bool committed = false;
    {
        const DBDatabase::OwnWrites own(&db_);
        committed = nested_ ? (db_.executeQuery(QStringLiteral("RELEASE kelto_import")), db_.lastSucceeded()) : db_.commit();
    }
    if (!committed) {
        result.error = db_.lastFailureText();
        undo();
        return result;
    }
    begun_ = false;
    result.ok = true;
    result.rows = rows_;
    result.unreadDates = unreadCounts_.dates;
    result.unreadNumbers = unreadCounts_.numbers;
    result.paddedRecords = padded_.count;
    result.cutRecords = cut_.count;
    result.unreadNote = unreadNote();
    return result;
}

DVCSVImportJob::Result DVCSVImportJob::run(DBDatabase& db, QIODevice& source, const Request& request,
                                           const Progress& progress, const std::atomic_bool* cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    DVCSVImportJob job(db, request);
    if (!job.begin())
        return job.finish();

    QString failure;
    bool stoppedByCancel = false;
    DVCSVParser::Limits limits;
    limits.maxFields = qMax(int(request.columnNames.size()), 1);  // fields past the columns are dropped
    limits.maxFieldLength = request.maxFieldLength;
    DVCSVParser parser(request.delimiter, limits);
    parser.setHandler([&](const QStringList& record) {
        if (parser.recordCount() == 1)
            return true;  // the header named the columns
        if ((parser.recordCount() & 1023) == 0 && cancelled()) {
            stoppedByCancel = true;
            return false;
        }
        if (!job.insert(record, parser.recordLostFields())) {
            failure = job.error();
            return false;
        }
        return true;
    });

    DVCSVParser::Decoder decoder;
    const qint64 total = source.isSequential() ? 0 : source.size();
    qint64 done = 0;
    bool going = true;
    while (going) {
        if (cancelled()) {
            stoppedByCancel = true;
            break;
        }
        const QByteArray bytes = source.read(kChunk);
        if (bytes.isEmpty()) {
            going = parser.finish();
            break;
        }
        done += bytes.size();
        going = parser.feed(decoder.decode(bytes));
        if (progress)
            progress(done, total);
    }
    if (failure.isEmpty() && parser.failed())
        failure = parser.error();
    return job.finish(failure, stoppedByCancel);
}

QStringList DVCSVImportJob::readFirstRecord(QIODevice& source, QChar delimiter, qint64 maxBytes)
{
    const QList<QStringList> records = readRecords(source, delimiter, 1, maxBytes);
    if (records.isEmpty() || records.first().isEmpty())
        return {QString()};
    return records.first();
}

QList<QStringList> DVCSVImportJob::readRecords(QIODevice& source, QChar delimiter, int count, qint64 maxBytes,
                                               QString* error)
{
    QList<QStringList> records;
    DVCSVParser::Limits limits;
    limits.maxFieldLength = maxBytes;
    DVCSVParser parser(delimiter, limits);
    parser.setHandler([&](const QStringList& record) {
        records.append(record);
        return records.size() < count;
    });
    DVCSVParser::Decoder decoder;
    qint64 read = 0;
    bool going = count > 0;
    bool ended = false;
    while (going && read < maxBytes) {
        const QByteArray bytes = source.read(qMin(kChunk, maxBytes - read));
        if (bytes.isEmpty()) {
            ended = true;
            break;
        }
        read += bytes.size();
        going = parser.feed(decoder.decode(bytes));
    }
    // Only the text's end ends its last record: one cut by maxBytes is not handed on.
    if (going && (ended || source.atEnd()))
        parser.finish();
    if (error)
        *error = parser.error();
    return records;
}
