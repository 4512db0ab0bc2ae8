#include "exchange/DVCSVImportJob.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "exchange/DVCSVParser.h"

#include <QDateTime>
#include <QTimeZone>
#include <QIODevice>
#include <QLocale>
#include <sqlite3.h>

namespace {

constexpr qint64 kChunk = 256 * 1024;

QString sqliteError(DBDatabase& db) { return QString::fromUtf8(sqlite3_errmsg(db.handle())); }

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

QString DVCSVImportJob::storedForm(const QString& text, const QString& type, const KTFormatter* shown)
{
    if (text.isEmpty())
        return text;
    if (type == QLatin1String("Yes/No"))
        return KTDatabase::yesNoFromBool(KTDatabase::truthValue(text));
    if (type == QLatin1String("Number")) {
        bool plain = false;
        text.trimmed().toDouble(&plain);
        if (plain || !shown)
            return text;
        const QVariant number = shown->objectValueForString(text.trimmed());
        return number.isValid() ? KTDatabase::decimalText(number.toDouble()) : text;
    }
    if (type == QLatin1String("Date")) {
        const QString trimmed = text.trimmed();
        // The system's zone as Qt reads it once per thread: a date made or converted in local
        // time has the C library read the time-zone file again, for every value.
        thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
        if (zone.isValid() && trimmed.size() >= 16 && trimmed.at(4) == QLatin1Char('-') && trimmed.at(7) == QLatin1Char('-')
            && (trimmed.at(10) == QLatin1Char(' ') || trimmed.at(10) == QLatin1Char('T'))) {
            // ISO date and time without a zone, the common form: placed in the system's zone.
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
        if (!date.isValid() && shown)  // as the table shows dates (an export of shown values)
            date = shown->objectValueForString(trimmed).toDateTime();
        if (!date.isValid()) {  // the short date (and time) of the user's locale
            const QLocale locale = QLocale::system();
            date = locale.toDateTime(trimmed, QLocale::ShortFormat);
            if (!date.isValid()) {
                const QDate day = locale.toDate(trimmed, QLocale::ShortFormat);
                if (day.isValid())
                    date = day.startOfDay(Qt::UTC);
            }
        }
        if (!date.isValid())
            return text;
        if (date.timeSpec() == Qt::LocalTime) {
            if (zone.isValid()) {
                const QDateTime placed(date.date(), date.time(), zone);
                if (placed.isValid())
                    date = placed;
            }
        }
        return KTDatabase::stringFromDate(date);
    }
    return text;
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
}

void DVCSVImportJob::undo()
{
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (nested_) {
        db_.executeQuery(QStringLiteral("ROLLBACK TO kelto_import"));
        db_.executeQuery(QStringLiteral("RELEASE kelto_import"));
    } else {
        db_.rollback();
    }
    begun_ = false;
    rows_ = 0;
}

bool DVCSVImportJob::begin()
{
    error_.clear();
    if (!db_.isOpen()) {
        error_ = QStringLiteral("The database is not open.");
        return false;
    }
    if (!DBDatabase::isValidIdentifier(request_.table)) {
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
        if (!DBDatabase::isValidIdentifier(request_.columnNames.at(i))) {
            error_ = QStringLiteral("The column name “%1” is not allowed.").arg(request_.columnNames.at(i));
            return false;
        }
        used_.append(i);
        quotedNames.append(DBDatabase::quoteIdentifier(request_.columnNames.at(i)));
    }
    values_ = QList<QString>(used_.size());
    shown_.clear();
    for (const int position : used_)
        shown_.push_back(std::shared_ptr<KTFormatter>(formatterForColumn(request_.columnTypes.at(position))));

    // The table and its rows are one transaction (a savepoint when one is open already).
    nested_ = db_.inTransaction();
    const bool opened = nested_ ? (db_.executeQuery(QStringLiteral("SAVEPOINT kelto_import")), db_.lastSucceeded())
                                : db_.beginExclusiveTransaction();
    if (!opened) {
        error_ = db_.lastError();
        return false;
    }
    begun_ = true;
    db_.executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(DBDatabase::quoteIdentifier(request_.table), request_.columnsSql));
    if (!db_.lastSucceeded()) {
        error_ = db_.lastError();
        undo();
        return false;
    }
    if (!used_.isEmpty()) {
        QStringList marks;
        for (int k = 0; k < used_.size(); ++k)
            marks.append(QStringLiteral("?"));
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(DBDatabase::quoteIdentifier(request_.table), quotedNames.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")))
                                   .toUtf8();
        if (sqlite3_prepare_v2(db_.handle(), sql.constData(), int(sql.size()), &insert_, nullptr) != SQLITE_OK) {
            error_ = sqliteError(db_);
            undo();
            return false;
        }
    }
    return true;
}

bool DVCSVImportJob::insert(const QStringList& record)
{
    if (!begun_)
        return false;
    ++records_;
    bool any = false;
    for (int k = 0; k < used_.size(); ++k) {
        const int position = used_.at(k);
        values_[k] = storedForm(position < record.size() ? record.at(position) : QString(), request_.columnTypes.at(position),
                                shown_[size_t(k)].get());
        any = any || !values_[k].isEmpty();
    }
    if (!any)
        return true;  // nothing to store: a blank or delimiters-only line
    for (int k = 0; k < used_.size(); ++k)
        sqlite3_bind_text16(insert_, k + 1, values_[k].utf16(), int(values_[k].size() * 2), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) {
        error_ = QStringLiteral("Record %1 could not be stored: %2").arg(records_).arg(sqliteError(db_));
        return false;
    }
    ++rows_;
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
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    const bool committed = nested_ ? (db_.executeQuery(QStringLiteral("RELEASE kelto_import")), db_.lastSucceeded()) : db_.commit();
    if (!committed) {
        result.error = db_.lastError();
        undo();
        return result;
    }
    begun_ = false;
    result.ok = true;
    result.rows = rows_;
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
        if (!job.insert(record)) {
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

QList<QStringList> DVCSVImportJob::readRecords(QIODevice& source, QChar delimiter, int count, qint64 maxBytes)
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
    while (going && read < maxBytes) {
        const QByteArray bytes = source.read(qMin(kChunk, maxBytes - read));
        if (bytes.isEmpty())
            break;
        read += bytes.size();
        going = parser.feed(decoder.decode(bytes));
    }
    if (going)
        parser.finish();
    return records;
}
